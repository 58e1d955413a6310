#!/usr/bin/env python3
"""Measures one real web page in palisk (needs a display: run it under xvfb-run -a): the time from
webView/show to the page's first message answered, and the memory of palisk and of the web
engine's processes while the page is shown, as their total proportional set size (PSS, from
smaps_rollup: pages they share counted once in all), min, median and max over the runs.

The page, inside the bundle, sends sys/info and, once answered, starts a navigation carrying the
KivoSDK_WebView_specificUrl command, which the SDK hands to the engine as kivo/specificUrl.

usage: xvfb-run -a bench/webpage.py [BUILD_DIR] [RUNS]
"""
import json
import shutil
import os
import statistics
import subprocess
import sys
import tempfile
import time

from procmemory import pss_kib

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
bundle = os.path.abspath(os.path.join(build, "Demo.app"))
palisk = os.path.join(bundle, "palisk")
page_dir = os.path.join(bundle, "bench-web")
os.makedirs(page_dir, exist_ok=True)
page = os.path.join(page_dir, "index.html")
with open(page, "w") as f:
    f.write("""<html><body><script>
function Kivo_NativeCallWeb(text) { location.href = location.pathname + '?KivoSDK_WebView_specificUrl=answered'; }
window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(JSON.stringify(
  {mainOrder: 'sys', subOrder: 'info', callbackId: 1, args: JSON.stringify({tag: 'model'})}));
</script></body></html>""")

if not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
    sys.exit("bench/webpage.py needs a display: run it under xvfb-run -a")


def parent(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return 0


def descends_from(pid, ancestor):
    for _ in range(8):
        pid = parent(pid)
        if pid == ancestor:
            return True
        if pid <= 1:
            return False
    return False


def web_processes(palisk_pid):
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        if name.startswith("WebKit") and descends_from(int(pid), palisk_pid):
            found[name] = found.get(name, 0) + pss_kib(pid)
    return found


def run_once(home):
    show = json.dumps({"mainOrder": "webView", "subOrder": "show", "callbackId": "1",
                       "args": json.dumps({"url": "file://" + page})})
    proc = subprocess.Popen([palisk, "--bundle", bundle, "--home", home], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
    start = time.perf_counter()
    proc.stdin.write(show + "\n")
    proc.stdin.flush()
    answered = None
    for line in proc.stdout:
        if "specificUrl" in line and "onRecKivoPhoneMsg" in line:
            answered = time.perf_counter() - start
            break
    memory = {"palisk": pss_kib(proc.pid), **web_processes(proc.pid)}
    proc.stdin.write(":quit\n")
    proc.stdin.close()
    proc.wait(timeout=30)
    return answered, memory


try:
    with tempfile.TemporaryDirectory() as home:
        results = [run_once(home) for _ in range(runs)]
finally:
    shutil.rmtree(page_dir, ignore_errors=True)
times = [r[0] for r in results if r[0] is not None]
if not times:
    sys.exit("the page's message was never answered")
totals = [sum(memory.values()) for _, memory in results]
names = sorted({name for _, memory in results for name in memory})
print(f"web page: webView/show to the page's first message answered, {len(times)} runs:")
print(f"  median {statistics.median(times) * 1000:.0f} ms, min {min(times) * 1000:.0f} ms, "
      f"max {max(times) * 1000:.0f} ms")
print(f"total PSS of palisk and its web processes with the page shown, {len(totals)} runs: "
      f"median {statistics.median(totals) / 1024:.1f} MiB, min {min(totals) / 1024:.1f} MiB, "
      f"max {max(totals) / 1024:.1f} MiB")
print("  median by process: " + ", ".join(
    f"{name} {statistics.median(memory.get(name, 0) for _, memory in results) / 1024:.1f} MiB" for name in names))
