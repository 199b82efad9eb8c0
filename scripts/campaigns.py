#!/usr/bin/env python3
"""Outside campaigns against real bytally-sum programs, with no injection:
races and rewrites as they happen between ordinary processes. Each campaign
runs the programs given side by side, interleaved run by run, and prints
runs, records, lost and wrong for each.

  scripts/campaigns.py race    RUNS PROGRAM...   first saves racing to a new report
  scripts/campaigns.py rewrite RUNS PROGRAM...   a big file rewritten while summed
  CORES=0,1 scripts/campaigns.py rewrite ...    the writer on CPU 0, the programs on the rest
"""
import os
import random
import resource
import subprocess
import sys
import tempfile

RULE = b"-" * 50
# The programs' messages are matched in Chinese.
CHINESE = dict(os.environ, LC_ALL="zh_CN.UTF-8")


def records_of(path):
    """The paths of the whole records in a report."""
    try:
        lines = open(path, "rb").read().split(b"\r\n")
    except FileNotFoundError:
        return []
    return [lines[i + 1] for i in range(len(lines) - 3)
            if lines[i + 2].startswith(b"CHECK SUM= ") and lines[i + 3] == RULE]


def no_file_writes():
    resource.setrlimit(resource.RLIMIT_FSIZE, (0, resource.RLIM_INFINITY))


def race(runs, programs, work):
    """Two first saves to one new name: one under a file-size limit of 0, so
    its write fails and it rolls back; the other must keep its record."""
    a = os.path.join(work, "a.bin")
    b = os.path.join(work, "b.bin")
    open(a, "wb").write(b"abc")
    open(b, "wb").write(b"abcd")
    figures = {p: dict(runs=0, records=0, lost=0, wrong=0) for p in programs}
    for run in range(runs):
        for program in programs:
            report = os.path.join(work, "report-%d.txt" % run)
            failing = subprocess.Popen([program, "--report", report, a], preexec_fn=no_file_writes,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            saving = subprocess.Popen([program, "--report", report, b],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            failed, saved = failing.wait(), saving.wait()
            paths = records_of(report)
            f = figures[program]
            f["runs"] += 1
            if saved == 0:
                f["records"] += 1
                if b.encode() not in paths:
                    f["lost"] += 1
            # The limited save said saved, or a record is there that nobody saved.
            if failed == 0 or a.encode() in paths or (saved != 0 and paths):
                f["wrong"] += 1
            if os.path.exists(report):
                os.remove(report)
    return figures


def rewrite(runs, programs, work, cores=None):
    """A 64 MiB file whose first 16 MiB flip between two random states
    (bytes 0..127, so nothing overflows) in 1 MiB pwrites by another process
    while it is summed; the rest never changes. A sum that is neither the
    state before nor the state after mixes moments of the file: wrong.
    cores, if given, is the list of CPUs: the writer gets the first alone,
    the program the rest ("0,1": one core each)."""
    path = os.path.join(work, "image.bin")
    mib = 1 << 20
    rng = random.Random(7)
    states = [bytes(rng.getrandbits(7) for _ in range(16 * mib)) for _ in range(2)]
    tail = b"\0" * (47 * mib) + b"\x01" * mib
    with open(path, "wb") as f:
        f.write(states[0] + tail)
    for i, state in enumerate(states):
        open(os.path.join(work, "state%d" % i), "wb").write(state)
    good = {sum(state) + sum(tail) for state in states}
    pin = lambda cpus: ["taskset", "-c", cpus] if cpus else []
    writer_cpus, reader_cpus = (cores.split(",", 1) if cores else (None, None))
    rewriter = subprocess.Popen(pin(writer_cpus) + [sys.executable, "-c", """
import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY)
states = [open(sys.argv[2], "rb").read(), open(sys.argv[3], "rb").read()]
turn = 1
while True:
    for i in range(16):
        os.pwrite(fd, states[turn][i << 20:(i + 1) << 20], i << 20)
    turn ^= 1
""", path, os.path.join(work, "state0"), os.path.join(work, "state1")])
    figures = {p: dict(runs=0, sums=0, wrong=0, changed=0, other=0) for p in programs}
    try:
        for _ in range(runs):
            for program in programs:
                done = subprocess.run(pin(reader_cpus) + [program, path], capture_output=True, env=CHINESE)
                out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
                f = figures[program]
                f["runs"] += 1
                if done.returncode == 0:
                    f["sums"] += 1
                    if int(out.split("  ")[0], 16) not in good:
                        f["wrong"] += 1
                elif "读取时文件被改动" in err and done.returncode == 1:
                    f["changed"] += 1
                else:
                    f["other"] += 1
    finally:
        rewriter.kill()
    return figures


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("race", "rewrite"):
        sys.exit(__doc__)
    campaign, runs, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    with tempfile.TemporaryDirectory() as work:
        if campaign == "race":
            figures = race(runs, programs, work)
        else:
            figures = rewrite(runs, programs, work, os.environ.get("CORES"))
    for program, f in figures.items():
        print(program, " ".join("%s=%d" % kv for kv in f.items()))


if __name__ == "__main__":
    main()
