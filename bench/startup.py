#!/usr/bin/env python3
"""Measures palisk's start-up against its floor, a trivial program linking the same shared
libraries (built here from palisk's own list of needed libraries):
- the time from process start to exit of an empty session (the SDK initialised, the console
  engine idle, then end of input);
- palisk's own peak resident memory (VmHWM, read while it still runs) once it has answered its
  first request, and at the end of the demo session.

Goal: start-up at most 1.4 times the floor.

usage: bench/startup.py [BUILD_DIR] [RUNS]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from procmemory import peak_kib

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
bundle = os.path.join(build, "Demo.app")
palisk = os.path.join(bundle, "palisk")
session = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "demo-session.txt")
FIRST = '{"mainOrder":"sys","subOrder":"info","callbackId":"9001","args":"{\\"tag\\":\\"model\\"}"}'

# Says "ready" once main has run, then waits for the end of its input, so its memory can be read.
FLOOR_SOURCE = r"""
#include <stdio.h>
#include <unistd.h>
int main(void) {
    char buffer[256];
    puts("ready");
    fflush(stdout);
    while (read(0, buffer, sizeof buffer) > 0) {}
    return 0;
}
"""


def needed_libraries(binary):
    out = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
    return [line.split("[", 1)[1].split("]", 1)[0] for line in out.splitlines() if "(NEEDED)" in line]


def build_floor(folder):
    source = os.path.join(folder, "floor.c")
    with open(source, "w") as f:
        f.write(FLOOR_SOURCE)
    floor = os.path.join(folder, "floor")
    libs = [f"-l:{name}" for name in needed_libraries(palisk)]
    subprocess.run(["cc", "-O2", "-o", floor, source, "-Wl,--no-as-needed", *libs], check=True)
    return floor



def timed(command, stdin_text=""):
    start = time.perf_counter()
    subprocess.run(command, input=stdin_text.encode(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    return time.perf_counter() - start


# Starts command, sends lines, waits until a stdout line satisfies done, reads the peak, ends input.
def peak_when(command, lines, done):
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True)
    proc.stdin.write(lines)
    proc.stdin.flush()
    for line in proc.stdout:
        if done(line):
            break
    peak = peak_kib(proc.pid)
    proc.stdin.close()
    proc.stdout.read()
    proc.wait()
    return peak


def answered(callback_id):
    def done(line):
        try:
            out = json.loads(line)
            return json.loads(out["message"]).get("callbackId") == callback_id
        except (ValueError, KeyError, TypeError, AttributeError):
            return False
    return done


def summary(times):
    return (f"median {statistics.median(times) * 1000:.1f} ms, min {min(times) * 1000:.1f} ms, "
            f"max {max(times) * 1000:.1f} ms")


with tempfile.TemporaryDirectory() as tmp:
    floor = build_floor(tmp)
    home = os.path.join(tmp, "home")
    command = [palisk, "--bundle", bundle, "--home", home]
    timed(command)  # the first launch writes the home; not counted
    times, floor_times = [], []
    for _ in range(runs):  # interleaved, so load on the machine falls on both alike
        times.append(timed(command))
        floor_times.append(timed([floor]))
    first_peak = peak_when(command, FIRST + "\n", answered("9001"))
    floor_peak = peak_when([floor], "", lambda line: line.strip() == "ready")
    with open(session) as f:
        demo = f.read().replace("{BUNDLE}", os.path.abspath(bundle))
    demo_peak = peak_when(command, demo + "\n:wait\n" + FIRST + "\n", answered("9001"))

ratio = statistics.median(times) / statistics.median(floor_times)
print(f"start-up (process start to exit of an empty session), {runs} runs:")
print(f"  palisk {summary(times)}")
print(f"  floor  {summary(floor_times)} (a program linking the same {len(needed_libraries(palisk))} libraries)")
print(f"  ratio {ratio:.2f}x the floor (goal <= 1.4x)")
print(f"peak resident memory (VmHWM): palisk after its first answer {first_peak / 1024:.1f} MiB, "
      f"after the demo session {demo_peak / 1024:.1f} MiB; floor {floor_peak / 1024:.1f} MiB")
