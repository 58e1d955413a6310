#!/usr/bin/env python3
"""Measures one real web page in palisk (needs a display: run it under xvfb-run -a): the time from
webView/show to the page's first message answered, and the resident memory of palisk and of the
web engine's processes while the page is shown.

The page, inside the bundle, sends sys/info and, once answered, starts a navigation carrying the
KivoSDK_WebView_specificUrl command, which the SDK hands to the engine as kivo/specificUrl.

usage: xvfb-run -a bench/webpage.py [BUILD_DIR] [RUNS]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from procmemory import rss_kib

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
            found[name] = found.get(name, 0) + rss_kib(pid)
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
    memory = (rss_kib(proc.pid), web_processes(proc.pid))
    proc.stdin.write(":quit\n")
    proc.stdin.close()
    proc.wait(timeout=30)
    return answered, memory


with tempfile.TemporaryDirectory() as home:
    results = [run_once(home) for _ in range(runs)]
times = [r[0] for r in results if r[0] is not None]
if not times:
    sys.exit("the page's message was never answered")
palisk_kib, web = results[-1][1]
print(f"web page: webView/show to the page's first message answered, {len(times)} runs:")
print(f"  median {statistics.median(times) * 1000:.0f} ms, min {min(times) * 1000:.0f} ms, "
      f"max {max(times) * 1000:.0f} ms")
print(f"resident memory with the page shown: palisk {palisk_kib / 1024:.1f} MiB; " +
      ", ".join(f"{name} {kib / 1024:.1f} MiB" for name, kib in sorted(web.items())))
