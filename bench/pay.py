#!/usr/bin/env python3
"""One purchase through palisk against kivo-sandbox, beside its floor.

kivo/pay runs the backend's order, the simulated store's payment, the order archive (on disk
before the store transaction is finished), the backend's verification and the close. The floor is
curl sending the same two backend requests (the order and the verification, the bodies palisk
sent) over one connection. Prints the median of each, their ratio, and the fsyncs of one pay when
strace is installed; then the pays once more with fsync and fdatasync made no-ops (the bench's
libkivo_nofsync.so preloaded), to show the cost beside the disk's flushes.

usage: bench/pay.py [BUILD_DIR] [PAYS]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

build = sys.argv[1] if len(sys.argv) > 1 else "build"
pays = int(sys.argv[2]) if len(sys.argv) > 2 else 50
warmup = 5
demo = os.path.join(build, "Demo.app")
nofsync = os.path.abspath(os.path.join(build, "bench", "libkivo_nofsync.so"))
sandbox_binary = os.path.join(build, "tools", "sandbox", "kivo-sandbox")
create_path = "/api/recharge/create"
verify_path = "/api/recharge/notify/apple"


def pay_line(callback_id):
    args = {"mainOrder": "apple",
            "productInfo": {"pay_product_id": "com.palisk.demo.gems60", "extension": "bench"}}
    return json.dumps({"mainOrder": "kivo", "subOrder": "pay", "callbackId": str(callback_id),
                       "args": json.dumps(args)}) + "\n"


def answer_code(line, callback_id):
    try:
        outer = json.loads(line)
        if outer.get("method") != "ReceivePlatformReceipt":
            return None
        answer = json.loads(outer.get("message", ""))
    except (ValueError, AttributeError):
        return None
    return answer.get("code") if answer.get("callbackId") == str(callback_id) else None


class Palisk:
    def __init__(self, bundle, home, prefix=(), env=None):
        self.process = subprocess.Popen([*prefix, os.path.join(bundle, "palisk"), "--bundle", bundle, "--home", home],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1, env=env)
        self.next_id = 1000

    def pay(self):
        """The seconds from sending kivo/pay to its answer, and the answer's code."""
        self.next_id += 1
        start = time.perf_counter()
        self.process.stdin.write(pay_line(self.next_id))
        self.process.stdin.flush()
        for line in self.process.stdout:
            code = answer_code(line, self.next_id)
            if code is not None:
                return time.perf_counter() - start, code
        raise RuntimeError("palisk ended before answering kivo/pay")

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)


def control(base, path):
    with urllib.request.urlopen(base + path, timeout=10) as reply:
        return json.loads(reply.read())


with tempfile.TemporaryDirectory() as tmp:
    sandbox = subprocess.Popen([sandbox_binary, "--config", os.path.join(demo, "KivoSDKConfig.plist"),
                                "--port", "0", "--quiet"], stdout=subprocess.PIPE, text=True)
    try:
        listening = sandbox.stdout.readline().split()
        if not listening or listening[0] != "listening":
            sys.exit("kivo-sandbox did not start")
        base = "http://" + listening[1]
        # The sample bundle, its configuration pointed at this sandbox.
        bundle = os.path.join(tmp, "Demo.app")
        os.mkdir(bundle)
        for name in os.listdir(demo):
            if name != "KivoSDKConfig.plist":
                os.symlink(os.path.abspath(os.path.join(demo, name)), os.path.join(bundle, name))
        with open(os.path.join(demo, "KivoSDKConfig.plist")) as f:
            config = f.read().replace("http://127.0.0.1:18080", base)
        with open(os.path.join(bundle, "KivoSDKConfig.plist"), "w") as f:
            f.write(config)

        def timed_pays(home, env=None):
            palisk = Palisk(bundle, home, env=env)
            for _ in range(warmup):
                palisk.pay()
            times, codes = [], {}
            for _ in range(pays):
                seconds, code = palisk.pay()
                times.append(seconds)
                codes[code] = codes.get(code, 0) + 1
            palisk.close()
            return times, codes

        times, codes = timed_pays(os.path.join(tmp, "home"))
        unflushed = unflushed_codes = None
        if os.path.exists(nofsync):
            unflushed, unflushed_codes = timed_pays(os.path.join(tmp, "home-nofsync"),
                                                    dict(os.environ, LD_PRELOAD=nofsync))

        # The same two requests, as palisk last sent them, from one curl over one connection.
        bodies = []
        for path in (create_path, verify_path):
            sent = control(base, "/__sandbox/requests?path=" + urllib.parse.quote(path))
            body = os.path.join(tmp, path.replace("/", "_"))
            with open(body, "w") as f:
                f.write(sent[-1]["body"])
            bodies.append((base + path, body))
        curl = ["curl", "-s"]
        for i, (url, body) in enumerate(bodies):
            if i:
                curl.append("--next")
            curl += ["-o", "/dev/null", "-w", "%{time_total}\\n", "--data-binary", "@" + body, url]
        floor, floor_process = [], []
        for _ in range(warmup + pays):
            start = time.perf_counter()
            out = subprocess.run(curl, capture_output=True, text=True, check=True).stdout.split()
            floor_process.append(time.perf_counter() - start)
            floor.append(sum(float(t) for t in out))
        floor, floor_process = floor[warmup:], floor_process[warmup:]

        fsyncs = None
        if shutil.which("strace"):
            # Start-up and quitting flush files too: the difference of two runs is the pays' own.
            def fsyncs_of(count):
                trace = os.path.join(tmp, "strace")
                traced = Palisk(bundle, os.path.join(tmp, "home"),
                                ["strace", "-f", "-qq", "-c", "-U", "name,calls", "-e", "trace=fsync,fdatasync",
                                 "-o", trace])
                for _ in range(count):
                    traced.pay()
                traced.close()
                with open(trace) as f:
                    return sum(int(parts[1]) for parts in (line.split() for line in f)
                               if len(parts) == 2 and parts[0] != "total" and parts[1].isdigit())
            fsyncs = (fsyncs_of(11) - fsyncs_of(1)) / 10
    finally:
        sandbox.terminate()
        sandbox.wait(timeout=10)

pay_ms = statistics.median(times) * 1000
floor_ms = statistics.median(floor) * 1000
print(f"kivo/pay through palisk against kivo-sandbox, {pays} pays after {warmup} warm-up:")
print(f"  median {pay_ms:.2f} ms, min {min(times) * 1000:.2f} ms, max {max(times) * 1000:.2f} ms; "
      f"answers by code: {codes}")
fifth = max(1, len(times) // 5)
print(f"  median of the first {fifth} pays {statistics.median(times[:fifth]) * 1000:.2f} ms, of the last {fifth} "
      f"{statistics.median(times[-fifth:]) * 1000:.2f} ms (the receipt keeps no finished consumable)")
print(f"floor: curl sending the same two requests over one connection: median {floor_ms:.2f} ms "
      f"(the curl process, start included: {statistics.median(floor_process) * 1000:.2f} ms)")
print(f"pay / floor: {pay_ms / floor_ms:.1f}x")
if unflushed:
    unflushed_ms = statistics.median(unflushed) * 1000
    print(f"with fsync and fdatasync no-ops: median {unflushed_ms:.2f} ms, pay / floor: "
          f"{unflushed_ms / floor_ms:.1f}x (goal <= 4x); answers by code: {unflushed_codes}")
if fsyncs is not None:
    print(f"fsync and fdatasync calls per pay (palisk, whole process): {fsyncs:.1f}")
