#!/usr/bin/env python3
"""Instructions per engine request of the round-trip benchmarks (build/bench/kivo_bench), counted by
callgrind over every thread of the process (the step reporter's hand-off to the transport thread
and what that thread does with it included). Each benchmark runs twice, for LOW and HIGH
iterations; the difference divided by HIGH - LOW leaves the set-up out. Printed beside the floor,
parsing the same request and writing the same answer alone, with the ratio.

Skipped, with a line saying so, where valgrind is not installed.

usage: bench/instructions.py [BUILD_DIR]
"""
import os
import shutil
import subprocess
import sys
import tempfile

build = sys.argv[1] if len(sys.argv) > 1 else "build"
binary = os.path.join(build, "bench", "kivo_bench")
FLOOR = "BM_ParseAndWriteFloor"
BENCHMARKS = ["BM_EngineRoundTrip", "BM_EngineRoundTripObserved", "BM_EngineRoundTripStepReporter", FLOOR]
LOW, HIGH = 200, 1200


def instructions(name, iterations, folder):
    out = os.path.join(folder, f"{name}.{iterations}.out")
    env = dict(os.environ, KIVO_BENCH_ITERATIONS=str(iterations))
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", binary,
                    f"--benchmark_filter=^{name}/"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError(f"no instruction total in {out}")


if not shutil.which("valgrind"):
    print("instructions per request: valgrind is not installed, skipped")
    sys.exit(0)
if not os.path.exists(binary):
    sys.exit(f"{binary}: not built")
per_request = {}
with tempfile.TemporaryDirectory() as folder:
    for name in BENCHMARKS:
        per_request[name] = (instructions(name, HIGH, folder) - instructions(name, LOW, folder)) / (HIGH - LOW)
print(f"instructions per engine request (callgrind, every thread; {HIGH} less {LOW} iterations):")
width = max(len(name) for name in BENCHMARKS)
for name in BENCHMARKS:
    line = f"  {name:<{width}}  {per_request[name]:>10,.0f}"
    line += "   (floor)" if name == FLOOR else f"   {per_request[name] / per_request[FLOOR]:5.2f}x {FLOOR}"
    print(line, flush=True)
