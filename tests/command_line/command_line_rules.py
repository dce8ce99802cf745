#!/usr/bin/env python3
"""The command-line rules of every setup author's tool, one table of cases:
-h/--help (standard output, exit 0), -V/--version (the one version of the
tree), unknown options and wrong values refused by name (exit 2, standard
error only, nothing written), `--` ending the options, the value forms, and
on the Windows build `/?`.

  command_line_rules.py --bin DIR --version-file VERSION [--wine RUN_EXE]

With --wine the Windows programs of DIR run under Wine through RUN_EXE.
Exit status 1 when a case fails."""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

# (program, command words) of every command; NATIVE_ONLY, those the Windows
# build lacks.
COMMANDS = [("lstpack", []), ("lstpack", ["szdd"]), ("lstpack", ["lsz"]),
            ("lstpack", ["medium"]), ("lstcheck", []), ("mkpe", [])]
NATIVE_ONLY = [("lstpack", ["medium"])]

# Each case: (words after the command, exit code, what standard output
# starts with or None for empty, what standard error holds or None for
# empty). NAME is the command's name, PROG its program, VERSION the version.
EVERY_COMMAND = [
    (["-h"], 0, "Usage: NAME ", None),
    (["--help"], 0, "Usage: NAME ", None),
    (["-V"], 0, "PROG (lstinst) VERSION\n", None),
    (["--version"], 0, "PROG (lstinst) VERSION\n", None),
    (["--version", "--bogus"], 0, "PROG (lstinst) VERSION\n", None),
    (["--bogus"], 2, None, "NAME: unknown option '--bogus'\nTry 'NAME --help'.\n"),
    (["--bogus=1"], 2, None, "NAME: unknown option '--bogus'\n"),
    (["-Z"], 2, None, "NAME: unknown option '-Z'\n"),
    (["-hV"], 2, None, "NAME: unknown option '-hV'\n"),
    (["--help=yes"], 2, None, "NAME: option '--help' takes no value\n"),
    (["--hel"], 2, None, "NAME: unknown option '--hel'\n"),
]
WINDOWS_ONLY = [
    (["/?"], 0, "Usage: NAME ", None),
]

# Cases of one command: its own options, values and operands. Files named
# here are made in (and looked for in) the case's own folder.
OWN = {
    "lstpack": [
        ([], 2, None, "lstpack: no command given\n"),
        (["frob"], 2, None, "lstpack: unknown command 'frob'\n"),
        (["--", "--help"], 2, None, "lstpack: unknown command '--help'\n"),
        (["-o", "out", "szdd"], 2, None, "lstpack: unknown option '-o'\n"),
    ],
    "lstpack szdd": [
        ([], 2, None, "lstpack szdd: no file to pack\n"),
        (["--bogus", "a.txt"], 2, None, "lstpack szdd: unknown option '--bogus'\n"),
        (["a.txt", "-o"], 2, None, "lstpack szdd: option '-o' needs a value (DIR)\n"),
        (["--output"], 2, None, "lstpack szdd: option '--output' needs a value (DIR)\n"),
        (["a.txt", "-o", "out"], 0, None, None, ["out/a.tx_"]),
        (["-oout", "a.txt"], 0, None, None, ["out/a.tx_"]),
        (["--output=out", "a.txt"], 0, None, None, ["out/a.tx_"]),
        (["--output", "out", "--", "-b.txt"], 0, None, None, ["out/-b.tx_"]),
        (["-", "-o", "out"], 1, None, "lstpack: cannot read -"),
    ],
    "lstpack lsz": [
        ([], 2, None, "lstpack lsz: no archive named\n"),
        (["--bogus", "A.LSZ", "a.txt"], 2, None, "lstpack lsz: unknown option '--bogus'\n"),
        (["A.LSZ", "a.txt"], 0, None, None, ["A.LSZ"]),
        (["--", "-A.LSZ", "a.txt"], 0, None, None, ["-A.LSZ"]),
    ],
    "lstpack medium": [
        ([], 2, None, "lstpack medium: no SRC_DIR given\n"),
        (["out"], 2, None, "lstpack medium: no -o OUT_DIR given\n"),
        (["--bogus", "out", "-o", "m"], 2, None, "lstpack medium: unknown option '--bogus'\n"),
        (["out", "-o"], 2, None, "lstpack medium: option '-o' needs a value (OUT_DIR)\n"),
        (["out", "-o", "m", "--tool", "dos"], 2, None,
         "lstpack medium: --tool takes win32 or native, not 'dos'\n"),
        (["out", "-o", "m", "--disk-size", "3M"], 2, None, "lstpack medium: --disk-size takes"),
        (["out", "-o", "m", "--images"], 2, None, "lstpack medium: --images needs --disk-size\n"),
        (["out", "-o", "m", "--lsz", "A.LSZ"], 2, None, "=GLOB, not 'A.LSZ'\n"),
    ],
    "lstpack medium": [
        ([], 2, None, "lstpack medium: no SRC_DIR given\n"),
        (["out"], 2, None, "lstpack medium: no -o OUT_DIR given\n"),
        (["out", "--plain"], 2, None, "lstpack medium: option '--plain' needs a value (GLOB)\n"),
        (["--images=1", "out"], 2, None, "lstpack medium: option '--images' takes no value\n"),
    ],
    "lstcheck": [
        ([], 2, None, "lstcheck: no list file given\n"),
        (["--medium"], 2, None, "lstcheck: option '--medium' needs a value (DIR)\n"),
        (["--json=1", "A.LST"], 2, None, "lstcheck: option '--json' takes no value\n"),
        (["--dest", "", "A.LST"], 2, None, "lstcheck: option '--dest' needs a folder\n"),
        (["A.LST", "B.LST"], 2, None, "lstcheck: one list file only\n"),
        (["--frobnicate", "A.LST"], 2, None, "lstcheck: unknown option '--frobnicate'\n"),
        (["--", "--json"], 2, None, "lstcheck: cannot read --json"),
        (["--json", "empty.lst"], 0, "{", None),
    ],
    "mkpe": [
        ([], 2, None, "mkpe: no output file named\n"),
        (["A.DLL", "B.DLL"], 2, None, "mkpe: one output file only\n"),
        (["--file-version"], 2, None, "mkpe: option '--file-version' needs a value (A.B.C.D)\n"),
        (["--file-version", "1.x", "A.DLL"], 2, None,
         "mkpe: option '--file-version' needs a version such as 3.1.0.5\n"),
        (["--version", "1.2.3.4", "A.DLL"], 0, "mkpe (lstinst) VERSION\n", None),
        (["--file-version=1.2.3.4", "A.DLL"], 0, None, None, ["A.DLL"]),
        (["--", "--no-version"], 0, None, None, ["--no-version"]),
    ],
}

WINDOWS_NAMES = {"lstpack": "lstpack.exe", "lstcheck": "LSTCHECK.EXE", "mkpe": "mkpe.exe"}


def run_case(args, program, words, case, version):
    extra, want_code, want_out, want_err = case[:4]
    made = case[4] if len(case) > 4 else []
    name = " ".join([program] + words)
    fill = lambda text: (text.replace("NAME", name).replace("PROG", program)
                         .replace("VERSION", version)) if text is not None else None
    want_out, want_err = fill(want_out), fill(want_err)
    with tempfile.TemporaryDirectory(prefix="lstinst-cli-") as work:
        with open(os.path.join(work, "a.txt"), "w") as f:
            f.write("some text to pack\n" * 20)
        with open(os.path.join(work, "-b.txt"), "w") as f:
            f.write("a name that starts with a dash\n")
        open(os.path.join(work, "empty.lst"), "w").close()
        os.mkdir(os.path.join(work, "out"))
        before = set(os.listdir(work)) | {"out/" + n for n in os.listdir(os.path.join(work, "out"))}
        env = dict(os.environ, WINEPREFIX=os.environ.get("WINEPREFIX", os.path.join(work, "prefix")))
        if args.wine:
            env.pop("WINEPREFIX")
            command = [args.wine, os.path.join(args.bin, WINDOWS_NAMES[program])]
        else:
            command = [os.path.join(args.bin, program)]
        p = subprocess.run(command + words + extra, cwd=work, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=120)
        out = p.stdout.decode("latin-1").replace("\r\n", "\n")
        err = p.stderr.decode("latin-1").replace("\r\n", "\n")
        after = set(os.listdir(work)) | {"out/" + n for n in os.listdir(os.path.join(work, "out"))}
        after -= {"prefix"}
    problems = []
    if p.returncode != want_code:
        problems.append("exit %d, want %d" % (p.returncode, want_code))
    if want_out is None and out:
        problems.append("standard output %r, want none" % out[:200])
    if want_out is not None and not out.startswith(want_out):
        problems.append("standard output %r, want it to start with %r" % (out[:200], want_out))
    if want_err is None and err:
        problems.append("standard error %r, want none" % err[:200])
    if want_err is not None and want_err not in err:
        problems.append("standard error %r, want it to hold %r" % (err[:200], want_err))
    if sorted(after - before) != sorted(made):
        problems.append("files made %r, want %r" % (sorted(after - before), sorted(made)))
    label = "%s %s" % (name, " ".join(repr(w) for w in extra))
    return label, problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--version-file", required=True)
    ap.add_argument("--wine")
    args = ap.parse_args()
    with open(args.version_file) as f:
        version = f.readline().strip()
    jobs = []
    for program, words in COMMANDS:
        if args.wine and (program, words) in NATIVE_ONLY:
            continue
        cases = EVERY_COMMAND + (WINDOWS_ONLY if args.wine else [])
        cases += OWN[" ".join([program] + words)]
        jobs += [(program, words, case) for case in cases]
    # The cases are independent (a folder each), so several run at once:
    # under Wine each takes seconds.
    failures = 0
    run = lambda job: run_case(args, job[0], job[1], job[2], version)
    # Under Wine the first case runs alone: clients that start together on a
    # prefix with no wineserver race to start one, and some then fail.
    first = [run(jobs[0])] if args.wine else []
    rest = jobs[1:] if args.wine else jobs
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        results = first + list(pool.map(run, rest))
        for label, problems in results:
            print("%s: %s" % ("FAIL" if problems else "ok", label))
            for problem in problems:
                print("    " + problem)
            failures += bool(problems)
    print("%d failure(s)" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
