#!/usr/bin/env python3
"""Runs lstcheck of one build on the cases of cases.py and on the agreement
scenarios of agreement.py.

  run_lstcheck_tests.py --build native --build-dir build/native
  run_lstcheck_tests.py --build wine   --build-dir build/win32
  -k TEXT runs only the tests whose name holds TEXT; --shard K/N runs the
  K-th of N equal shares (CTest runs the Wine build's so, side by side).

Natively lstcheck takes host paths; the Windows LSTCHECK.EXE runs under Wine
in the end-to-end tests' prefix and takes Windows paths (Z: is the root).
Exit status 1 when a test fails."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)

from harness.fixtures import Pe, Tools, ToolMissing, materialise  # noqa: E402
from harness.native import NativeBackend  # noqa: E402
from harness.runner import write_files  # noqa: E402
from harness.wine import WineBackend  # noqa: E402

import agreement  # noqa: E402
from cases import CASES, CLEAN_MEDIUM, FIFO, OTHER_BUILD_LIBRARY  # noqa: E402
from finding_codes import SEVERITY  # noqa: E402


# The system directory the cases' plans weigh against.
SYSTEM = {"MFC30.DLL": Pe("3.0.0.0"), "MSVCRT20.DLL": Pe("2.11.0.0")}

# The clean medium's plan, in the tool's order.
CLEAN_PLAN = [
    ("runtime", 0, "MFC30.DL_", "MFC30.DLL", "szdd", {"installed": "3.0", "new": "3.1",
                                                      "decision": "replace"}),
    ("runtime", 0, "MSVCRT20.DL_", "MSVCRT20.DLL", "szdd", {"installed": "2.11", "new": "2.0",
                                                            "decision": "keep"}),
    ("mfcdll", 9, "MFCX.DL_", "MFCX.DLL", "szdd", {"installed": None, "new": "1.2",
                                                    "decision": "new"}),
    ("files", 4, "APP.EX_", "APP.EXE", "szdd", None),
    ("files", 5, "README.TXT", "README.TXT", "plain", None),
    ("files", 6, "DATA.BI_", "DATA.BIN", "szdd", None),
    ("files", 7, "HELP.LSZ", "", "lsz", None),
]


class Runner:
    """Runs lstcheck of one build with host paths turned into its own."""

    def __init__(self, build, build_dir, backend):
        self.build, self.backend = build, backend
        name = "lstcheck" if build == "native" else "LSTCHECK.EXE"
        self.exe = os.path.join(build_dir, "bin", name)

    def path(self, host):
        if self.build == "native":
            return host
        return "Z:" + os.path.abspath(host).replace("/", "\\")

    def run(self, args, prefix=None, env=None):
        """(exit code, stdout, stderr) of lstcheck with `args` (str, or
        ("path", host path))."""
        argv = [self.path(a[1]) if isinstance(a, tuple) else a for a in args]
        if self.build == "native":
            env = dict(os.environ, **(env or {}))
            if prefix:
                env["WINEPREFIX"] = prefix
            p = subprocess.run([self.exe] + argv, env=env, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=120)
        else:
            p = self.backend.run_exe([self.exe] + argv)
        return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def materialise_files(folder, files, tools, build="native"):
    made = {FIFO: None, OTHER_BUILD_LIBRARY: None}
    write_files(folder, {k: v for k, v in files.items() if v is not None and v not in made},
                tools)
    for name, content in files.items():
        if content == FIFO:
            os.mkfifo(os.path.join(folder, name))
        elif content == OTHER_BUILD_LIBRARY:
            other = (materialise(Pe("1.0.0.0"), tools) if build == "native"
                     else b"\x7fELF\x01\x01\x01" + bytes(57))
            with open(os.path.join(folder, name), "wb") as f:
                f.write(other)


def medium_bytes(folder):
    """Every regular file's bytes (a FIFO is not opened)."""
    out = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                out[name] = f.read()
    return out


def case_medium(case):
    medium = dict(CLEAN_MEDIUM)
    medium.update(case.medium)
    medium["SETUP.LST"] = case.list_text
    return medium


def check_case(case, runner, tools, work):
    problems = []
    folder = os.path.join(work, case.name)
    medium_dir = os.path.join(folder, ("D" * 80 + "/MEDIUM") if case.long_medium else "MEDIUM")
    materialise_files(medium_dir, case_medium(case), tools, runner.build)
    system_dir = os.path.join(folder, "SYSTEM")
    materialise_files(system_dir, dict(SYSTEM, **case.system), tools)
    before = medium_bytes(medium_dir)

    args = ["--json", "--system-dir", ("path", system_dir)]
    if case.dest_is_medium:
        args += ["--dest", ("path", medium_dir)]
    if case.dest is not None:
        for sub in [""] + case.dest:
            os.makedirs(os.path.join(folder, "DEST", sub), exist_ok=True)
        args += ["--dest", ("path", os.path.join(folder, "DEST"))]
    if case.disks is not None:
        args += ["--disk", ("path", medium_dir)]
        for n, disk in enumerate(case.disks, start=2):
            disk_dir = os.path.join(folder, "DISK%d" % n)
            materialise_files(disk_dir, disk, tools, runner.build)
            args += ["--disk", ("path", disk_dir)]
    if case.disk_size:
        args += ["--disk-size", case.disk_size]
    if case.dest_missing:
        args += ["--dest", ("path", os.path.join(folder, "NO-SUCH-DEST"))]
    code, out, err = runner.run(args + [("path", os.path.join(medium_dir, "SETUP.LST"))],
                                prefix=os.path.join(folder, "prefix"))
    try:
        report = json.loads(out)
    except ValueError as e:
        return ["the JSON does not parse (%s): %r %s" % (e, out[:300], err[-300:])]

    got = sorted((f["code"], f["line"]) for f in report["findings"])
    if got != sorted(case.want):
        problems.append("findings differ:\n  got:  %s\n  want: %s\n  %s" % (
            got, sorted(case.want), "\n  ".join(f["message"] for f in report["findings"])))
    for f in report["findings"]:
        want_disk = case.want_disk.get((f["code"], f["line"]))
        if want_disk is not None and f["disk"] != want_disk:
            problems.append("%s at %d names disk %s, want %d" % (f["code"], f["line"], f["disk"],
                                                                  want_disk))
        if SEVERITY.get(f["code"]) != f["severity"]:
            problems.append("%s has severity %s" % (f["code"], f["severity"]))
    want_code = 1 if any(SEVERITY[c] == "error" for c, _ in case.want) else 0
    if code != want_code:
        problems.append("exit code %d, want %d (%s)" % (code, want_code, err[-300:]))

    if medium_bytes(medium_dir) != before:
        problems.append("the medium changed")
    if case.name == "clean":
        problems += check_clean_plan(report["plan"], runner.build)
    return problems


# Wine's version library serves its built-in msvcrt20.dll, which has no
# version record, for a file of that name wherever it lies, so the installed
# MSVCRT20.DLL always loses there (as in the end-to-end scenarios).
WINE_CLEAN_PLAN = [p if p[2] != "MSVCRT20.DL_" else
                   p[:5] + ({"installed": None, "new": "2.0", "decision": "replace"},)
                   for p in CLEAN_PLAN]


def check_clean_plan(plan, build):
    got = [(p["pass"], p["line"], p["source"], p["target"], p["kind"], p["system"])
           for p in plan]
    problems = []
    want = WINE_CLEAN_PLAN if build == "wine" else CLEAN_PLAN
    if got != want:
        problems.append("plan differs:\n  got:  %s\n  want: %s" % (got, want))
    members = {p["source"]: p["members"] for p in plan}
    if members.get("HELP.LSZ") != [{"name": "INTRO.TXT", "size": 7}, {"name": "USAGE.TXT", "size": 7}]:
        problems.append("the archive's members differ: %s" % members.get("HELP.LSZ"))
    sizes = {p["source"]: p["size"] for p in plan}
    if sizes.get("README.TXT") != 8 or sizes.get("DATA.BI_") != 6000 or sizes.get("HELP.LSZ"):
        problems.append("plan sizes differ: %s" % sizes)
    return problems


def check_command_line(runner, tools, work):
    """The compiler form, and the exit codes of a wrong command line and of a
    list file that cannot be read."""
    problems = []
    folder = os.path.join(work, "command_line")
    materialise_files(folder, {"SETUP.LST": "[Files]\nGONE.TXT 1 GONE.TXT\nREADME.TXT 1 R.TXT\n",
                               "README.TXT": "r\r\n", "MFC30.DL_": "plain\r\n",
                               "MSVCRT20.DL_": "plain\r\n"}, tools)
    prefix = os.path.join(folder, "prefix")
    listed = runner.path(os.path.join(folder, "SETUP.LST"))
    code, out, err = runner.run([("path", os.path.join(folder, "SETUP.LST"))], prefix=prefix)
    want = listed + ":2: error: missing-source: GONE.TXT is not on the medium"
    if code != 1 or out.splitlines() != [want]:
        problems.append("compiler form: exit %d, %r; want 1, %r" % (code, out, want))

    list_path = ("path", os.path.join(folder, "SETUP.LST"))
    not_a_folder = ("path", os.path.join(folder, "README.TXT"))
    for args in ([], ["--json"], ["--frobnicate", "X.LST"], ["A.LST", "B.LST"], ["--medium"],
                 [("path", os.path.join(folder, "MISSING.LST"))],
                 ["--medium", not_a_folder, list_path],
                 ["--medium", ("path", os.path.join(folder, "NONE")), list_path],
                 ["--system-dir", not_a_folder, list_path]):
        code, out, err = runner.run(args, prefix=prefix)
        if code != 2 or out or not err.strip():
            problems.append("%r: exit %d, stdout %r, stderr %r; want 2, a message on stderr only"
                            % (args, code, out, err))
    if runner.build == "native":
        # A scratch folder that cannot be made is lstcheck's own failure.
        code, out, err = runner.run([list_path], prefix=prefix, env={"TMPDIR": "/proc/self"})
        if code != 2 or out or "scratch" not in err:
            problems.append("unwritable scratch: exit %d, stdout %r, stderr %r; want 2 and the "
                            "reason" % (code, out, err))
        problems += check_full_scratch(runner, tools, folder, prefix)
    return problems


def check_full_scratch(runner, tools, folder, prefix):
    """A scratch folder on a full disk (a 64 KB tmpfs) is lstcheck's own
    failure, not damage on the medium."""
    small = os.path.join(folder, "small")
    os.makedirs(small)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", small],
                      capture_output=True).returncode != 0:
        print("      (full scratch not tested: this machine refuses to mount a tmpfs)")
        return []
    try:
        medium = os.path.join(folder, "big")
        materialise_files(medium, {"SETUP.LST": "[Files]\nBIG.BIN 1 BIG.BIN\n",
                                   "BIG.BIN": bytes(300 * 1024)}, tools)
        code, out, err = runner.run([("path", os.path.join(medium, "SETUP.LST"))],
                                    prefix=prefix, env={"TMPDIR": small})
        if code != 2 or out or "scratch" not in err:
            return ["full scratch: exit %d, stdout %r, stderr %r; want 2 and the reason"
                    % (code, out, err)]
        return []
    finally:
        subprocess.run(["umount", small], capture_output=True)


def check_box_not_waited(runner, backend, tools, work):
    """With a display (Xvfb), the extractor's box for a refused archive is
    a real window that waits for OK: LSTCHECK.EXE closes it and reports its
    text instead of waiting."""
    if shutil.which("xvfb-run") is None:
        print("      (not tested: xvfb-run is missing)")
        return []
    folder = os.path.join(work, "box")
    materialise_files(folder, {"SETUP.LST": "[Files]\nHELP.LSZ=1\n",
                               "HELP.LSZ": "PK\x03\x04 another format",
                               "ZADIVEVU.DLL": CLEAN_MEDIUM["ZADIVEVU.DLL"]}, tools)
    # A wineserver left by the runs before has a desktop with no display,
    # where a box does not wait; the one this run starts ends with its X
    # server.
    backend.end_server()
    try:
        p = subprocess.run(["xvfb-run", "-a", "wine", runner.exe,
                            runner.path(os.path.join(folder, "SETUP.LST"))],
                           env=backend.env(), stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=180)
    except subprocess.TimeoutExpired:
        return ["LSTCHECK.EXE waited on the extractor's box"]
    finally:
        backend.end_server()
    out = p.stdout.decode("latin-1")
    if p.returncode != 1 or "closed by lstcheck: " not in out or "not an LSZ archive" not in out:
        return ["exit %d, %r; want 1 and the box's text" % (p.returncode, out)]
    return []


def check_every_code_has_a_case():
    """Each code of the one list is reported by at least one small case."""
    reported = {code for case in CASES for code, _ in case.want}
    reported.add("log-differs")  # only with --against-log: against_log.py's changed logs
    return ["%s: no case reports it" % code for code in SEVERITY if code not in reported]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", choices=["native", "wine"], required=True)
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("-k", dest="filter", default="")
    ap.add_argument("--shard", default="1/1", help="K/N: the K-th of N shares")
    args = ap.parse_args()

    build_dir = os.path.abspath(args.build_dir)
    backend = (NativeBackend if args.build == "native" else WineBackend)(build_dir)
    runner = Runner(args.build, build_dir, backend)
    why_not = backend.available() or (None if os.path.isfile(runner.exe)
                                      else "%s is not built" % runner.exe)
    if why_not:
        print("lstcheck %s: cannot run: %s" % (args.build, why_not))
        return 1
    tools = Tools(args.build, build_dir, [], backend.run_exe if args.build == "wine" else None)
    work = tempfile.mkdtemp(prefix="lstcheck-tests-")

    tests = [("case/" + c.name, lambda c=c: check_case(c, runner, tools, work)) for c in CASES
             if not (c.native_only and args.build != "native")]
    tests.append(("codes_have_cases", check_every_code_has_a_case))
    if args.build == "wine":
        tests.append(("box_not_waited", lambda: check_box_not_waited(runner, backend, tools, work)))
    tests.append(("command_line", lambda: check_command_line(runner, tools, work)))
    tests += [("agreement/" + s.name, lambda s=s: agreement.check(s, runner, backend, tools))
              for s in agreement.SCENARIOS]

    k, n = (int(x) for x in args.shard.split("/"))
    tests = [t for t in tests if args.filter in t[0]][k - 1::n]
    counts = {"pass": 0, "fail": 0, "skip": 0}
    try:
        for i, (name, test) in enumerate(tests, 1):
            started = time.monotonic()
            try:
                problems = test()
                status = "fail" if problems else "pass"
            except ToolMissing as e:
                problems, status = ["needs %s, not built" % e], "skip"
            counts[status] += 1
            print("[%d/%d] %-4s %s (%.1f s)" % (i, len(tests), status.upper(), name,
                                                time.monotonic() - started), flush=True)
            for p in problems:
                print("      " + p.replace("\n", "\n      "))
    finally:
        tools.close()
        backend.close()
        shutil.rmtree(work, ignore_errors=True)
    print("\nlstcheck %s: %d passed, %d failed, %d skipped" % (
        args.build, counts["pass"], counts["fail"], counts["skip"]))
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
