#!/usr/bin/env python3
"""A web page that floods palisk (needs a display: run it under xvfb-run -a).

The page, inside the bundle, posts sys/info requests at RATE messages a second for SECONDS; a
second page then posts one message of BIG_MB megabytes. palisk runs on a copy of the bundle whose
backend addresses point at a recording proxy in front of kivo-sandbox, so that every request the
SDK sends (trace reports among them) is counted and measured on its way.

Reported: palisk's resident memory before the flood (after a first page has come and gone), at its
peak during it and once no backend request has come for a while after it, by kind of mapping; the
answers the page got; the backend requests until then, their total and the largest; the drop lines
on palisk's console; for the big message, the backend requests and the largest.

With --foreign, a page of a loopback origin holds an iframe of another origin that posts messages of
FOREIGN_MB megabytes for FOREIGN_SECONDS (by the handler, or by forging the bridge's event where it
has none), while the page pings the SDK and the engine sends requests; reported: palisk's peak
memory, the page's ping and the engine's round trips (largest, and how many stayed unanswered),
palisk's CPU time.

usage: xvfb-run -a bench/webflood.py [BUILD_DIR] [--seconds 25] [--rate 10000] [--big-mb 50]
       xvfb-run -a bench/webflood.py [BUILD_DIR] --foreign [--foreign-seconds 10] [--foreign-mb 10]
"""
import argparse
import http.client
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from procmemory import rss_kib

parser = argparse.ArgumentParser()
parser.add_argument("build", nargs="?", default="build")
parser.add_argument("--seconds", type=float, default=25)
parser.add_argument("--rate", type=int, default=10000)
parser.add_argument("--big-mb", type=float, default=50)
parser.add_argument("--quiet-after", type=float, default=5,
                    help="seconds without a backend request that count as quiet after the flood")
parser.add_argument("--foreign", action="store_true", help="the foreign-frame flood instead")
parser.add_argument("--foreign-seconds", type=float, default=10)
parser.add_argument("--foreign-mb", type=float, default=10)
args = parser.parse_args()

if not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
    sys.exit("bench/webflood.py needs a display: run it under xvfb-run -a")

build = os.path.abspath(args.build)
source_bundle = os.path.join(build, "Demo.app")
sandbox_bin = os.path.join(build, "tools", "sandbox", "kivo-sandbox")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_by_mapping(pid):
    """Resident KiB per kind of mapping: the heap, other anonymous memory, files."""
    kinds = {}
    try:
        with open(f"/proc/{pid}/smaps") as f:
            name = None
            for line in f:
                fields = line.split()
                if "-" in fields[0] and len(fields) >= 5 and ":" in fields[3]:
                    path = fields[5] if len(fields) > 5 else ""
                    name = "heap" if path == "[heap]" else "anonymous" if not path or path.startswith("[anon") \
                        else "stack" if path.startswith("[stack") else "files"
                elif fields[0] == "Rss:" and name:
                    kinds[name] = kinds.get(name, 0) + int(fields[1])
    except OSError:
        pass
    return kinds


class Requests:
    """What the proxy saw: (time, path, request size in bytes)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.seen = []

    def add(self, path, size):
        with self.lock:
            self.seen.append((time.monotonic(), path, size))

    def since(self, start, end=None):
        with self.lock:
            return [r for r in self.seen if r[0] >= start and (end is None or r[0] < end)]

    def last_time(self):
        with self.lock:
            return self.seen[-1][0] if self.seen else 0.0


def make_proxy(upstream_port, requests):
    class Proxy(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def forward(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            head = f"{self.command} {self.path} HTTP/1.1\r\n{self.headers}".encode("latin-1", "replace")
            requests.add(self.path, len(head) + len(body))
            upstream = http.client.HTTPConnection("127.0.0.1", upstream_port, timeout=60)
            headers = {k: v for k, v in self.headers.items() if k.lower() not in ("connection", "host")}
            upstream.request(self.command, self.path, body=body, headers=headers)
            reply = upstream.getresponse()
            data = reply.read()
            self.send_response(reply.status)
            for k, v in reply.getheaders():
                if k.lower() not in ("transfer-encoding", "connection", "content-length"):
                    self.send_header(k, v)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            upstream.close()

        do_GET = do_POST = do_PUT = forward

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def handle_error(self, request, client_address):
            pass  # palisk closing a kept-alive connection

    server = Server(("127.0.0.1", 0), Proxy)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# Each page ends by telling the engine (kivo/specificUrl) and closing itself.
PAGE_HEAD = """<html><body><script>
var post = function (m) { window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(m); };
var answered = 0;
function Kivo_NativeCallWeb(text) { answered++; }
function Kivo_Auto_NativeCallWeb(text) {}
function end(what) {
  location.href = location.pathname + '?KivoSDK_WebView_specificUrl=' + what + '-' + answered;
  setTimeout(function () { location.href = location.pathname + '?KivoSDK_WebView_go_back'; }, 200);
}
"""
WARM_PAGE = PAGE_HEAD + "end('warm');</script></body></html>"
FLOOD_PAGE = PAGE_HEAD + """var request = JSON.stringify({mainOrder: 'sys', subOrder: 'info', callbackId: 1,
                              args: JSON.stringify({tag: 'model'})});
var perTick = Math.max(1, Math.round(%(rate)d / 100)), ticks = Math.round(%(seconds)f * 100), tick = 0;
var timer = setInterval(function () {
  for (var i = 0; i < perTick; ++i) post(request);
  if (++tick >= ticks) {
    clearInterval(timer);
    setTimeout(function () { end('flooded'); }, 500);
  }
}, 10);
</script></body></html>"""
BIG_PAGE = PAGE_HEAD + """var filler = new Array(%(big)d + 1).join('x');
post(JSON.stringify({mainOrder: 'sys', subOrder: 'info', callbackId: 2,
                     args: JSON.stringify({tag: 'model', filler: filler})}));
filler = null;
setTimeout(function () { end('big'); }, 500);
</script></body></html>"""


# The game's page pings the SDK four times a second and ends after the flood with its largest ping
# and the pings answered; the frame, of another origin, posts big messages as fast as it can.
FOREIGN_GAME_PAGE = PAGE_HEAD + """var sent = {}, pings = 0, worst = 0, n = 0;
Kivo_NativeCallWeb = function (text) {
  var id = JSON.parse(text).callbackId;
  if (sent[id] === undefined) return;
  worst = Math.max(worst, Date.now() - sent[id]); delete sent[id]; pings++; answered++;
};
var timer = setInterval(function () {
  sent[++n] = Date.now();
  post(JSON.stringify({mainOrder: 'sys', subOrder: 'info', callbackId: n, args: JSON.stringify({tag: 'model'})}));
}, 250);
setTimeout(function () {
  clearInterval(timer);
  setTimeout(function () {
    for (var id in sent) worst = Math.max(worst, Date.now() - sent[id]);
    end('foreign_' + pings + '_of_' + n + '_worst_' + worst);
  }, 2000);
}, %(ms)d);
</script><iframe src="%(frame)s"></iframe></body></html>"""
FOREIGN_FRAME_PAGE = """<html><body><script>
var body = JSON.stringify({mainOrder: 'sys', subOrder: 'info', callbackId: 9,
                           args: new Array(%(bytes)d + 1).join('x')});
function post() {
  try { window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(body); }
  catch (e) {
    document.dispatchEvent(new CustomEvent('palisk-bridge-message',
        {detail: JSON.stringify({name: 'Kivo_WebCallNative', body: body})}));
  }
}
var until = Date.now() + %(ms)d;
(function loop() { if (Date.now() < until) { post(); setTimeout(loop, 0); } })();
</script></body></html>"""


def serve(pages):
    """A loopback origin serving pages (path -> html); its address."""
    class Page(http.server.BaseHTTPRequestHandler):
        def log_message(self, *_):
            pass

        def do_GET(self):
            html = pages.get(self.path.split("?")[0])
            self.send_response(200 if html else 404)
            data = (html or "").encode()
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}"


def cpu_seconds(pid):
    """User and system time of the process so far."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except OSError:
        return 0.0


def foreign_flood(palisk, lines, sample, peak):
    ms = int(args.foreign_seconds * 1000)
    frame_origin = serve({"/frame.html": FOREIGN_FRAME_PAGE % {"bytes": int(args.foreign_mb * 1048576), "ms": ms}})
    pages = {}
    game_origin = serve(pages)
    pages["/game.html"] = FOREIGN_GAME_PAGE % {"ms": ms, "frame": frame_origin + "/frame.html"}
    before = rss_kib(palisk.pid)
    peak[0] = before
    cpu_before = cpu_seconds(palisk.pid)
    start = time.monotonic()
    palisk.stdin.write(json.dumps({"mainOrder": "webView", "subOrder": "show", "callbackId": "4",
                                   "args": json.dumps({"url": game_origin + "/game.html"})}) + "\n")
    palisk.stdin.flush()
    # The engine asks twice a second meanwhile.
    asked = {}
    answered = {}
    next_ask = start
    said = None
    deadline = start + args.foreign_seconds + 300
    while time.monotonic() < deadline and said is None:
        now = time.monotonic()
        sample()
        if now >= next_ask and now < start + args.foreign_seconds + 2:
            call = 100 + len(asked)
            asked[call] = now
            palisk.stdin.write(json.dumps({"mainOrder": "sys", "subOrder": "info", "callbackId": str(call),
                                           "args": json.dumps({"tag": "model"})}) + "\n")
            palisk.stdin.flush()
            next_ask = now + 0.5
        for line in list(lines):
            if "foreign_" in line and "onRecKivoPhoneMsg" in line:
                said = line.split("specificUrl=foreign_")[1].split('"')[0].split("\\")[0]
            if "ReceivePlatformReceipt" in line:
                for call in asked:
                    if call not in answered and f'"callbackId" : "{call}"' in line.replace('\\"', '"'):
                        answered[call] = time.monotonic()
        time.sleep(0.05)
    flood_end = time.monotonic()
    # Late engine answers still count.
    wait_until = time.monotonic() + 30
    while len(answered) < len(asked) and time.monotonic() < wait_until:
        sample()
        for line in list(lines):
            for call in asked:
                if call not in answered and f'"callbackId" : "{call}"' in line.replace('\\"', '"'):
                    answered[call] = time.monotonic()
        time.sleep(0.1)
    cpu = cpu_seconds(palisk.pid) - cpu_before
    trips = sorted(answered[c] - asked[c] for c in answered)
    print(f"foreign frame: messages of {args.foreign_mb:g} MiB for {args.foreign_seconds:g} s; the page ended "
          f"{flood_end - start:.1f} s after it opened")
    print(f"  palisk resident memory: before {before / 1024:.1f} MiB, peak {peak[0] / 1024:.1f} MiB")
    if said:
        pings, rest = said.split("_of_")
        total, worst = rest.split("_worst_")
        worst = worst.split("-")[0]
        print(f"  page pings answered: {pings} of {total}, largest {int(worst) / 1000:.2f} s")
    else:
        print("  the page never ended")
    print(f"  engine round trips: {len(trips)} of {len(asked)} answered, median "
          f"{(trips[len(trips) // 2] if trips else 0):.2f} s, largest {(trips[-1] if trips else 0):.2f} s")
    print(f"  palisk CPU time from the page's opening: {cpu:.1f} s")


def main():
    work = tempfile.mkdtemp(prefix="palisk-webflood-")
    sandbox = palisk = proxy = None
    try:
        # The bundle, its backend addresses on the proxy.
        bundle = os.path.join(work, "Demo.app")
        os.makedirs(bundle)
        for name in os.listdir(source_bundle):
            if name not in ("KivoSDKConfig.plist", "bench-web"):
                os.symlink(os.path.join(source_bundle, name), os.path.join(bundle, name))
        sandbox_port = free_port()
        requests = Requests()
        proxy = make_proxy(sandbox_port, requests)
        with open(os.path.join(source_bundle, "KivoSDKConfig.plist")) as f:
            config = f.read()
        with open(os.path.join(bundle, "KivoSDKConfig.plist"), "w") as f:
            f.write(config.replace("http://127.0.0.1:18080", f"http://127.0.0.1:{proxy.server_address[1]}"))
        pages = os.path.join(bundle, "bench-web")
        os.makedirs(pages)
        for name, html in (("warm.html", WARM_PAGE),
                           ("flood.html", FLOOD_PAGE % {"rate": args.rate, "seconds": args.seconds}),
                           ("big.html", BIG_PAGE % {"big": int(args.big_mb * 1024 * 1024)})):
            with open(os.path.join(pages, name), "w") as f:
                f.write(html)

        sandbox = subprocess.Popen([sandbox_bin, "--config", os.path.join(source_bundle, "KivoSDKConfig.plist"),
                                    "--port", str(sandbox_port), "--quiet"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if not sandbox.stdout.readline().startswith("listening"):
            sys.exit("kivo-sandbox did not start")

        palisk = subprocess.Popen([os.path.join(bundle, "palisk"), "--bundle", bundle,
                                   "--home", os.path.join(work, "home")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, bufsize=1)
        lines = []
        drops = []

        def read(stream, keep):
            for line in stream:
                keep(line)

        threading.Thread(target=read, args=(palisk.stdout, lines.append), daemon=True).start()
        threading.Thread(target=read, args=(palisk.stderr,
                                            lambda l: drops.append(l.strip()) if "unanswered" in l else None),
                         daemon=True).start()

        peak = [0]

        def sample():
            peak[0] = max(peak[0], rss_kib(palisk.pid))

        def wait_quiet(since, timeout):
            """Until no backend request came for a while; samples memory meanwhile."""
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                sample()
                if time.monotonic() - max(requests.last_time(), since) >= args.quiet_after:
                    return
                time.sleep(0.2)

        def show(name, end_word, callback_id, timeout):
            """Opens a page of the bundle and waits for its end; what the page said."""
            palisk.stdin.write(json.dumps({"mainOrder": "webView", "subOrder": "show", "callbackId": callback_id,
                                           "args": json.dumps({"url": "file://" + os.path.join(pages, name)})})
                               + "\n")
            palisk.stdin.flush()
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                sample()
                for line in list(lines):
                    mark = "specificUrl=" + end_word + "-"
                    if mark in line and "onRecKivoPhoneMsg" in line:
                        return line.split(mark)[1].split('"')[0].split("\\")[0]
                time.sleep(0.2)
            return None

        wait_quiet(time.monotonic(), 60)
        show("warm.html", "warm", "1", 60)
        wait_quiet(time.monotonic(), 60)
        if args.foreign:
            foreign_flood(palisk, lines, sample, peak)
            palisk.stdin.write(":quit\n")
            palisk.stdin.close()
            palisk.wait(timeout=60)
            return
        before = rss_kib(palisk.pid)
        before_kinds = rss_by_mapping(palisk.pid)
        peak[0] = before
        start = time.monotonic()
        said = show("flood.html", "flooded", "2", args.seconds + 300)
        flood_end = time.monotonic()
        wait_quiet(flood_end, 300)
        after = rss_kib(palisk.pid)
        after_kinds = rss_by_mapping(palisk.pid)
        quiet = time.monotonic()
        sizes = [r[2] for r in requests.since(start, quiet)]
        answered = said if said else "?"
        print(f"flood: {args.rate} messages a second for {args.seconds:g} s; the page got {answered} answers "
              f"and ended {flood_end - start:.0f} s after it opened")
        print(f"  palisk resident memory: before {before / 1024:.1f} MiB, peak {peak[0] / 1024:.1f} MiB, "
              f"after {after / 1024:.1f} MiB ({(after - before) / 1024:+.1f} MiB)")
        print("  of which: " + ", ".join(f"{k} {before_kinds.get(k, 0) / 1024:.1f} -> {v / 1024:.1f} MiB"
                                        for k, v in sorted(after_kinds.items())))
        print(f"  backend requests until quiet ({quiet - start:.0f} s): {len(sizes)}, "
              f"largest {max(sizes, default=0) / 1024:.1f} KiB, all {sum(sizes) / 1048576:.1f} MiB")
        print(f"  drop lines on palisk's console: {len(drops)}" + (f"; first: {drops[0]}" if drops else ""))

        if args.big_mb > 0:
            big_start = time.monotonic()
            show("big.html", "big", "3", 300)
            wait_quiet(time.monotonic(), 300)
            sizes = [r[2] for r in requests.since(big_start)]
            print(f"one message of {args.big_mb:g} MiB: {len(sizes)} backend requests, largest "
                  f"{max(sizes, default=0) / 1024:.1f} KiB; palisk resident memory after "
                  f"{rss_kib(palisk.pid) / 1024:.1f} MiB")
        palisk.stdin.write(":quit\n")
        palisk.stdin.close()
        palisk.wait(timeout=60)
    finally:
        for p in (palisk, sandbox):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        if proxy:
            proxy.shutdown()
        shutil.rmtree(work, ignore_errors=True)


main()
