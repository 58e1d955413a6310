#!/usr/bin/env python3
"""Runs every benchmark (`make bench`) and prints each figure beside its floor.

In a Google Benchmark binary a benchmark named with "Floor", "Alone" or "Bare" is a floor; every
other one is printed with the first floor of the same arguments ("/5000") and the ratio. Then the
scripts, which print their own floors and goals: start-up, a 30-day :advance, the long session.

usage: bench/run.py [BUILD_DIR]
"""
import json
import os
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
here = os.path.dirname(os.path.abspath(__file__))
BINARIES = ["kivo_bench", "kivo_transport_bench", "kivo_store_bench", "kivo_plist_bench"]
SCRIPTS = [["startup.py"], ["advance.py"], ["long_session.py"]]
FLOOR_WORDS = ("Floor", "Alone", "Bare")


def arguments(name):
    return name.split("/", 1)[1] if "/" in name else ""


def is_floor(name):
    return any(word in name.split("/", 1)[0] for word in FLOOR_WORDS)


def shown(row):
    value = row.get("real_time" if row.get("run_type") != "aggregate" else "real_time", 0.0)
    return f"{value:,.1f} {row.get('time_unit', 'ns')}"


def run_binary(name):
    path = os.path.join(build, "bench", name)
    if not os.path.exists(path):
        print(f"{name}: not built")
        return False
    result = subprocess.run([path, "--benchmark_format=json"], capture_output=True, text=True)
    if result.returncode != 0:
        print(f"{name}: failed\n{result.stderr}")
        return False
    rows = [r for r in json.loads(result.stdout)["benchmarks"] if r.get("run_type", "iteration") == "iteration"]
    floors = [r for r in rows if is_floor(r["name"])]
    print(f"{name}:")
    width = max(len(r["name"]) for r in rows)
    for row in rows:
        line = f"  {row['name']:<{width}}  {shown(row):>14}"
        if not is_floor(row["name"]):
            floor = next((f for f in floors if arguments(f["name"]) == arguments(row["name"])), None)
            if floor and floor.get("time_unit") == row.get("time_unit") and floor["real_time"] > 0:
                line += f"   {row['real_time'] / floor['real_time']:5.2f}x {floor['name']}"
        else:
            line += "   (floor)"
        extra = {k: v for k, v in row.items() if k in ("reports", "bytes")}
        if extra:
            line += "   " + ", ".join(f"{k} {v:g}" for k, v in extra.items())
        print(line, flush=True)
    return True


ok = all([run_binary(b) for b in BINARIES])
for script in SCRIPTS:
    print(flush=True)
    ok = subprocess.run([sys.executable, os.path.join(here, script[0]), build, *script[1:]]).returncode == 0 and ok
sys.exit(0 if ok else 1)
