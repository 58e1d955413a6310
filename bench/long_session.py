#!/usr/bin/env python3
"""A long session: REQUESTS mixed requests of the demo's kinds through palisk against kivo-sandbox,
a kivo/pay among every 200. Reports palisk's resident anonymous memory (RssAnon: heap and stacks;
file pages come and go as the kernel takes them back) after the warm-up (the first 5,000) and at
the end, the time of each 5,000, and the pay answers by code.

Goals: every pay answered 0; memory grows at most 2 MiB after the warm-up; the last 5,000 take at
most 1.5 times the first.

usage: bench/long_session.py [BUILD_DIR] [REQUESTS] [PAY_EVERY]
(PAY_EVERY: a kivo/pay among every that many requests, 200 unless given)
"""
import collections
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time

from procmemory import anon_kib

bundle = palisk = sandbox_bin = config = None


def configure(build):
    global bundle, palisk, sandbox_bin, config
    bundle = os.path.abspath(os.path.join(build, "Demo.app"))
    palisk = os.path.join(bundle, "palisk")
    sandbox_bin = os.path.join(os.path.abspath(build), "tools", "sandbox", "kivo-sandbox")
    config = os.path.join(bundle, "KivoSDKConfig.plist")


DEMO_ADDRESS = "127.0.0.1:18080"
SLICE = 5_000
PAY_EVERY = 200
# Requests in flight at once; each window is answered before the next is sent.
WINDOW = 50
ANSWER_LIMIT_S = 60


def request(main, sub, callback_id, args):
    return json.dumps({"mainOrder": main, "subOrder": sub, "callbackId": str(callback_id),
                       "args": json.dumps(args, ensure_ascii=False)}, ensure_ascii=False)


# The demo's kinds that answer once, without a partner's dialog.
MIX = [
    ("sys", "info", {"tag": "model"}),
    ("sys", "info", {"tag": "app_version"}),
    ("sys", "version", {"tag": "KivoSDK_BasicLib"}),
    ("net", "info", {}),
    ("translation", "google", {"text": "你好，世界", "target": "en"}),
    ("firebase", "customLog", {"mes": "entered the shop"}),
    ("kivo", "thirdCustomEvent", {"mainOrder": "firebase", "eventValue": {"event_key": "tutorial_done"}}),
    ("kivo", "thirdPurchaseEvent", {"mainOrder": "appsflyer",
                                    "eventValue": {"revenue": "4.99", "currency": "USD",
                                                   "kivo_order_id": "K1001", "goods_id": "gem_500",
                                                   "app_order_id": "A2001"}}),
]
PAY = ("kivo", "pay", {"mainOrder": "apple",
                       "productInfo": {"pay_product_id": "com.palisk.demo.gems60", "extension": "demo"}})



class Palisk:
    def __init__(self, bundle_dir, home, options=()):
        self.proc = subprocess.Popen([palisk, "--bundle", bundle_dir, "--home", home, *options],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, encoding="utf-8", bufsize=1)
        self.answers = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            try:
                out = json.loads(line)
                if out.get("method") != "ReceivePlatformReceipt":
                    continue
                answer = json.loads(out["message"])
                self.answers.put((int(answer["callbackId"]), answer["code"]))
            except (ValueError, KeyError, TypeError):
                continue
        self.answers.put(None)

    def send(self, lines):
        self.proc.stdin.write("".join(line + "\n" for line in lines))
        self.proc.stdin.flush()

    # Codes of the given call identifiers, once each has been answered.
    def wait(self, ids, limit=ANSWER_LIMIT_S):
        codes = {}
        deadline = time.monotonic() + limit
        while len(codes) < len(ids):
            left = deadline - time.monotonic()
            item = self.answers.get(timeout=max(left, 0.001)) if left > 0 else None
            if item is None:
                missing = sorted(set(ids) - set(codes))[:5]
                sys.exit(f"no answer for {len(ids) - len(codes)} request(s), e.g. {missing}")
            if item[0] in ids:
                codes[item[0]] = item[1]
        return codes

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def start_sandbox():
    proc = subprocess.Popen([sandbox_bin, "--config", config, "--port", "0", "--quiet", "--max-records", "100"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline().split()
    if len(line) != 2 or line[0] != "listening":
        proc.kill()
        sys.exit("kivo-sandbox did not start")
    return proc, line[1]


# The demo bundle, its configuration pointed at this run's sandbox.
def bundle_for(address, folder):
    for name in os.listdir(bundle):
        if name != "KivoSDKConfig.plist":
            os.symlink(os.path.join(bundle, name), os.path.join(folder, name))
    with open(config, encoding="utf-8") as f:
        text = f.read()
    with open(os.path.join(folder, "KivoSDKConfig.plist"), "w", encoding="utf-8") as f:
        f.write(text.replace(DEMO_ADDRESS, address))


def main(build, total):
    configure(build)
    sandbox, address = start_sandbox()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            bundle_dir = os.path.join(tmp, "Demo.app")
            os.mkdir(bundle_dir)
            bundle_for(address, bundle_dir)
            home = os.path.join(tmp, "home")
            app = Palisk(bundle_dir, home)
            try:
                run(app, total)
            finally:
                app.close()
    finally:
        sandbox.terminate()
        sandbox.wait()


def run(app, total):
    # The demo's set-up: partners started, a device account and a user logged in.
    app.send([request("kivo", "initSDK", 1, {}),
              request("kivo", "accountLogin", 2, {"mainOrder": "guest"}),
              request("kivo", "userLogin", 3, {"mainOrder": "apple", "params": json.dumps({"server": "1"})})])
    app.wait({1, 2, 3})

    pays = collections.Counter()
    kinds = collections.Counter()
    slices = []
    warm_anon = None
    next_id = 1000
    sent = 0
    slice_start = time.monotonic()
    while sent < total:
        lines, ids, pay_ids = [], set(), set()
        while len(lines) < WINDOW and sent < total:
            sent += 1
            next_id += 1
            if sent % PAY_EVERY == 0:
                main_order, sub, args = PAY
                pay_ids.add(next_id)
            else:
                main_order, sub, args = MIX[sent % len(MIX)]
            kinds[f"{main_order}/{sub}"] += 1
            lines.append(request(main_order, sub, next_id, args))
            ids.add(next_id)
            if pay_ids:
                break  # a pay ends its window, as a player waits for the purchase
        app.send(lines)
        codes = app.wait(ids)
        for i in pay_ids:
            pays[codes[i]] += 1
        if sent % SLICE == 0 or sent == total:
            now = time.monotonic()
            slices.append(now - slice_start)
            slice_start = now
            if warm_anon is None:
                warm_anon = anon_kib(app.proc.pid)
            print(f"  requests {sent - SLICE + 1:>6}-{sent:<6} {slices[-1]:6.2f} s  "
                  f"RssAnon {anon_kib(app.proc.pid) / 1024:6.1f} MiB", flush=True)
    end_anon = anon_kib(app.proc.pid)

    print(f"long session: {sent} requests through palisk against kivo-sandbox, a pay among every {PAY_EVERY}")
    print("  kinds: " + ", ".join(f"{k} {n}" for k, n in sorted(kinds.items())))
    print(f"  RssAnon after warm-up ({SLICE}): {warm_anon / 1024:.1f} MiB, at the end: {end_anon / 1024:.1f} MiB, "
          f"growth {(end_anon - warm_anon) / 1024:.1f} MiB (goal <= 2 MiB)")
    if len(slices) >= 2:
        print(f"  first {SLICE}: {slices[0]:.2f} s, last {SLICE}: {slices[-1]:.2f} s, "
              f"ratio {slices[-1] / slices[0]:.2f}x (goal <= 1.5x)")
    print("  pay answers by code: " + ", ".join(f"{c}: {n}" for c, n in sorted(pays.items()))
          + " (goal: all 0)")


if __name__ == "__main__":
    if len(sys.argv) > 3:
        PAY_EVERY = int(sys.argv[3])
    main(sys.argv[1] if len(sys.argv) > 1 else "build", int(sys.argv[2]) if len(sys.argv) > 2 else 100_000)
