#!/usr/bin/python3
"""One report reached by two names on two bindfs mounts of its folder: 8
writers through the first mount name a symbolic link to it (link.txt ->
report.txt), 8 through the second name the report itself; each a
`bytally-sum --report` run of its own files, all started together, no
kills. The two names must take one lock: a record a writer said it saved
must be in the report, whole and once.

  scripts/campaigns/report-symlink.py [-n ROUNDS] [--files N] BYTALLY_SUM [BYTALLY_SUM...]

Needs bindfs and FUSE (run as root). Several programs are run round by
round in turn, each with its own summary line.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reportlib as lib  # noqa: E402

WRITERS_PER_MOUNT = 8


def main():
    args = lib.arguments(__doc__, rounds=10, files=250)
    work, mounts = lib.work_folder("symlink")
    source, views = lib.bindfs_views(work, mounts)
    names = lib.writers_files(source, 2 * WRITERS_PER_MOUNT, args.files)

    def one_round(n, r, program):
        report, link = "report-%d-%d.txt" % (n, r), "link-%d-%d.txt" % (n, r)
        open(os.path.join(source, report), "wb").close()
        os.symlink(report, os.path.join(source, link))
        writers = []
        for k in lib.shuffled(args.rng, range(2 * WRITERS_PER_MOUNT)):
            # The link through the first mount, the report's own name through the second.
            view, name = (views[0], link) if k % 2 == 0 else (views[1], report)
            writers.append(lib.Writer([program, "--report", os.path.join(view, name)], view, names[k],
                                      os.path.join(work, "log-%d-%d-%02d" % (n, r, k)), mounts=mounts))
        return lib.finish(writers), os.path.join(source, report)

    lib.report_figures("symlink", lib.run_rounds(args, one_round))

if __name__ == "__main__":
    main()
