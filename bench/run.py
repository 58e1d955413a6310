#!/usr/bin/env python3
"""Runs every benchmark (`make bench`) and prints each figure beside its floor.

Each Google Benchmark figure is printed with the ratio to its floor of the same arguments
("/entries:5000"), as FLOORS names it, and with its label where it has one (the transport bench's
percentage of its floor per interleaved run); then the scripts, which print their own floors and
goals: start-up, a 30-day :advance, the long session, one purchase, instructions per request where
valgrind is installed, and one real web page where an X server can be started (under xvfb-run).

usage: bench/run.py [BUILD_DIR]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build"
here = os.path.dirname(os.path.abspath(__file__))
# Per binary: benchmark -> its floor ("*": every benchmark that is not a floor).
FLOORS = {
    "kivo_bench": {"*": "BM_ParseAndWriteFloor"},
    # Its floor runs interleaved with it, inside BM_SdkTransport; the label gives each run's share.
    "kivo_transport_bench": {},
    "kivo_store_bench": {"BM_StoreLoad": "BM_StoreLoadFloor"},
    "kivo_plist_bench": {"BM_OurReader": "BM_LibplistAlone", "BM_SalvageCutList": "BM_LibplistAlone"},
}
BINARIES = list(FLOORS)
SCRIPTS = [["startup.py"], ["advance.py"], ["long_session.py"], ["pay.py"], ["instructions.py"]]


def base(name):
    return name.split("/", 1)[0]


def arguments(name):
    return name.split("/", 1)[1] if "/" in name else ""


def shown(row):
    return f"{row.get('real_time', 0.0):,.1f} {row.get('time_unit', 'ns')}"


def run_binary(name):
    path = os.path.join(build, "bench", name)
    if not os.path.exists(path):
        print(f"{name}: not built")
        return False
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        result = subprocess.run([path, f"--benchmark_out={out.name}", "--benchmark_out_format=json"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            print(f"{name}: failed\n{result.stderr}")
            return False
        report = json.load(out)
    rows = [r for r in report["benchmarks"] if r.get("run_type", "iteration") == "iteration"]
    table = FLOORS[name]
    floor_names = set(table.values())
    print(f"{name}:")
    width = max(len(r["name"]) for r in rows)
    for row in rows:
        line = f"  {row['name']:<{width}}  {shown(row):>14}"
        floor_name = table.get(base(row["name"]), table.get("*"))
        if base(row["name"]) in floor_names:
            line += "   (floor)"
        elif floor_name:
            floor = next((f for f in rows if base(f["name"]) == floor_name
                          and arguments(f["name"]) == arguments(row["name"])), None)
            if floor and floor.get("time_unit") == row.get("time_unit") and floor["real_time"] > 0:
                line += f"   {row['real_time'] / floor['real_time']:5.2f}x {floor['name']}"
        extra = {k: v for k, v in row.items() if k in ("reports", "bytes")}
        if extra:
            line += "   " + ", ".join(f"{k} {v:g}" for k, v in extra.items())
        if row.get("label"):
            line += "   " + row["label"]
        print(line, flush=True)
    return True


def display_command():
    """How to run a script that needs a display: under xvfb-run where it can start an X server, as
    it is where one is set; None where neither."""
    if shutil.which("xvfb-run") and subprocess.run(["xvfb-run", "-a", "true"], stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL).returncode == 0:
        return ["xvfb-run", "-a"]
    if os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"):
        return []
    return None


ok = all([run_binary(b) for b in BINARIES])
for script in SCRIPTS:
    print(flush=True)
    ok = subprocess.run([sys.executable, os.path.join(here, script[0]), build, *script[1:]]).returncode == 0 and ok
print(flush=True)
display = display_command()
if display is None:
    print("webpage.py: no X server can be started (xvfb-run missing or failing): skipped")
else:
    ok = subprocess.run([*display, sys.executable, os.path.join(here, "webpage.py"), build]).returncode == 0 and ok
sys.exit(0 if ok else 1)
