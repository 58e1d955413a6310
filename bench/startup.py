#!/usr/bin/env python3
"""Measures palisk's start-up against its floor, a trivial program linking the same shared
libraries (built here from palisk's own list of needed libraries):
- the time from process start to exit of an empty session (the SDK initialised, the console
  engine idle, then end of input);
- palisk's own peak resident memory (VmHWM, read while it still runs) once it has answered its
  first request, and at the end of the demo session;
- where valgrind is installed, the instructions of a launch that answers one request and ends
  (callgrind, thread by thread), its main thread's and all its threads' against the floor's, and
  how many threads it ran;
- where strace is installed, the fsyncs and renames on palisk's main thread before its first
  answer, and the threads it started.
The instructions and the system calls are those of a launch on a home launched before, as most are.

Goals: start-up at most 1.4 times the floor; the main thread's instructions at most 1.25 times the
floor's; no fsync on the main thread before the first answer.

usage: bench/startup.py [BUILD_DIR] [RUNS]
"""
import glob
import json
import os
import shutil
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


def callgrind_threads(command, stdin_text, prefix):
    """Instructions per thread of one run under callgrind, the main thread first."""
    subprocess.run(["valgrind", "--tool=callgrind", "--separate-threads=yes",
                    f"--callgrind-out-file={prefix}.%p", *command], input=stdin_text.encode(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    counts = []
    for path in sorted(glob.glob(prefix + ".*")):  # <prefix>.<pid>-01 is the main thread
        with open(path) as f:
            counts += [int(line.split()[1]) for line in f if line.startswith(("summary:", "totals:"))][:1]
    return counts


def main_thread_calls(command, stdin_text, trace):
    """fsyncs and renames on the main thread before its first answer, and threads started (strace)."""
    subprocess.run(["strace", "-f", "-qq", "-s", "64", "-o", trace,
                    "-e", "trace=execve,fsync,fdatasync,rename,renameat,renameat2,write,clone,clone3",
                    *command], input=stdin_text.encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    main_pid, fsyncs, renames, threads, answered = None, 0, 0, 0, False
    with open(trace) as f:
        for line in f:
            pid, _, call = line.partition(" ")
            call = call.lstrip()
            main_pid = main_pid or pid
            if call.startswith(("clone(", "clone3(")) and "CLONE_THREAD" in call:
                threads += 1
            if pid != main_pid or answered:
                continue
            if call.startswith("write(1,") and "ReceivePlatformReceipt" in call:
                answered = True
            elif call.startswith(("fsync(", "fdatasync(")):
                fsyncs += 1
            elif call.startswith("rename"):
                renames += 1
    return fsyncs, renames, threads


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
    instructions = None
    if shutil.which("valgrind"):
        instructions = (callgrind_threads(command, FIRST + "\n", os.path.join(tmp, "palisk.cg")),
                        callgrind_threads([floor], "", os.path.join(tmp, "floor.cg")))
    calls = main_thread_calls(command, FIRST + "\n", os.path.join(tmp, "strace.txt")) if shutil.which("strace") else None

ratio = statistics.median(times) / statistics.median(floor_times)
print(f"start-up (process start to exit of an empty session), {runs} runs:")
print(f"  palisk {summary(times)}")
print(f"  floor  {summary(floor_times)} (a program linking the same {len(needed_libraries(palisk))} libraries)")
print(f"  ratio {ratio:.2f}x the floor (goal <= 1.4x)")
print(f"peak resident memory (VmHWM): palisk after its first answer {first_peak / 1024:.1f} MiB, "
      f"after the demo session {demo_peak / 1024:.1f} MiB; floor {floor_peak / 1024:.1f} MiB")
if instructions:
    palisk_threads, floor_threads = instructions
    floor_total = sum(floor_threads)
    print(f"instructions of a launch answering one request (callgrind): palisk main thread "
          f"{palisk_threads[0] / 1e6:.1f}M, {palisk_threads[0] / floor_total:.2f}x the floor (goal <= 1.25x); "
          f"all {len(palisk_threads)} threads {sum(palisk_threads) / 1e6:.1f}M, "
          f"{sum(palisk_threads) / floor_total:.2f}x; floor {floor_total / 1e6:.1f}M")
else:
    print("instructions: valgrind is not installed, skipped")
if calls:
    fsyncs, renames, threads = calls
    print(f"palisk's main thread before its first answer (strace): {fsyncs} fsyncs (goal 0), "
          f"{renames} renames; {threads} threads started in the launch")
else:
    print("system calls: strace is not installed, skipped")
