#!/usr/bin/python3
"""A report that can be written in a folder that can't: no lock file can be
made beside it. The folder is seen through two views, each a read-only bind
mount of it with the report itself mounted writable on top; 8 writers go
through each view, each a `bytally-sum --report` run of its own files, all
started together, no kills. A record a writer said it saved must be in the
report, whole and once; a run that exits 0 has all its records in.

  scripts/campaigns/report-no-lock-file.py [-n ROUNDS] [--files N] [--layout L] BYTALLY_SUM...

--layout says what the writable report on top of each read-only view is:
  fuse    (the default) the report as a bindfs mount of the folder shows it,
          one bindfs mount for each view: as on two clients of a share, a
          flock taken through one view is not seen through the other;
  kernel  the report's own file (a kernel bind mount), where flocks reach
          across the views.
Needs bindfs, FUSE and mount (run as root). Several programs are run round
by round in turn, each with its own summary line.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reportlib as lib  # noqa: E402

WRITERS_PER_VIEW = 8


def main():
    lib.EXTRA_OPTIONS.append((("--layout",), dict(choices=("fuse", "kernel"), default="fuse")))
    args = lib.arguments(__doc__, rounds=10, files=250)
    work, mounts = lib.work_folder("no-lock-file")
    source = os.path.join(work, "source")
    os.makedirs(source)
    names = lib.writers_files(source, 2 * WRITERS_PER_VIEW, args.files)
    report = os.path.join(source, "report.txt")
    open(report, "wb").close()
    views = [os.path.join(work, "v1"), os.path.join(work, "v2")]
    for i, view in enumerate(views):
        mounts.bind(source, view, read_only=True)
        if args.layout == "fuse":
            writable = os.path.join(work, "rw%d" % (i + 1))
            mounts.bindfs(source, writable)
            mounts.bind(os.path.join(writable, "report.txt"), os.path.join(view, "report.txt"))
        else:
            mounts.bind(report, os.path.join(view, "report.txt"))
    probe = os.path.join(views[0], "report.txt.lock")
    try:
        open(probe, "x").close()
        sys.exit("campaign: a lock file could be made in the read-only view")
    except OSError:
        pass

    def one_round(n, r, program):
        # One report under the mounts: emptied for each round.
        os.truncate(report, 0)
        writers = []
        for k in lib.shuffled(args.rng, range(2 * WRITERS_PER_VIEW)):
            view = views[k % 2]
            writers.append(lib.Writer([program, "--report", os.path.join(view, "report.txt")], view, names[k],
                                      os.path.join(work, "log-%d-%d-%02d" % (n, r, k)), mounts=mounts))
        return lib.finish(writers), report

    lib.report_figures("no-lock-file-" + args.layout, lib.run_rounds(args, one_round))

if __name__ == "__main__":
    main()
