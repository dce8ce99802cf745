#!/usr/bin/env python3
"""lstcheck against the tool on media made from a fixed seed: hostile
targets, missing and damaged sources, archives with and without the
extractor, odd headers, cut last lines. For each medium, `lstcheck --json
--dest` and then the native tool, and four things must hold:

  1. the files the run leaves are exactly the plan's, names and sizes;
  2. every planned archive reaches the extractor (its members are there);
  3. exit 0 means no box;
  4. a run with a box was not called clean (and lstcheck never exits 2).

  differential.py --build-dir build/native [--cases N] [--seed S] [-v]

Exit status 1 when a case disagrees; each disagreement names its case,
which --first/--cases repeat alone."""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))

from harness.fixtures import Cut, Extractor, Lsz, Patch, Szdd, Tools  # noqa: E402
from harness.model import RUN_LOG, Expect, Scenario  # noqa: E402
from harness.native import NativeBackend  # noqa: E402
from harness.runner import write_files  # noqa: E402

TAIL = r"/LM:\MEDIUM\SETUP.LST /DM:\APP"

# A few contents, so that packed copies come from the fixture cache.
TEXTS = [b"", b"one line\r\n", b"readme " * 40 + b"\r\n",
         bytes((i * 7919 + i // 3) % 251 for i in range(3000))]
MEMBERS = [{"INTRO.TXT": "intro\r\n"}, {"A.TXT": "a\r\n", "B.DAT": TEXTS[2]}]

HOSTILE = ["A|B.TXT", "*.TXT", "C:\\ABS.TXT", "\\ROOT.TXT", "/SLASH.TXT", "..\\ESC.TXT",
           "X\\..\\..\\UP.TXT", "SUB\\IN.TXT", "NOSUB\\IN.TXT", "A\tB", "Q?.TXT", "NUL",
           "nul.txt", "AUX.TXT", "CON", "CON.LOG", "LPT1", "COM0", "PRN", "CONOUT$", "T.TXT.",
           "SUB\\..\\BACK.TXT", "", "COM1", "AUX", "COM5.DAT", "LPT2.TXT", "COM\xb9"]


def make_source(rng, name, medium, fifos):
    """Puts a source called `name` on the medium (or not) and says what it is."""
    kind = rng.choice(["plain", "plain", "szdd", "szdd", "damaged", "missing", "lower", "fifo"])
    text = rng.choice(TEXTS)
    if kind == "plain":
        medium[name] = text
    elif kind == "szdd":
        medium[name] = Szdd(text)
    elif kind == "damaged":
        medium[name] = rng.choice([Cut(Szdd(TEXTS[3]), rng.choice([5, 11, 400])),
                                   Patch(Szdd(TEXTS[2]), 8, ord("B"))])
    elif kind == "lower":
        medium[name.lower()] = text
    elif kind == "fifo":
        fifos.append(name)
    return kind


def make_archive(rng, name, medium, members_of):
    kind = rng.choice(["lsz", "lsz", "lsz", "missing", "damaged"])
    members = rng.choice(MEMBERS)
    if kind == "lsz":
        medium[name] = Lsz(members)
        members_of[name] = members
    elif kind == "damaged":
        medium[name] = Cut(Lsz(members), rng.choice([6, 30, 80, 88]))  # all shorter than the archive
    return kind


def entry_line(rng, source, target):
    form = rng.choice(["%s=1 %s", "%s 1 %s", "\t%s=1 %s", "%s = %s", "=%s\t1 %s"])
    return (form % (source, target)).rstrip(" ") if target else source + "=1"


def make_case(seed, index):
    """(medium files, the archives' members, subfolders of the destination,
    sources to make FIFOs)."""
    rng = random.Random("%d:%d" % (seed, index))
    medium, members_of, fifos = {}, {}, []
    if rng.random() < 0.7:
        medium["ZADIVEVU.DLL"] = Extractor()
    sections = {"files": [], "mfcdll": []}
    for i in range(rng.randint(1, 7)):
        section = "mfcdll" if rng.random() < 0.25 else "files"
        if rng.random() < 0.2:
            source = "ARC%d.LSZ" % i
            make_archive(rng, source, medium, members_of)
            sections[section].append(entry_line(rng, source, ""))
            continue
        source = "SRC%d.%s" % (i, rng.choice(["TXT", "DL_", "BIN"]))
        make_source(rng, source, medium, fifos)
        if rng.random() < 0.35:
            target = rng.choice(HOSTILE)
        elif section == "mfcdll" and rng.random() < 0.5:
            target = "MFCT%d.DLL" % rng.randint(0, 3)
        else:
            target = "T%d.TXT" % rng.randint(0, 4)  # repeats: duplicate targets
        if rng.random() < 0.05:
            sections[section].append("   ")
        else:
            sections[section].append(entry_line(rng, source, target))

    files_header = rng.choice(["[Files]"] * 6 + ["[files]", "[FILES]", "[Files] ", " [Files]"])
    mfc_header = rng.choice(["[MFCDLL]"] * 6 + ["[mfcdll]", "[MFCDLL]\t"])
    lines = []
    if rng.random() < 0.1:
        lines.append("OUTSIDE.TXT=1 OUT.TXT")
    lines += ["[Params]", "Title=Case %d" % index]
    body_files = [files_header] + sections["files"]
    if rng.random() < 0.15:
        body_files.insert(rng.randint(1, len(body_files)), "[Params]")
    body_mfc = [mfc_header] + sections["mfcdll"]
    if rng.random() < 0.1:
        body_mfc.append("[Files]")
        body_mfc.append(entry_line(rng, "SRC0.TXT", "LATE.TXT"))
    if rng.random() < 0.15:
        lines += body_mfc + body_files  # [MFCDLL] above [Files]
    else:
        lines += body_files + body_mfc
    if rng.random() < 0.05:
        lines.insert(rng.randint(0, len(lines)), "[Other]")
    eol = rng.choice(["\r\n", "\n"])
    text = eol.join(lines)
    ending = rng.random()
    if ending < 0.15:
        pass  # a last line without its line feed
    elif ending < 0.2:
        text += eol + "\x1a" + "AFTER.TXT=1 AFTER.TXT" + eol
    else:
        text += eol
    medium["SETUP.LST"] = text.encode("latin-1")
    subfolders = ["SUB"] if rng.random() < 0.5 else []
    return medium, members_of, subfolders, fifos


def resolve(target):
    """Where a target lands below the drive M: folder, as Windows resolves
    M:\\APP\\target: the parts upper-cased, "." and ".." taken out (none
    above the root), trailing dots and blanks dropped."""
    parts = ["APP"]
    for part in target.replace("/", "\\").split("\\"):
        if part == "..":
            if parts:
                parts.pop()
            continue
        part = part.rstrip(". ")
        if part:
            parts.append(part.upper())
    return "/".join(parts)


def files_left(root):
    """{upper-cased path below root: size} of every file outside the medium."""
    out = {}
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel.split(os.sep)[0] == "MEDIUM":
            continue
        for name in names:
            path = name if rel == "." else os.path.join(rel, name)
            out[path.replace(os.sep, "/").upper()] = os.path.getsize(os.path.join(folder, name))
    return out


def expected_files(plan, medium, members_of, tools):
    want = {}
    if "ZADIVEVU.DLL" in medium:
        want["APP/ZADIVEVU.DLL"] = None  # its size is the build's
    for p in plan:
        if p["pass"] == "runtime" or p["kind"] == "device":
            continue
        if p["kind"] == "lsz":
            # The plan's members, which must be the archive's as it was made.
            made = {name.upper(): len(c.encode("latin-1") if isinstance(c, str) else c)
                    for name, c in members_of.get(p["source"], {}).items()}
            listed = {m["name"].upper(): m["size"] for m in p["members"] or []}
            if listed != made:
                want["(members of %s: plan %s, archive %s)" % (p["source"], listed, made)] = 0
            for name, size in listed.items():
                want["APP/" + name] = size
            continue
        want[resolve(p["target"])] = p["size"]
    return want


def check_case(seed, index, backend, tools, work):
    medium, members_of, subfolders, fifos = make_case(seed, index)
    base = tempfile.mkdtemp(prefix="case-", dir=work)
    root = os.path.join(base, "drive-m")
    dest = os.path.join(root, "APP")
    write_files(os.path.join(root, "MEDIUM"), medium, tools)
    for name in fifos:  # sources that are no regular file
        os.mkfifo(os.path.join(root, "MEDIUM", name))
    for sub in [""] + subfolders:
        os.makedirs(os.path.join(dest, sub), exist_ok=True)
    shutil.copy2(backend.exe_path, os.path.join(root, "MEDIUM", backend.exe_name))
    # The run keeps its log (records=[]: asked for), which must agree with
    # the plan (lstcheck --against-log).
    scenario = Scenario("case %d" % index, "", TAIL, Expect(records=[]), medium=medium,
                        answers="c", run_log=RUN_LOG)
    problems = []
    with backend.session(scenario, base, root, tools) as session:
        lstcheck = os.path.join(os.path.dirname(backend.exe_path), "lstcheck")
        p = subprocess.run([lstcheck, "--json", "--system-dir", session.sysdir, "--dest", dest,
                            os.path.join(root, "MEDIUM", "SETUP.LST")],
                           env=dict(os.environ, WINEPREFIX=session.prefix),
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        if p.returncode not in (0, 1):
            shutil.rmtree(base, ignore_errors=True)
            return ["lstcheck exit %d: %s" % (p.returncode, p.stderr.decode(errors="replace"))]
        report = json.loads(p.stdout.decode("latin-1"))
        result = session.run()
        against = subprocess.run([lstcheck, "--against-log", os.path.join(root, "RUNLOG.JSONL"),
                                  "--system-dir", session.sysdir, "--dest", dest,
                                  os.path.join(root, "MEDIUM", "SETUP.LST")],
                                 env=dict(os.environ, WINEPREFIX=session.prefix),
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        if against.returncode != 0 or against.stdout:
            problems.append("--against-log exit %d: %s%s" % (
                against.returncode, against.stdout.decode("latin-1"),
                against.stderr.decode("latin-1")))
    if result.exit_code == "timeout":
        problems.append("the tool did not end")
    left = files_left(root)
    left.pop("RUNLOG.JSONL", None)  # the run log, beside the medium
    want = expected_files(report["plan"], medium, members_of, tools)
    for path, size in sorted(want.items()):
        if path not in left:
            problems.append("planned %s (%s bytes), the run left nothing there" % (path, size))
        elif size is not None and left[path] != size:
            problems.append("planned %s with %d bytes, the run left %d" % (path, size, left[path]))
    # A damaged source leaves no partial file: installs are whole.
    for path in sorted(set(left) - set(want)):
        problems.append("the run left %s (%d bytes), which is not in the plan" % (path, left[path]))
    boxes = [b.text for b in result.boxes] + ["prompt for " + q.path for q in result.prompts]
    if p.returncode == 0 and boxes:
        problems.append("lstcheck called it clean, and the run showed %s" % boxes)
    if problems:
        problems.append("findings: %s" % [(f["code"], f["line"], f["message"])
                                          for f in report["findings"]])
        problems.append("list: %r" % medium["SETUP.LST"])
    shutil.rmtree(base, ignore_errors=True)
    return problems


def native_build(build_dir, who):
    """(the native backend, its fixture tools), or (None, None) with the
    reason printed when the build has no tool."""
    build_dir = os.path.abspath(build_dir)
    backend = NativeBackend(build_dir)
    why_not = backend.available()
    if why_not:
        print("%s: cannot run: %s" % (who, why_not))
        return None, None
    return backend, Tools("native", build_dir, [], None)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--cases", type=int, default=200)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--seed", type=int, default=16)
    ap.add_argument("-v", action="store_true")
    args = ap.parse_args()
    backend, tools = native_build(args.build_dir, "differential")
    if backend is None:
        return 1
    work = tempfile.mkdtemp(prefix="lstcheck-differential-")
    failed = 0
    try:
        for index in range(args.first, args.first + args.cases):
            problems = check_case(args.seed, index, backend, tools, work)
            if problems:
                failed += 1
                print("FAIL case %d (--seed %d --first %d --cases 1)" % (index, args.seed, index))
                for line in problems:
                    print("      " + line)
            elif args.v:
                print("PASS case %d" % index)
    finally:
        tools.close()
        shutil.rmtree(work, ignore_errors=True)
    print("differential (seed %d): %d cases, %d agree, %d disagree"
          % (args.seed, args.cases, args.cases - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
