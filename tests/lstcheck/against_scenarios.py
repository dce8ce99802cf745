#!/usr/bin/env python3
r"""lstcheck against the end-to-end scenarios' media. Each scenario's medium,
destination and system directory are laid out as the harness lays them out
for the native build; `lstcheck --json --dest` is given the list file and
the destination that the /L and /D of the scenario's tail name, and then
the native tool runs the scenario. Three things must hold:

  1. the files the run writes or changes (in the destination, anywhere
     outside the medium, and in the system directory) are exactly the
     plan's, with the plan's sizes, archive members included;
  2. the run shows a box or a prompt exactly when lstcheck has a finding
     that makes an entry fail (or cannot read the list at all), and an
     error finding without a box is one the run shows otherwise (a line the
     tool never reads);
  3. lstcheck never fails itself on a list it can read (exit 2).

  against_scenarios.py --build-dir build/native [-k TEXT] [-v]

Exit status 1 when a scenario disagrees."""
import argparse
import fnmatch
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from harness.fixtures import ToolMissing, all_needs  # noqa: E402
from harness.runner import make_writable, write_files  # noqa: E402
from run_e2e import load_scenarios  # noqa: E402

from differential import native_build  # noqa: E402

# Findings that make the tool's entry fail, so that the run shows a box
# (docs/lstcheck.md "The plan"), and the one for a destination that is no
# folder, where every entry fails.
FAILING = {"missing-source", "damaged-compressed", "no-extractor", "lsz-refused",
           "damaged-archive", "name-too-long", "no-target", "bad-target-name",
           "target-folder-missing", "not-a-file", "device-name", "dest-missing",
           "target-not-writable", "system-dll-not-writable"}

# Disagreements lstcheck does not mend yet, each with its reason: reported
# as KNOWN, and a failure once the scenario agrees (then take it out).
KNOWN = {
    # The sweep offers every MFC*.DLL of the destination after the MFCDLL
    # pass, also an archive's members there; the plan gives members no
    # system-directory decision.
    "mfcdll_extractor_with_library": "the sweep takes an archive member the plan does not weigh",
}

# Errors whose run shows no box: the tool reads those lines otherwise than
# they are written, and installs less than they say.
# A device target installs nothing, and its device takes the write without
# a box.
SILENT_ERRORS = {"last-line-unread", "line-cut", "device-name"}

# Runs whose outcome is not settled, by name, with why. None at present:
# GetTempFileNameA writes its unique number in hex without leading zeros, so
# the temporary file's name is 9 to 12 characters, and the scenarios near
# LZ32's limit use destinations clear of that spread.
UNSETTLED = {}

MAX_VALUE = 259  # a longer /L or /D value is refused by the command line's box


def switch_value(tail, letter):
    """The value of the first /L or /D in the tail, as the tool finds it: the
    switch anywhere (also inside another value), in either case, its value up
    to the next blank; None when the tail has no such switch."""
    at = tail.upper().find("/" + letter)
    if at < 0:
        return None
    return tail[at + 2:].split(" ")[0]


def find_part(folder, name):
    """`name` in `folder`, in any letter case, as the Win32 layer finds it."""
    if os.path.isdir(folder):
        for n in sorted(os.listdir(folder)):
            if n.upper() == name.upper():
                return os.path.join(folder, n)
    return os.path.join(folder, name)


def host_path(value, scenario, root, prefix):
    r"""The host path a Windows path of the tail reaches, or None where that
    is the command line's own business rather than a folder lstcheck can be
    given: a drive-relative path (`E:NAME`) or a character outside the ANSI
    code page (the layer's best-fit mapping of the typed value)."""
    try:
        value.encode("cp1252")
    except UnicodeEncodeError:
        return None
    for namespace in ("\\\\?\\", "\\\\.\\"):
        if value.startswith(namespace):
            value = value[len(namespace):]
    drives = {"M": root, "C": os.path.join(prefix, "drive_c")}
    drives.update({k.upper(): os.path.join(root, v) for k, v in scenario.drives.items()})
    if len(value) >= 2 and value[1] == ":":
        rest = value[2:]
        if rest and rest[0] not in "\\/":
            return None
        top, parts = drives.get(value[0].upper()), []
        if top is None:
            return None
    elif value[:1] in ("\\", "/"):
        top, rest, parts = root, value, []  # the current drive's root
    else:
        top, rest = root, value
        parts = [p for p in (scenario.cwd or scenario.medium_dir).split("/") if p]
    for part in rest.replace("/", "\\").split("\\"):
        if part == "..":
            parts = parts[:-1]
        elif part.rstrip(". "):
            parts.append(part.rstrip(". "))
    path = top
    for part in parts:
        path = find_part(path, part)
    return path


def snapshot(top, skip):
    """{path below top, upper-cased: bytes} of every file, `skip` left out."""
    out = {}
    for folder, dirs, names in os.walk(top):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in skip]
        for name in names:
            path = os.path.join(folder, name)
            if path in skip or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                out[os.path.relpath(path, top).replace(os.sep, "/").upper()] = f.read()
    return out


def resolve(dest, target, base):
    r"""Where dest\target lands, below base, upper-cased: "." and ".." taken
    out, trailing dots and blanks dropped, parts found in any case."""
    rel = os.path.relpath(dest, base).replace(os.sep, "/")
    parts = [p.upper() for p in rel.split("/") if p not in ("", ".")]
    for part in target.replace("/", "\\").split("\\"):
        if part == "..":
            parts = parts[:-1]
        elif part.rstrip(". "):
            parts.append(part.rstrip(". ").upper())
    return "/".join(parts)


def expected_changes(plan, dest, sysdir, base, extractor_copied, refused):
    """{path below base: size or None (any)} that the plan says the run
    writes: its files, archive members, the extractor's copy, and the system
    directory's replaced or new DLLs but those `refused` (upper-cased names
    of system-dll-not-writable findings)."""
    want = {}
    if extractor_copied:
        want[resolve(dest, "ZADIVEVU.DLL", base)] = None
    for p in plan:
        if p["system"] is not None and p["system"]["decision"] != "keep" and \
                p["target"].upper() not in refused:
            want[resolve(sysdir, p["target"], base)] = None
        if p["pass"] == "runtime" or p["kind"] == "device":
            continue
        if p["kind"] == "lsz":
            for m in p["members"] or []:
                want[resolve(dest, m["name"], base)] = m["size"]
            continue
        want[resolve(dest, p["target"], base)] = p["size"]
    return want


def run_lstcheck(lstcheck, args, prefix):
    p = subprocess.run([lstcheck, "--json"] + args, env=dict(os.environ, WINEPREFIX=prefix),
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def why_out_of_reach(scenario):
    """Why lstcheck cannot model this scenario's run, or None."""
    list_value = switch_value(scenario.tail, "L")
    dest_value = switch_value(scenario.tail, "D")
    # Without /L or /D, or with a value over 259 characters, the tool stops
    # at the command line's box before any job: lstcheck checks a list file
    # for a known destination and does not read a command line.
    if not list_value or dest_value is None:
        return "the tail lacks /L or /D, so the tool stops at the command line's box"
    if len(list_value) > MAX_VALUE or len(dest_value) > MAX_VALUE:
        return "a value over 259 characters, refused by the command line's box"
    # Where the medium holds no program, the tool is started from another
    # folder than the one lstcheck takes for the medium.
    if scenario.program_dir:
        return "the tool is started from another folder than the medium's"
    # An empty /D is no folder to give --dest, which takes one.
    if not dest_value:
        return "an empty /D, which names no folder for --dest"
    return None


def check_scenario(scenario, backend, tools, lstcheck):
    """(status, problems): "skip" with the reason, "pass" or "fail"."""
    why = why_out_of_reach(scenario)
    if why:
        return "skip", [why]
    needs = all_needs(scenario.medium) | all_needs(scenario.dest or {}) | \
        all_needs(scenario.system)
    if tools.missing(needs):
        return "skip", ["needs %s, not built" % ", ".join(tools.missing(needs))]
    base = tempfile.mkdtemp(prefix="lstcheck-scenario-")
    root = os.path.join(base, "drive-m")
    problems = []
    try:
        medium = os.path.join(root, scenario.medium_dir)
        try:
            write_files(medium, scenario.medium, tools)
            if scenario.dest is not None:
                write_files(os.path.join(root, scenario.dest_dir), scenario.dest, tools)
        except ToolMissing as e:
            return "skip", ["needs %s, not built" % e]
        for folder in list(scenario.drives.values()) + [scenario.cwd]:
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        shutil.copy2(backend.exe_path, os.path.join(medium, backend.exe_name))
        with backend.session(scenario, base, root, tools) as session:
            list_path = host_path(switch_value(scenario.tail, "L"), scenario, root,
                                  session.prefix)
            dest = host_path(switch_value(scenario.tail, "D"), scenario, root, session.prefix)
            if list_path is None or dest is None:
                return "skip", ["a /L or /D the command line maps (best fit, drive-relative)"]
            args = ["--medium", medium, "--system-dir", session.sysdir, "--dest", dest, list_path]
            code, out, err = run_lstcheck(lstcheck, args, session.prefix)
            skip = {os.path.join(medium, backend.exe_name), session.boxlog,
                    os.path.join(session.prefix, "dosdevices"),
                    os.path.join(session.prefix, "mutexes")}
            before = snapshot(base, skip)
            before_dest = [n.upper() for n in os.listdir(dest)] if os.path.isdir(dest) else []
            result = session.run()
            after = snapshot(base, skip)
        if code == 2:
            # lstcheck cannot read the list, and makes no plan: the tool,
            # which cannot read it either, must fail with a box (after the
            # run-time refresh, which needs no list: not compared here).
            if os.path.isfile(list_path):
                problems.append("lstcheck exit 2 on a list it can read: %s" % err.strip())
            elif not result.boxes:
                problems.append("lstcheck cannot read the list, and the run showed no box")
            return ("fail" if problems else "pass"), problems
        report = json.loads(out)
        findings, plan = report["findings"], report["plan"]
        failing = failing_codes(findings, plan)
        if result.exit_code == "timeout":
            problems.append("the tool did not end")
        changed = {k: len(v) for k, v in after.items() if before.get(k) != v}
        changed.pop("DRIVE-M/RUNLOG.JSONL", None)  # the run log beside the medium
        sysdir = session.sysdir
        want = expected_changes(plan, dest, sysdir, base,
                                os.path.isfile(find_part(medium, "ZADIVEVU.DLL"))
                                and not failing_before_extractor(findings),
                                {f["message"].split(" ")[0].upper() for f in findings
                                 if f["code"] == "system-dll-not-writable"})
        # The sweep offers every MFC*.DLL of the destination, also one that
        # was there before the run, which lstcheck does not plan.
        unplanned = {resolve(sysdir, n, base) for n in before_dest
                     if fnmatch.fnmatch(n, "MFC*.DLL")} - set(want)
        for path, size in sorted(want.items()):
            if path not in after:
                problems.append("planned %s (%s bytes), the run left nothing there" % (path, size))
            elif size is not None and len(after[path]) != size:
                problems.append("planned %s with %d bytes, the run left %d" % (
                    path, size, len(after[path])))
        for path in sorted(set(changed) - set(want) - unplanned - extractor_logs(changed)):
            problems.append("the run wrote %s (%d bytes), which is not in the plan" % (
                path, changed[path]))
        shown = [b.text for b in result.boxes] + ["prompt for " + q.path for q in result.prompts]
        if unplanned:
            # The sweep's box for a DLL lstcheck does not plan is not its.
            shown = [t for t in shown if "in the system directory could not be updated" not in t]
        if shown and not failing:
            problems.append("lstcheck predicts no failure, and the run showed %s" % shown)
        errors = [f["code"] for f in findings if f["severity"] == "error"]
        if errors and not shown and not SILENT_ERRORS & set(errors):
            problems.append("lstcheck calls the medium faulty (%s), and the run showed no box"
                            % ", ".join(errors))
        if failing and not shown:
            problems.append("lstcheck predicts a failure (%s), and the run showed no box"
                            % ", ".join(failing))
        if problems:
            problems.append("lstcheck --json %s:\n        %s%s" % (" ".join(args), out, err))
    finally:
        make_writable(base)
        shutil.rmtree(base, ignore_errors=True)
    return ("fail" if problems else "pass"), problems


def extractor_logs(changed):
    """The test extractor's record of its calls (EXTRACT.LOG beside the
    archive), which is the fixture's, not the tool's doing."""
    return {p for p in changed if p.rsplit("/", 1)[-1] == "EXTRACT.LOG"}


def failing_codes(findings, plan):
    """The codes of the findings that make an entry fail: a device-name
    whose device takes the write (a plan entry of kind device) fails none."""
    devices = {p["line"] for p in plan if p["kind"] == "device"}
    return [f["code"] for f in findings if f["code"] in FAILING
            and not (f["code"] == "device-name" and f["line"] in devices)]


def failing_before_extractor(findings):
    """Whether the destination is no folder, so nothing is copied there."""
    return any(f["code"] == "dest-missing" for f in findings)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("-k", dest="filter", default="")
    ap.add_argument("-v", action="store_true")
    args = ap.parse_args()
    backend, tools = native_build(args.build_dir, "against_scenarios")
    if backend is None:
        return 1
    lstcheck = os.path.join(os.path.dirname(backend.exe_path), "lstcheck")
    counts = {"pass": 0, "fail": 0, "skip": 0, "known": 0}
    try:
        for group, scenario in load_scenarios():
            if args.filter not in scenario.name:
                continue
            status, problems = check_scenario(scenario, backend, tools, lstcheck)
            if scenario.name in UNSETTLED and status == "fail":
                status, problems = "known", [UNSETTLED[scenario.name]] + problems
            if scenario.name in KNOWN:
                if status == "pass":
                    status, problems = "fail", ["agrees now: take it out of KNOWN"]
                elif status == "fail":
                    status, problems = "known", [KNOWN[scenario.name]] + problems
            counts[status] += 1
            if status in ("fail", "known") or args.v:
                print("%-4s %s/%s" % (status.upper(), group, scenario.name))
                for line in problems:
                    print("      " + line)
    finally:
        tools.close()
    print("against_scenarios: %d agree, %d disagree, %d known, %d out of lstcheck's reach"
          % (counts["pass"], counts["fail"], counts["known"], counts["skip"]))
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
