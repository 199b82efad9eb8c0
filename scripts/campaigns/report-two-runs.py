#!/usr/bin/python3
"""Two `bytally-sum --report` runs of 200 small files each, started together
on one new report in one local folder, each round. Every record either run
said it saved must be in the report once and whole; a run that waited for
the other's lock and gave up counts as refused. Both runs are timed.

  scripts/campaigns/report-two-runs.py [-n ROUNDS] BYTALLY_SUM [BYTALLY_SUM...]

Several programs are run round by round in turn (before and after a change,
say), each with its own summary line.

--slow MS makes every file a FIFO that gives its bytes MS milliseconds after
the program opens it, as a slow share does: a run then holds the report
for longer than another waits for it.
"""
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reportlib as lib  # noqa: E402

FILES = 200


def slow_files(folder, prefix, count):
    """count FIFOs; their names."""
    names = ["%s-%04d.bin" % (prefix, i) for i in range(count)]
    for name in names:
        os.mkfifo(os.path.join(folder, name))
    return names


def feed(path, delay):
    """Gives the FIFO at path its bytes delay seconds after its reader opened it."""
    try:
        with open(path, "wb") as fifo:
            time.sleep(delay)
            fifo.write(os.path.basename(path).encode())
    except BrokenPipeError:
        pass


def feeders(folder, names, delay):
    """A thread for each FIFO of a run, for one round: (path, thread) each."""
    threads = []
    for n in names:
        path = os.path.join(folder, n)
        threads.append((path, threading.Thread(target=feed, args=(path, delay), daemon=True)))
        threads[-1][1].start()
    return threads


def main():
    lib.EXTRA_OPTIONS.append((("--slow",), dict(type=float, default=0, metavar="MS",
                                                 help="files are FIFOs that answer after MS ms")))
    args = lib.arguments(__doc__, rounds=20)
    work, mounts = lib.work_folder("two-runs")
    make = slow_files if args.slow else lib.make_files
    names = [make(work, "w%d" % k, FILES) for k in range(2)]

    def one_round(n, r, program):
        report = os.path.join(work, "report-%d-%d.txt" % (n, r))
        threads = [feeders(work, names[k], args.slow / 1000) for k in range(2)] if args.slow else []
        writers = [lib.Writer([program, "--report", report], work, names[k],
                              os.path.join(work, "log-%d-%d-%d" % (n, r, k)), mounts=mounts) for k in range(2)]
        lib.finish(writers)
        unfed(threads)
        return writers, report

    figures = lib.run_rounds(args, one_round)
    lib.report_figures("two-runs" + ("-slow%g" % args.slow if args.slow else ""), figures)

def unfed(threads):
    """Opens, for reading, each FIFO a run left unread, so that its feeder ends."""
    for run in threads:
        for path, t in run:
            t.join(0.01)
            if t.is_alive():
                os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
            t.join(5)


if __name__ == "__main__":
    main()
