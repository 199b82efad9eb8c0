#!/usr/bin/env python3
"""One long write over a file while bytally-sum sums it: a writer, the
file's owner, puts one pwrite of the whole file over it again and again,
each time the other of two contents, on a local file system; each build of
bytally-sum sums the file in turns, on two threads and on one. Counts the
wrong sums with exit status 0 of each build.

    python3 scripts/campaigns/long_write.py OLD_BYTALLY_SUM NEW_BYTALLY_SUM [--runs N] [--mib M] [--keep-open]

Run it as an ordinary user to see what the owner's read lease tells without
root's CAP_LEASE:
    setpriv --reuid=65534 --regid=65534 --clear-groups python3 ... (DIR must then be writable by that user)
--keep-open has the writer hold one open across all its writes; --reader-uid U
has the builds run as user U (root starts it), so that they are not the
file's owner and the system tells them nothing of its writers."""

import argparse
import os
import tempfile

import campaign

WRITER = """
import os, sys
path, size, keep = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
contents = [b"\\x01" * size, b"\\x02" * size]
fd = os.open(path, os.O_WRONLY) if keep else -1
i = 0
while True:
    if not keep: fd = os.open(path, os.O_WRONLY)
    os.pwrite(fd, contents[i % 2], 0)
    if not keep: os.close(fd)
    i += 1
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs=2)
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--keep-open", action="store_true")
    parser.add_argument("--dir", default=None)
    parser.add_argument("--reader-uid", type=int, default=None)
    args = parser.parse_args()
    prefix = []
    if args.reader_uid is not None:
        prefix = ["setpriv", f"--reuid={args.reader_uid}", f"--regid={args.reader_uid}", "--clear-groups"]
    size = args.mib * campaign.MIB
    (first, _), sums = campaign.states(size)
    with tempfile.TemporaryDirectory(dir=args.dir) as folder:
        path = os.path.join(folder, "image.bin")
        campaign.write_state(path, first)
        os.chmod(folder, 0o755)
        del first
        writer = campaign.subprocess.Popen(
            [campaign.sys.executable, "-c", WRITER, path, str(size), "1" if args.keep_open else "0"])
        try:
            counts = campaign.tally(args.builds, path, args.runs, sums,
                                    lambda i: ["--num-threads=1"] if i % 4 >= 2 else [], prefix)
        finally:
            campaign.stop(writer)
    campaign.report(counts, f"{args.mib} MiB, one pwrite at a time, {args.runs} runs each, uid {os.getuid()}, "
                    f"writer {'keeps its open' if args.keep_open else 'opens for each write'}"
                    + (f", read as uid {args.reader_uid}" if prefix else ""))


if __name__ == "__main__":
    main()
