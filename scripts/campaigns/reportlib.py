"""What the report campaigns share: the checked files, the writers, their
mounts, and the tally of a report against what its writers said they saved.

A writer is one `bytally-sum --report REPORT FILE...` run. Its standard
output and standard error go to one log, in order (the program flushes its
sum lines before each message), so a sum line that follows a message is the
line of a file whose record was refused. What a writer said it saved:
  - every file, when it exited 0;
  - otherwise (exit 1, or killed) the files whose sum line it printed with
    no message just before it: a line is printed after its record went in.
A record is four lines, each ending in CR LF: the date, the checked path,
"CHECK SUM= HEX" and 50 '-'. Any other line of the report is damaged.
"""
import argparse
import atexit
import collections
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

RULE = b"-" * 50
DATE = re.compile(rb"^\d\d-\d\d-\d{4} {4}\d\d:\d\d:\d\d$")
SUM_LINE = re.compile(r"^[0-9A-F]+  (.+)$")
# Messages in English, so that the logs read the same for every program.
ENGLISH = dict(os.environ, LC_ALL="en_US.UTF-8", LANG="en_US.UTF-8")
WRITER_TIMEOUT = 900
# Messages about the whole run, not about the record of the line after them.
NOTICES = ("no lock file can be made beside the report",)
# Options of a campaign of its own: ((names...), keywords of add_argument).
EXTRA_OPTIONS = []


def arguments(doc, programs="PROGRAM", rounds=10, files=None):
    """The command line of a campaign: -n ROUNDS, --files N where each writer
    has files, then the programs. Its rng is seeded by --seed."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", "--rounds", type=int, default=rounds, help="rounds for each program (%d)" % rounds)
    if files:
        parser.add_argument("--files", type=int, default=files, help="files of each writer (%d)" % files)
    parser.add_argument("--seed", type=int, default=40, help="of the kills and the order of the writers")
    for names, keywords in EXTRA_OPTIONS:
        parser.add_argument(*names, **keywords)
    parser.add_argument("programs", nargs="+", metavar=programs)
    args = parser.parse_args()
    args.programs = [os.path.abspath(p) for p in args.programs]
    args.rng = random.Random(args.seed)
    for p in args.programs:
        if not os.access(p, os.X_OK if not p.endswith(".exe") else os.R_OK):
            parser.error("%s: no such program" % p)
    return args


# --- Mounts, and their removal however the script ends ---------------------

class Mounts:
    """The mounts a campaign makes, undone in reverse order at its end."""

    def __init__(self):
        self.made = []  # (kind, path)
        self.processes = []
        atexit.register(self.undo)
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, lambda *_: sys.exit(130))

    def bindfs(self, source, target, *options):
        os.makedirs(target, exist_ok=True)
        subprocess.run(["bindfs", *options, source, target], check=True)
        self.made.append(("fuse", target))

    def bind(self, source, target, read_only=False):
        if not os.path.exists(target):
            os.makedirs(target, exist_ok=True)
        subprocess.run(["mount", "--bind", source, target], check=True)
        self.made.append(("kernel", target))
        if read_only:
            subprocess.run(["mount", "-o", "remount,bind,ro", target], check=True)

    def undo(self):
        for p in self.processes:
            if p.poll() is None:
                p.kill()
                p.wait()
        while self.made:
            kind, path = self.made.pop()
            unmount = ["fusermount", "-u", path] if kind == "fuse" else ["umount", path]
            for _ in range(20):
                if subprocess.run(unmount, stderr=subprocess.DEVNULL).returncode == 0:
                    break
                time.sleep(0.25)
            else:
                lazy = ["fusermount", "-uz", path] if kind == "fuse" else ["umount", "-l", path]
                subprocess.run(lazy, stderr=subprocess.DEVNULL)
                print("campaign: %s was busy, unmounted lazily" % path, file=sys.stderr)


def work_folder(name):
    """A fresh folder for the campaign and the mounts to be made in it: at
    the end the mounts are undone first, then the folder is removed (kept,
    with its reports and logs, when CAMPAIGN_KEEP is set)."""
    work = tempfile.mkdtemp(prefix="bytally-campaign-%s-" % name)
    if os.environ.get("CAMPAIGN_KEEP"):
        print("campaign: kept in %s" % work, file=sys.stderr)
    else:
        atexit.register(shutil.rmtree, work, True)
    return work, Mounts()


def bindfs_views(work, mounts, count=2):
    """A folder source in work, mounted count times with bindfs (m1, m2, ...): the folder and its views."""
    source = os.path.join(work, "source")
    os.makedirs(source)
    views = [os.path.join(work, "m%d" % (i + 1)) for i in range(count)]
    for view in views:
        mounts.bindfs(source, view)
    return source, views


def writers_files(folder, writers, count):
    """count files for each of writers writers, "wKK-NNNN.bin": their names, writer by writer."""
    return [make_files(folder, "w%02d" % k, count) for k in range(writers)]


def make_files(folder, prefix, count):
    """count small files of distinct contents; their names."""
    names = []
    for i in range(count):
        name = "%s-%04d.bin" % (prefix, i)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(("%s %d\n" % (prefix, i)).encode() * (1 + i % 7))
        names.append(name)
    return names


# --- Writers ----------------------------------------------------------------

class Writer:
    """One --report run, started at once, logging to a file of its own."""

    def __init__(self, argv, cwd, files, log, env=ENGLISH, mounts=None):
        self.files, self.log = files, log
        self.killed = False
        self.started = time.monotonic()
        with open(log, "wb") as out:
            self.process = subprocess.Popen(argv + files, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL, env=env)
        if mounts:
            mounts.processes.append(self.process)
        self.seconds = None
        self.code = None

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.killed = True
            # Reaped at once: a zombie would still look like a running holder of its lock.
            self.process.wait()

    def wait(self):
        try:
            self.code = self.process.wait(WRITER_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.code = self.process.wait()
            self.killed = True
            print("campaign: a writer ran past %d s and was killed: %s" % (WRITER_TIMEOUT, self.log),
                  file=sys.stderr)
        self.seconds = time.monotonic() - self.started
        return self

    def said(self):
        """The files whose records it said it saved, and those whose records it said were refused."""
        if self.code == 0 and not self.killed:
            return set(self.files), set()
        saved, refused, after_message = set(), set(), False
        for line in self.lines():
            if line.startswith("bytally-sum: "):
                after_message = after_message or not any(n in line for n in NOTICES)
                continue
            m = SUM_LINE.match(line)
            if not m:
                continue
            name = m.group(1).replace("\\", "/").rsplit("/", 1)[-1]
            (refused if after_message else saved).add(name)
            after_message = False
        return saved, refused

    def lines(self):
        """The log's whole lines (a killed run's last one may be cut off), without their ends."""
        text = open(self.log, "rb").read().decode("gbk" if self.log.endswith(".win") else "utf-8", "replace")
        return [line.rstrip("\r") for line in text.split("\n")[:-1]]

    def messages(self):
        return [line for line in self.lines() if line.startswith("bytally-sum: ")]


def finish(writers):
    for w in writers:
        w.wait()
    return writers


def run_rounds(args, one_round):
    """Runs one_round(n, r, program) for each round r and each program n in
    turn; it returns the round's writers, finished, and the report's path.
    The figures of each program."""
    figures = [Figures(p) for p in args.programs]
    for r in range(args.rounds):
        for n, (program, f) in enumerate(zip(args.programs, figures)):
            start = time.monotonic()
            writers, report = one_round(n, r, program)
            f.add_round(writers, report, time.monotonic() - start)
    return figures


def kill_some(writers, rng, share, latest):
    """SIGKILLs about share of the writers, each at a random moment within latest seconds."""
    chosen = [w for w in writers if rng.random() < share]
    moments = sorted((rng.uniform(0.02, latest), i) for i, _ in enumerate(chosen))
    start = time.monotonic()
    for moment, i in moments:
        delay = start + moment - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        chosen[i].kill()
    return len(chosen)


# --- The report and the figures ----------------------------------------------

def read_report(path):
    """The base names of the report's whole records (with their counts), and its damaged lines.
    Lines are split at LF; a record's line ends in CR LF and holds no other CR."""
    try:
        data = open(path, "rb").read()
    except FileNotFoundError:
        return collections.Counter(), 0
    lines = data.split(b"\n")
    tail = lines.pop()  # after the last LF: empty, or a line cut off
    good = [line.endswith(b"\r") and b"\r" not in line[:-1] for line in lines]
    lines = [line[:-1] if ok else line for line, ok in zip(lines, good)]
    records, damaged, i = collections.Counter(), int(tail != b""), 0
    while i < len(lines):
        if (i + 3 < len(lines) and all(good[i:i + 4]) and DATE.match(lines[i])
                and lines[i + 2].startswith(b"CHECK SUM= ") and lines[i + 3] == RULE):
            name = lines[i + 1].replace(b"\\", b"/").rsplit(b"/", 1)[-1]
            records[name.decode("utf-8", "replace")] += 1
            i += 4
        else:
            damaged += 1
            i += 1
    return records, damaged


EVIDENCE = []


def evidence(report, log):
    """Copies a report and the log of a writer that lost a record of it into
    a folder kept after the campaign; the copies' names."""
    if not EVIDENCE:
        EVIDENCE.append(tempfile.mkdtemp(prefix="bytally-campaign-evidence-"))
    kept = []
    for path in (report, log):
        copy = os.path.join(EVIDENCE[0], "%d-%s" % (len(os.listdir(EVIDENCE[0])), os.path.basename(path)))
        shutil.copyfile(path, copy)
        kept.append(copy)
    return " ".join(kept)


class Figures:
    """The sums of one program's rounds."""

    FIELDS = ("runs", "killed", "refused_runs", "said", "found", "lost", "lost_exit0", "doubled", "damaged",
              "refused_records", "refused_yet_whole")

    def __init__(self, program):
        self.program = program
        self.counts = dict.fromkeys(self.FIELDS, 0)
        self.seconds = []  # of each run
        self.rounds = []  # of each round, all its writers
        self.examples = []  # a message or two of the refusals
        self.losses = []  # the first losses, where their evidence is kept
        self.kinds = collections.Counter()  # the messages' reasons

    def add_round(self, writers, report, seconds):
        records, damaged = read_report(report)
        c = self.counts
        c["found"] += sum(records.values())
        c["doubled"] += sum(n - 1 for n in records.values() if n > 1)
        c["damaged"] += damaged
        for w in writers:
            saved, refused = w.said()
            lost = [f for f in saved if f not in records]
            c["runs"] += 1
            c["killed"] += w.killed
            c["refused_runs"] += (not w.killed and w.code != 0)
            c["said"] += len(saved)
            c["refused_records"] += len(refused)
            c["refused_yet_whole"] += sum(1 for name in refused if name in records)
            c["lost"] += len(lost)
            if w.code == 0 and not w.killed:
                c["lost_exit0"] += len(lost)
            if lost and len(self.losses) < 6:
                self.losses.append("lost %s (exit %s%s): %s" % (
                    sorted(lost)[0], w.code, ", killed" if w.killed else "", evidence(report, w.log)))
            if not w.killed and w.code != 0 and len(self.examples) < 2:
                said = w.messages()
                self.examples.append("exit %s: %s" % (w.code, said[-1] if said else "(no message)"))
            for message in w.messages():
                self.kinds[message.split(": ", 2)[-1]] += 1
            self.seconds.append(w.seconds)
        self.rounds.append(seconds)

    def line(self, campaign):
        c = self.counts
        text = " ".join("%s=%d" % (k, c[k]) for k in self.FIELDS)
        timing = "run_s_median=%.2f run_s_max=%.2f round_s_median=%.2f" % (
            statistics.median(self.seconds), max(self.seconds), statistics.median(self.rounds))
        return "%s %s rounds=%d %s %s" % (campaign, self.program, len(self.rounds), text, timing)


def report_figures(campaign, figures):
    """Prints each program's summary line (the figures), then examples on standard error."""
    for f in figures:
        for example in f.examples + f.losses:
            print("  %s: %s" % (f.program, example), file=sys.stderr)
        for reason, count in f.kinds.most_common(5):
            print("  %s: %d times: %s" % (f.program, count, reason), file=sys.stderr)
    for f in figures:
        print(f.line(campaign), flush=True)


def shuffled(rng, items):
    items = list(items)
    rng.shuffle(items)
    return items


__all__ = ["arguments", "Mounts", "work_folder", "make_files", "Writer", "finish", "kill_some", "read_report",
           "Figures", "report_figures", "shuffled", "random", "os", "time", "subprocess"]
