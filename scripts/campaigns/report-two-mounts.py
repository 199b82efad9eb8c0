#!/usr/bin/python3
"""One folder mounted twice with bindfs; 8 writers through the first mount
and 8 through the second, each a `bytally-sum --report` run of its own files
on the one report, started together; about half of them are SIGKILLed
at random moments. Nothing a writer said it saved may be lost, doubled or
damaged; a killed run's unsaid records may be missing, and a record torn by
a kill must not break the records after it.

  scripts/campaigns/report-two-mounts.py [-n ROUNDS] [--files N] BYTALLY_SUM [BYTALLY_SUM...]

Needs bindfs and FUSE (run as root). Several programs are run round by
round in turn, each with its own summary line.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reportlib as lib  # noqa: E402

WRITERS_PER_MOUNT = 8


def main():
    lib.EXTRA_OPTIONS.append((("--kill-share",), dict(type=float, default=0.5, help="of the writers (0.5)")))
    lib.EXTRA_OPTIONS.append((("--kill-within",), dict(type=float, default=1.2, metavar="S",
                                                       help="the kills come within S seconds of the start (1.2)")))
    args = lib.arguments(__doc__, rounds=10, files=400)
    work, mounts = lib.work_folder("two-mounts")
    source, views = lib.bindfs_views(work, mounts)
    names = lib.writers_files(source, 2 * WRITERS_PER_MOUNT, args.files)

    def one_round(n, r, program):
        report = "report-%d-%d.txt" % (n, r)
        writers = []
        for k in lib.shuffled(args.rng, range(2 * WRITERS_PER_MOUNT)):
            view = views[k % 2]
            writers.append(lib.Writer([program, "--report", os.path.join(view, report)], view, names[k],
                                      os.path.join(work, "log-%d-%d-%02d" % (n, r, k)), mounts=mounts))
        lib.kill_some(writers, args.rng, args.kill_share, args.kill_within)
        return lib.finish(writers), os.path.join(source, report)

    lib.report_figures("two-mounts-kills", lib.run_rounds(args, one_round))

if __name__ == "__main__":
    main()
