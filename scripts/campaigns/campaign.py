"""What the campaigns share: two states of a file, a writer that moves it
between them, and bytally-sum runs of two builds taken in turns, each run
counted as the sum of a state, a failure (exit status not 0) or a wrong sum
with exit status 0 (a mix of the two states: the fault counted)."""

import os
import subprocess
import sys
import time

MIB = 1 << 20


def states(size):
    """Two contents of size bytes with different byte sums, and those sums as bytally-sum prints them."""
    first, second = b"\x01" * size, b"\x02" * size
    return (first, second), {f"{size & 0xFFFFFFFF:X}", f"{(2 * size) & 0xFFFFFFFF:X}"}


def tally(builds, path, rounds, sums, options=lambda i: [], prefix=()):
    """Runs every build once a round (after prefix, such as a setpriv), the order turned each round;
    returns {build: [right, failed, wrong]}."""
    counts = {build: [0, 0, 0] for build in builds}
    for i in range(rounds):
        order = builds if i % 2 == 0 else builds[::-1]
        for build in order:
            run = subprocess.run([*prefix, build, "--no-names", *options(i), path], capture_output=True, text=True)
            printed = run.stdout.strip()
            if run.returncode != 0:
                counts[build][1] += 1
            elif printed in sums:
                counts[build][0] += 1
            else:
                counts[build][2] += 1
                print(f"wrong: {build} printed {printed} (states {sorted(sums)})", file=sys.stderr)
    return counts


def report(counts, title):
    print(title)
    for build, (right, failed, wrong) in counts.items():
        print(f"  {build}: {right} right, {failed} failed (changed while reading), {wrong} WRONG with exit 0")


def start_writer(code):
    """A writer in a process of its own, running code (Python) until it is killed."""
    return subprocess.Popen([sys.executable, "-c", code])


def stop(process):
    process.kill()
    process.wait()
    time.sleep(0.2)


def write_state(path, content):
    with open(path, "wb") as out:
        out.write(content)
    os.sync()
