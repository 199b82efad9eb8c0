#!/usr/bin/python3
"""Windows and Linux writers on one report in one local folder: 4 runs of
bytally-sum.exe under Wine (code page 936, so the records are GBK with CR
LF; the names are ASCII) and 4 of the native bytally-sum, each a
`--report` run of its own files, all started together, no kills, on a new
report (one made empty beforehand with --existing). A record a writer said
it saved must be in the report, whole and once.

  scripts/campaigns/report-wine-plus-native.py [-n ROUNDS] [--files N] [--existing] BYTALLY_SUM BYTALLY_SUM_EXE [BYTALLY_SUM BYTALLY_SUM_EXE...]

The programs come in pairs, the native one and its Windows build
(build-windows/cli/bytally-sum.exe, made by `make test-windows` or by
configuring with cmake/mingw-w64-x86_64.cmake); several pairs are run round
by round in turn, each with its own summary line. Wine runs in a fresh
prefix that is removed at the end.
"""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reportlib as lib  # noqa: E402

WRITERS_EACH = 4


def start_wine():
    """A fresh Wine prefix with code page 936 and its server kept running; the environment of its programs."""
    wine = shutil.which("wine64") or shutil.which("wine") or "/usr/lib/wine/wine64"
    server = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
    prefix = tempfile.mkdtemp(prefix="bytally-campaign-wine-")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    env.pop("DISPLAY", None)

    def stop():
        subprocess.run([server, "-k"], env=env, stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, True)

    atexit.register(stop)
    subprocess.run([wine, "wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([server, "-p"], env=env)
    return wine, env


def main():
    lib.EXTRA_OPTIONS.append((("--existing",), dict(action="store_true",
                                                    help="each round's report is made, empty, before its writers start")))
    args = lib.arguments(__doc__, programs="PROGRAM", rounds=19, files=200)
    if len(args.programs) % 2:
        sys.exit("campaign: the programs come in pairs, BYTALLY_SUM BYTALLY_SUM_EXE")
    pairs = list(zip(args.programs[0::2], args.programs[1::2]))
    work, mounts = lib.work_folder("wine-plus-native")
    wine, wine_env = start_wine()
    names = lib.writers_files(work, 2 * WRITERS_EACH, args.files)
    exes = dict(pairs)
    args.programs = [native for native, _ in pairs]

    def one_round(n, r, native):
        report = os.path.join(work, "report-%d-%d.txt" % (n, r))
        if args.existing:
            open(report, "wb").close()
        writers = []
        for k in lib.shuffled(args.rng, range(2 * WRITERS_EACH)):
            log = os.path.join(work, "log-%d-%d-%02d" % (n, r, k))
            if k % 2:
                # Its log is in code page 936 (".win").
                writers.append(lib.Writer([wine, exes[native], "--report", "Z:" + report], work, names[k],
                                          log + ".win", env=wine_env, mounts=mounts))
            else:
                writers.append(lib.Writer([native, "--report", report], work, names[k], log, mounts=mounts))
        return lib.finish(writers), report

    lib.report_figures("wine-plus-native", lib.run_rounds(args, one_round))

if __name__ == "__main__":
    main()
