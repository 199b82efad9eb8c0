#!/usr/bin/env python3
"""A rewrite seen through another mount: a folder is mounted twice with
bindfs (a stand-in for two clients of one network share); a writer
rewrites a file in place through the second mount, again and again, each
time the other of two contents, while each build of bytally-sum sums it
through the first, in turns. Counts the wrong sums with exit status 0 of
each build. Needs root (or FUSE for the user), /dev/fuse and bindfs.

    python3 scripts/campaigns/second_mount.py OLD_BYTALLY_SUM NEW_BYTALLY_SUM [--runs N] [--mib M]"""

import argparse
import os
import subprocess
import tempfile

import campaign

WRITER = """
import os, sys
path, size = sys.argv[1], int(sys.argv[2])
contents = [b"\\x01" * size, b"\\x02" * size]
i = 1
while True:
    fd = os.open(path, os.O_WRONLY)
    view = memoryview(contents[i % 2])
    for at in range(0, size, 1 << 20):
        os.pwrite(fd, view[at:at + (1 << 20)], at)
    os.close(fd)
    i += 1
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs=2)
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--mib", type=int, default=64)
    args = parser.parse_args()
    size = args.mib * campaign.MIB
    (first, _), sums = campaign.states(size)
    with tempfile.TemporaryDirectory() as base:
        folder, one, two = (os.path.join(base, name) for name in ("folder", "mount1", "mount2"))
        for name in (folder, one, two):
            os.mkdir(name)
        campaign.write_state(os.path.join(folder, "image.bin"), first)
        del first
        mounted = []
        try:
            for mount in (one, two):
                subprocess.run(["bindfs", "--no-allow-other", folder, mount], check=True)
                mounted.append(mount)
            writer = campaign.subprocess.Popen(
                [campaign.sys.executable, "-c", WRITER, os.path.join(two, "image.bin"), str(size)])
            try:
                counts = campaign.tally(args.builds, os.path.join(one, "image.bin"), args.runs, sums,
                                        lambda i: ["--num-threads=1"] if i % 4 >= 2 else [])
            finally:
                campaign.stop(writer)
        finally:
            for mount in mounted:
                subprocess.run(["fusermount", "-u", mount], check=False)
    campaign.report(counts, f"{args.mib} MiB rewritten through a second bindfs mount, {args.runs} runs each")


if __name__ == "__main__":
    main()
