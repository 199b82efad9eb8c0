#!/usr/bin/env python3
"""Outside campaigns against real bytally-sum programs, with no injection:
races and rewrites as they happen between ordinary processes. Each campaign
runs the programs given side by side, interleaved run by run, and prints
runs, records, lost and wrong for each.

  scripts/campaigns.py race    RUNS PROGRAM...   first saves racing to a new report
  scripts/campaigns.py rewrite RUNS PROGRAM...   a big file rewritten while summed
"""
import os
import resource
import subprocess
import sys
import tempfile

RULE = b"-" * 50
TAIL = 0x100000  # the sum of the last MiB of the rewritten file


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


def rewrite(runs, programs, work):
    """A 64 MiB file: its first 16 MiB rewritten (0xFF, then zeros, in turn)
    by another process while it is summed; the last MiB, 0x01, never changes.
    A real state of the file sums to k * 0xFF + 100000 (hex), k the 0xFF bytes
    in its first 16 MiB: any other sum left part of the file out."""
    path = os.path.join(work, "image.bin")
    mib = 1 << 20
    with open(path, "wb") as f:
        f.write(b"\xff" * (16 * mib) + b"\0" * (47 * mib) + b"\x01" * mib)
    rewriter = subprocess.Popen([sys.executable, "-c", """
import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY)
blocks = [b"\\xff" * (1 << 20), b"\\0" * (1 << 20)]
turn = 0
while True:
    for i in range(16):
        os.pwrite(fd, blocks[turn], i << 20)
    turn ^= 1
""", path])
    figures = {p: dict(runs=0, sums=0, wrong=0, changed=0, overflow=0) for p in programs}
    try:
        for _ in range(runs):
            for program in programs:
                done = subprocess.run([program, path], capture_output=True)
                out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
                f = figures[program]
                f["runs"] += 1
                if "读取时文件被改动" in err:
                    f["changed"] += 1
                elif "溢出" in err:
                    f["overflow"] += 1
                else:
                    f["sums"] += 1
                    sum_ = int(out.split("  ")[0], 16)
                    if sum_ < TAIL or (sum_ - TAIL) % 0xFF != 0:
                        f["wrong"] += 1
    finally:
        rewriter.kill()
    return figures


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("race", "rewrite"):
        sys.exit(__doc__)
    campaign, runs, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    with tempfile.TemporaryDirectory() as work:
        figures = (race if campaign == "race" else rewrite)(runs, programs, work)
    for program, f in figures.items():
        print(program, " ".join("%s=%d" % kv for kv in f.items()))


if __name__ == "__main__":
    main()
