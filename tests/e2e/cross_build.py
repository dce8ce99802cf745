#!/usr/bin/env python3
"""The two builds on the same random media: each medium, made from a seed,
runs once natively and once as the Windows build under Wine, and what the two
left must agree: every file below the drive M: folder outside the medium
(names and bytes), the system directory's MFC*.DLL and the files the case
put there, the boxes in order, and the exit code. Wine shows no prompt, so
prompts are not compared.

  cross_build.py --native-dir build/native --win32-dir build/win32
                 [--cases N] [--first I] [--seed S] [--jobs J] [-v]

Each job runs its Wine cases in a prefix of its own, LSTINST_TEST_WINEPREFIX
with "-<job>" added when it is set (CTest), else below the win32 build's
wine-prefixes/. Exit status 1 when a case disagrees; each disagreement names
its case, which --first I --cases 1 repeats alone, with the medium's list
file; 77 when a build is missing."""
import argparse
import multiprocessing
import os
import random
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness.fixtures import Cut, Extractor, Lsz, Patch, Pe, ReadOnly, Szdd, Tools  # noqa: E402
from harness.model import Expect, Scenario  # noqa: E402
from harness.native import NativeBackend  # noqa: E402
from harness.runner import make_writable, snapshot, write_files  # noqa: E402
from harness.wine import WineBackend  # noqa: E402

TEXTS = [b"", b"one line\r\n", b"readme " * 40 + b"\r\n",
         bytes((i * 7919 + i // 3) % 251 for i in range(3000)),
         b"\x00" * 5000, b"ab" * 2100 + b"\r\n", bytes(range(256)) * 20,
         bytes((i * i * 31 + (i >> 5)) & 255 for i in range(70000))]
MEMBERS = [{"INTRO.TXT": "intro\r\n"}, {"A.TXT": "a\r\n", "B.DAT": TEXTS[2]}]
VERSIONS = [None, "1.0.0.0", "3.0.0.1", "3.1.0.0", "4.0.0.0"]

# Hostile targets. Left out, as the builds differ there by Wine's doing
# (README.md, "Where the builds differ"): a leading "/" (a Linux path to
# Wine), a colon, COM/LPT with a superscript digit, COM0/LPT0, and AUX/COM1
# (Wine's depend on the host's serial port).
HOSTILE = ["A|B.TXT", "*.TXT", "C:\\ABS.TXT", "\\ROOT.TXT", "..\\ESC.TXT",
           "X\\..\\..\\UP.TXT", "SUB\\IN.TXT", "NOSUB\\IN.TXT", "A\tB", "Q?.TXT", "NUL",
           "nul.txt", "CON", "CON.LOG", "LPT1", "PRN", "CONOUT$", "T.TXT.", "T.TXT ",
           "SUB\\..\\BACK.TXT", "", "COM5.DAT", "LPT2.TXT", "a.txt", "Mixed.Txt", "SUB\\",
           "SUB", "..", ".", "X<Y.TXT", "X>Y", 'Q"T', "\xe9T\xc9.TXT", "ZADIVEVU.DLL",
           "SETUP.LST", "..\\MEDIUM\\SRC0.TXT", "SUB\\\\D.TXT", "SUB/S.TXT"]


def long_name(rng, n):
    stem = "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") for _ in range(n))
    return stem + ".TXT"


def on_disk(name):
    """The medium's file that the source name `name` reaches, "/" between
    folders: "." and ".." parts taken out, trailing dots dropped."""
    parts = []
    for part in name.split("\\"):
        if part == "..":
            parts = parts[:-1]
        elif part not in (".", ""):
            parts.append(part.rstrip("."))
    return "/".join(parts)


def make_source(rng, name, medium, content=None, bad=0.3):
    """Puts a source called `name` on the medium (or not)."""
    name = on_disk(name)
    if name.startswith("MEDIUM/"):
        name = name[len("MEDIUM/"):]
    kind = (rng.choice(["damaged", "missing", "lower", "swapped"]) if rng.random() < bad
            else rng.choice(["plain", "szdd"]))
    text = content if content is not None else rng.choice(TEXTS)
    if kind == "plain":
        medium[name] = text
    elif kind == "szdd":
        medium[name] = Szdd(text)
    elif kind == "damaged":
        medium[name] = rng.choice([Cut(Szdd(TEXTS[3]), rng.choice([5, 11, 13, 400])),
                                   Patch(Szdd(TEXTS[2]), 8, ord("B")),
                                   Patch(Szdd(TEXTS[2]), 0, ord("X")),
                                   Cut(Szdd(text), 14)])
    elif kind == "lower":
        medium[name.lower()] = text
    elif kind == "swapped":  # Windows-1252 letters in the other case too
        medium[name.swapcase()] = text


def entry_line(rng, source, target):
    form = rng.choice(["%s=1 %s", "%s 1 %s", "\t%s=1 %s", "%s = %s", "=%s\t1 %s",
                       "%s  1   %s", "%s =1 %s", "%s=1 %s MORE", "%s=1\t%s"])
    return (form % (source, target)).rstrip(" ") if target else source + "=1"


def make_case(seed, index):
    """A Scenario (its expectation unused) for case `index` of `seed`."""
    rng = random.Random("cross:%d:%d" % (seed, index))
    medium, system = {}, {}
    # Most media fail at their first bad entry, which hides what follows: a
    # share of them has few or none.
    bad = rng.choice([0.0, 0.03, 0.1, 0.3])
    if rng.random() < 0.6:
        medium["ZADIVEVU.DLL"] = Extractor()
    if rng.random() < 0.15:
        medium["MFC30.DL_"] = rng.choice([Szdd(Pe(rng.choice(VERSIONS))), Pe("3.0.0.0")])
    if rng.random() < 0.2:
        system["MFC30.DLL"] = Pe(rng.choice(VERSIONS))
    sections = {"files": [], "mfcdll": []}
    for i in range(rng.randint(1, 6)):
        section = "mfcdll" if rng.random() < 0.3 else "files"
        r = rng.random()
        if r < 0.12:
            source = "ARC%d.%s" % (i, rng.choice(["LSZ", "lsz", "LSZ.OLD"]))
            members = rng.choice(MEMBERS)
            kind = rng.choice(["missing", "damaged"]) if rng.random() < bad else "lsz"
            if kind == "lsz":
                medium[source] = Lsz(members)
            elif kind == "damaged":
                medium[source] = Cut(Lsz(members), rng.choice([6, 30, 80]))
            sections[section].append(entry_line(rng, source, ""))
            continue
        if r < 0.35:
            n = rng.randint(0, 3)
            source = "MFCX%d.DL_" % n
            dll = Pe(rng.choice(VERSIONS))
            if rng.random() < bad:
                # Cut inside the version block: before the fixed record's end
                # (692) the builds differ by Wine's doing (README.md, "Where
                # the builds differ"), so only after it.
                dll = Cut(dll, rng.choice([700, 800, 918, 1000]))
            make_source(rng, source, medium, dll, bad)
            target = "MFCX%d.DLL" % n
            if rng.random() < 0.5:
                system[target] = Pe(rng.choice(VERSIONS))
        else:
            source = "SRC%d.%s" % (i, rng.choice(["TXT", "DL_", "BIN"]))
            r = rng.random()
            if r < 0.1:
                source = long_name(rng, rng.choice([60, 120, 200, 240, 250]))
            elif r < 0.2:
                source = rng.choice(["SRC\xe9%d.TXT", "SUBD\\S%d.TXT", "..\\MEDIUM\\Q%d.TXT",
                                     "S%d", "S%d.", ".\\D%d.TXT", "SRC%d.TXT.", "X%d.T_T"]) % i
            make_source(rng, source, medium, bad=bad)
            r = rng.random()
            if r < bad:
                target = rng.choice(HOSTILE)
            elif r < 0.45:
                target = long_name(rng, rng.choice([100, 200, 240, 245, 246, 247, 250]))
            else:
                target = "T%d.TXT" % rng.randint(0, 4)
        line = entry_line(rng, source, target)
        if rng.random() < bad / 5:
            line = rng.choice(["   ", "\t", "=", "[Other]", "[Files] ", " [MFCDLL]"])
        sections[section].append(line)

    def header(name):
        forms = [name, name, name, name.lower(), name.upper()]
        return rng.choice(forms)

    lines = []
    if rng.random() < 0.1:
        lines.append("OUTSIDE.TXT=1 OUT.TXT")
        medium.setdefault("OUTSIDE.TXT", b"outside\r\n")
    if rng.random() < 0.8:
        lines += [header("[Params]"), "Title=Case %d" % index]
    body_files = [header("[Files]")] + sections["files"]
    if rng.random() < 0.15:
        body_files.insert(rng.randint(1, len(body_files)), header("[Params]"))
    body_mfc = [header("[MFCDLL]")] + sections["mfcdll"]
    if rng.random() < 0.1:
        body_mfc += [header("[Files]"), entry_line(rng, "SRC0.TXT", "LATE.TXT")]
    lines += body_mfc + body_files if rng.random() < 0.15 else body_files + body_mfc
    if rng.random() < 0.1:
        lines.insert(rng.randint(0, len(lines)), "")
    eol = rng.choice(["\r\n", "\r\n", "\n"])
    text = eol.join(lines)
    # The last line without its line feed, or a Ctrl-Z before a last entry.
    ending = rng.random()
    endings = [(0.1, ""), (0.15, eol + "\x1aAFTER.TXT=1 AFTER.TXT" + eol), (1.0, eol)]
    text += next(end for limit, end in endings if ending < limit)
    if rng.random() < 0.1:  # odd bytes inside a line
        at = rng.randint(0, len(text))
        text = text[:at] + rng.choice(["\x00", "\r", "\x1a", "\xa0", "\xad"]) + text[at:]
    medium["SETUP.LST"] = text.encode("latin-1")
    if rng.random() < 0.1:  # a source that is a folder
        medium[rng.choice(["SRC1.TXT", "SRC2.BIN", "MFCX0.DL_"])] = {}
    dest = {} if rng.random() < 0.85 else None
    if dest is not None:
        # What an earlier install left: names in other letter cases, a folder
        # in a target's place, MFC*.DLL the sweep offers too.
        for name, content in [("SUB", {}), ("T0.TXT", b"old\r\n"), ("t1.txt", b"old one\r\n"),
                              ("Mixed.TXT", b"m\r\n"), ("\xe9t\xe9.txt", b"latin\r\n"),
                              ("T2.TXT", {}), ("mfcx1.dll", Pe("9.0.0.0")),
                              ("MFC.DLL", Pe("2.0.0.0")), ("MFCX2.DLL", Pe(None)),
                              ("MFC_OLD.DLL", b"not a library"), ("SUB/IN.TXT", b"in\r\n"),
                              ("MFC1.2.DLL", Pe("5.0.0.0")), ("MFCDLL", Pe("5.0.0.0")),
                              ("MFC.DLL.DLL", Pe("5.0.0.0")), ("mfc\xe9.DLL", Pe("5.0.0.0")),
                              ("MFCZ.dll", Pe("5.0.0.0")), ("MFCW.DLL", {})]:
            if rng.random() < 0.12:
                dest[name] = content
    tail = rng.choice([r"/LM:\MEDIUM\SETUP.LST /DM:\APP", r"/LSETUP.LST /DM:\APP",
                       r"/dm:\app /lsetup.lst", r"/LM:\MEDIUM\SETUP.LST /DM:\APP" + "\\",
                       r"/LSETUP.LST /D..\APP", r"/L.\SETUP.LST /DM:APP",
                       r"/L..\MEDIUM\SETUP.LST /DM:\APP\.", r"/LSETUP.LST /DM:\\APP",
                       r"/LM:\MEDIUM\\SETUP.LST /D\APP", r"/LSETUP.LST /DM:\APP\SUB\.."])
    if rng.random() < 0.3:  # a medium on a CD: every file read-only
        medium = {k: v if isinstance(v, dict) else ReadOnly(v) for k, v in medium.items()}
    if dest is not None and rng.random() < 0.15:  # a long destination
        folder = long_name(rng, rng.choice([95, 100, 104, 105, 106, 107, 110, 120, 200]))[:-4]
        dest[folder] = {}
        tail = tail.split(" /D")[0] + " /DM:\\APP\\" + folder
    return Scenario("cross %d:%d" % (seed, index), "", tail, Expect(), medium=medium,
                    dest=dest, system=system)


def outcome(scenario, backend, tools):
    """What one build left: {"files": {path: bytes}, "system": {...}, "boxes",
    "exit"}, or None when a fixture cannot be made."""
    base = tempfile.mkdtemp(prefix="lstinst-cross-")
    root = os.path.join(base, "drive-m")
    try:
        medium = os.path.join(root, scenario.medium_dir)
        write_files(medium, scenario.medium, tools)
        if scenario.dest is not None:
            write_files(os.path.join(root, scenario.dest_dir), scenario.dest, tools)
        shutil.copy2(backend.exe_path, os.path.join(medium, backend.exe_name))
        with backend.session(scenario, base, root, tools) as session:
            result = session.run()
            system = {}
            for n in os.listdir(session.sysdir):
                low = n.lower()
                if ((low.startswith("mfc") and low.endswith(".dll"))
                        or low in {k.lower() for k in scenario.system}
                        or (low.startswith("lst") and low.endswith(".tmp"))):
                    p = os.path.join(session.sysdir, n)
                    system[n] = open(p, "rb").read() if os.path.isfile(p) else "folder"
                    if not os.stat(p).st_mode & 0o222:
                        system[n + " (read-only)"] = True
        files = {k: v for k, v in snapshot(root).items()
                 if k.split("/")[0] != scenario.medium_dir}
        for k in list(files):  # the read-only attribute too
            if not os.stat(os.path.join(root, k)).st_mode & 0o222:
                files[k + " (read-only)"] = True
        if "ZADIVEVU.DLL" in scenario.medium:  # each build's own library
            mine = tools.extractor()
            files = {k: "(the extractor)" if v == mine else v for k, v in files.items()}
        after = snapshot(medium)
        files.update({"(medium) " + k: v for k, v in after.items()
                      if k.upper() not in {n.upper() for n in scenario.medium}
                      and k != backend.exe_name})
        return {"files": files, "system": system,
                "boxes": [(b.caption, b.text, b.style) for b in result.boxes],
                "exit": result.exit_code}
    finally:
        make_writable(base)
        shutil.rmtree(base, ignore_errors=True)


def show(v):
    if isinstance(v, bytes):
        return repr(v[:40]) + ("... (%d bytes)" % len(v) if len(v) > 40 else "")
    return repr(v)


def compare(native, wine):
    problems = []
    if native["exit"] != wine["exit"]:
        problems.append("exit: native %r, wine %r" % (native["exit"], wine["exit"]))
    if native["boxes"] != wine["boxes"]:
        problems.append("boxes:\n        native %s\n        wine   %s" % (native["boxes"],
                                                                         wine["boxes"]))
    for what in ("files", "system"):
        n, w = native[what], wine[what]
        for k in sorted(set(n) | set(w)):
            if n.get(k) != w.get(k):
                problems.append("%s %r: native %s, wine %s" % (
                    what, k, show(n[k]) if k in n else "absent", show(w[k]) if k in w else "absent"))
    return problems


_worker = {}


def start_worker(native_dir, win32_dir, prefixes):
    slot = prefixes.get()
    os.environ["LSTINST_E2E_WINEPREFIX"] = slot
    wine = WineBackend(win32_dir)
    why = wine.available()
    if why:
        raise SystemExit("cross_build: cannot run Wine: %s" % why)
    _worker.update(
        native=NativeBackend(native_dir), wine=wine,
        native_tools=Tools("native", native_dir, [], None),
        wine_tools=Tools("wine", win32_dir, [os.path.join(native_dir, "bin")], wine.run_exe))


def run_case(job):
    seed, index = job
    s = make_case(seed, index)
    n = outcome(s, _worker["native"], _worker["native_tools"])
    w = outcome(s, _worker["wine"], _worker["wine_tools"])
    return index, compare(n, w), s.medium["SETUP.LST"], s.tail


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--native-dir", required=True)
    ap.add_argument("--win32-dir", required=True)
    ap.add_argument("--cases", type=int, default=30)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("-v", action="store_true")
    args = ap.parse_args()
    native_dir, win32_dir = os.path.abspath(args.native_dir), os.path.abspath(args.win32_dir)
    for backend in (NativeBackend(native_dir), WineBackend(win32_dir)):
        if backend.exe_path and not os.path.isfile(backend.exe_path):
            print("skipped: %s is not built" % backend.exe_path)
            return 77
    # A prefix per job: beside CTest's own for this test, else below the
    # build's wine-prefixes/.
    given = os.environ.get("LSTINST_TEST_WINEPREFIX")
    base = given or os.path.join(win32_dir, "wine-prefixes", "cross-build")
    os.makedirs(os.path.dirname(base), exist_ok=True)
    manager = multiprocessing.Manager()
    prefixes = manager.Queue()
    for k in range(args.jobs):
        prefixes.put("%s-%d" % (base, k + 1))
    jobs = [(args.seed, i) for i in range(args.first, args.first + args.cases)]
    failed = 0
    with multiprocessing.Pool(args.jobs, start_worker, (native_dir, win32_dir, prefixes)) as pool:
        for index, problems, lst, tail in pool.imap_unordered(run_case, jobs):
            if problems:
                failed += 1
                print("DIFF case %d (--seed %d --first %d --cases 1)" % (index, args.seed, index))
                print("      tail: %r" % tail)
                print("      list: %r" % lst)
                for line in problems:
                    print("      " + line)
            elif args.v:
                print("SAME case %d" % index)
            sys.stdout.flush()
    print("cross_build (seed %d): %d cases, %d agree, %d differ"
          % (args.seed, args.cases, args.cases - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
