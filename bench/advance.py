#!/usr/bin/env python3
"""Measures a long :advance: palisk on the manual clock (--manual-clock) against kivo-sandbox, the
partners started and a device account logged in, then one :advance of DAYS days (every timer that
falls due on the way runs, in order). Reports the wall time of the advance and palisk's CPU time
in user and kernel mode. Goal: 30 days in at most 5 s.

usage: bench/advance.py [BUILD_DIR] [DAYS]
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import long_session as ls  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else "build"
days = float(sys.argv[2]) if len(sys.argv) > 2 else 30


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / tick, int(fields[12]) / tick


def main():
    ls.configure(build)
    sandbox, address = ls.start_sandbox()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            bundle_dir = os.path.join(tmp, "Demo.app")
            os.mkdir(bundle_dir)
            ls.bundle_for(address, bundle_dir)
            app = ls.Palisk(bundle_dir, os.path.join(tmp, "home"), ["--manual-clock"])
            try:
                # kivo/initSDK answers two (manual) seconds later.
                app.send([ls.request("kivo", "initSDK", 1, {}), ":advance 3"])
                app.wait({1})
                app.send([ls.request("kivo", "accountLogin", 2, {"mainOrder": "guest"})])
                app.wait({2})
                user0, sys0 = cpu_seconds(app.proc.pid)
                start = time.monotonic()
                app.send([f":advance {days * 86400:.0f}", ls.request("sys", "info", 3, {"tag": "model"})])
                app.wait({3}, limit=3600)
                wall = time.monotonic() - start
                user1, sys1 = cpu_seconds(app.proc.pid)
            finally:
                app.close()
    finally:
        sandbox.terminate()
        sandbox.wait()
    print(f":advance of {days:g} days on the manual clock: {wall:.2f} s "
          f"(palisk CPU: user {user1 - user0:.2f} s, kernel {sys1 - sys0:.2f} s; goal <= 5 s for 30 days)")


if __name__ == "__main__":
    main()
