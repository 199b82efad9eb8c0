#!/usr/bin/env python3
"""Local speed of two builds of bytally-sum, taken in turns: one cached
1 GiB file, and 10,000 small files in one run; the median of each.

    python3 scripts/campaigns/local_speed.py OLD_BYTALLY_SUM NEW_BYTALLY_SUM [--rounds N] [--dir DIR]"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)  # a failure ends the measure
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs=2)
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(dir=args.dir) as folder:
        big = os.path.join(folder, "big.bin")
        low = bytes(b & 1 for b in range(256))  # a byte sum of 1 GiB that does not overflow
        with open(big, "wb") as out:
            for _ in range(1024):
                out.write(os.urandom(1 << 20).translate(low))
        small = []
        for i in range(10000):
            small.append(os.path.join(folder, f"s{i:05}.bin"))
            with open(small[-1], "wb") as out:
                out.write(os.urandom(100 + i % 4000))
        loads = {"1 GiB cached": [big], "10,000 small files": small}
        for build in args.builds:  # warm the cache
            for names in loads.values():
                timed([build, *names])
        times = {(load, build): [] for load in loads for build in args.builds}
        for i in range(args.rounds):
            for load, names in loads.items():
                for build in args.builds if i % 2 == 0 else args.builds[::-1]:
                    times[(load, build)].append(timed([build, *names]))
        for (load, build), taken in times.items():
            print(f"{load}: {build}: median {statistics.median(taken) * 1000:.1f} ms "
                  f"(min {min(taken) * 1000:.1f}, max {max(taken) * 1000:.1f}, {args.rounds} runs)")


if __name__ == "__main__":
    main()
