#!/usr/bin/env python3
"""Measures palisk's start-up: from process start until the SDK is initialised and the console
engine is idle (an empty session makes palisk exit at once after that), and the peak resident
memory of a demo session.

usage: bench/startup.py [BUILD_DIR] [RUNS]
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
bundle = os.path.join(build, "Demo.app")
palisk = os.path.join(bundle, "palisk")
session = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "demo-session.txt")


def run(stdin_text, home):
    start = time.perf_counter()
    subprocess.run([palisk, "--bundle", bundle, "--home", home], input=stdin_text.encode(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


with tempfile.TemporaryDirectory() as home:
    run("", home)  # first launch writes the home; not counted
    times = [run("", home) for _ in range(runs)]
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    with open(session) as f:
        demo = f.read()
    run(demo, home)
    peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss

print(f"start-up (process start to exit of an empty session), {runs} runs:")
print(f"  median {statistics.median(times) * 1000:.1f} ms, min {min(times) * 1000:.1f} ms, "
      f"max {max(times) * 1000:.1f} ms")
note = "" if peak_kib > before else " (not above the empty sessions' peak)"
print(f"peak resident memory of a palisk run, demo session included: {peak_kib / 1024:.1f} MiB{note}")
