r"""The plan against the run: lstcheck on a medium, then the tool itself on
that medium, and every plan entry must match what the run left behind: each
file installed with the plan's size, nothing installed past the entry where
a pass stops, and the system directory changed exactly where the plan
says "replace" or "new"."""
import os
import shutil
import tempfile
from dataclasses import dataclass, field
from typing import Dict, List

from harness.fixtures import Extractor, Lsz, Pe, Szdd, materialise
from harness.model import Expect, Scenario
from harness.runner import find_nocase, write_files

import against_log
from cases import CLEAN_LIST, CLEAN_MEDIUM

TAIL = r"/LM:\MEDIUM\SETUP.LST /DM:\APP"


@dataclass
class Agreement:
    name: str
    medium: Dict[str, object]
    system: Dict[str, object]
    not_installed: List[str] = field(default_factory=list)  # targets the run must not write


SCENARIOS = [
    Agreement("clean_medium", dict(CLEAN_MEDIUM, **{"SETUP.LST": CLEAN_LIST}),
              {"MFC30.DLL": Pe("3.0.0.0"), "MSVCRT20.DLL": Pe("2.11.0.0"),
               "MFCX.DLL": Pe("1.3.0.0")}),
    Agreement("unversioned_installed_and_new_dll", {
        "SETUP.LST": "[MFCDLL]\nMFCA.DL_=1 MFCA.DLL\nMFCB.DLL 1 MFCB.DLL\n",
        "MFC30.DL_": Szdd(Pe("3.1.0.0")), "MFCA.DL_": Szdd(Pe("2.0.0.0")),
        "MFCB.DLL": Pe("1.0.0.0")},
        {"MFC30.DLL": Pe(None), "MFCB.DLL": Pe("1.0.0.5")}),
    Agreement("passes_stop_at_a_failure", {
        "SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nGONE.TXT 1 GONE.TXT\nB.TXT 1 B.TXT\n"
                     "[MFCDLL]\nMFCA.DL_=1 MFCA.DLL\nHELP.LSZ=1\nMFCB.DLL 1 MFCB.DLL\n",
        "A.TXT": "a\r\n", "B.TXT": "b\r\n", "MFCA.DL_": Szdd(Pe("2.0.0.0")),
        "MFCB.DLL": Pe("1.0.0.0"), "HELP.LSZ": Lsz({"H.TXT": "h\r\n"})},
        {}, not_installed=["B.TXT", "MFCB.DLL", "H.TXT"]),
    Agreement("sweep_meets_refreshed_and_last_copy", {
        "SETUP.LST": "[MFCDLL]\nMFC30B.DL_=1 MFC30.DLL\nMFCA.DL_=1 MFCA.DLL\nMFCB.DL_=1 MFCA.DLL\n",
        "MFC30.DL_": Szdd(Pe("3.1.0.0")), "MFC30B.DL_": Szdd(Pe("3.1.0.9")),
        "MFCA.DL_": Szdd(Pe("2.0.0.0")), "MFCB.DL_": Szdd(Pe("1.0.0.0"))},
        {"MFC30.DLL": Pe("3.0.0.0"), "MFCA.DLL": Pe("1.5.0.0")}),
    Agreement("archive_extracted", {
        "SETUP.LST": "[Files]\nHELP.LSZ=1\nA.TXT 1 A.TXT\n", "A.TXT": "a\r\n",
        "HELP.LSZ": Lsz({"H.TXT": "h\r\n"}), "ZADIVEVU.DLL": Extractor()}, {}),
]


def new_bytes(content, tools):
    """What the tool writes from a medium file: a packed file expanded."""
    return materialise(content.content if isinstance(content, Szdd) else content, tools)


def run_check(agreement, runner, session, root, args=("--json",)):
    args = list(args)
    if runner.build == "native":
        # Natively the prefix's system directory, named as a host folder.
        args += ["--system-dir", ("path", session.sysdir)]
        listed = ("path", os.path.join(root, "MEDIUM", "SETUP.LST"))
        return runner.run(args + [listed], prefix=session.prefix)
    # Under Wine the tool's own system directory, as the run will see it.
    return runner.run(args + [r"M:\MEDIUM\SETUP.LST"])


def check(agreement, runner, backend, tools):
    import json
    # The run keeps its log (records=[]: asked for, not compared here).
    scenario = Scenario(agreement.name, "", TAIL, Expect(records=[]), medium=agreement.medium,
                        system=agreement.system, run_log=against_log.RUN_LOG)
    base = tempfile.mkdtemp(prefix="lstcheck-agreement-")
    root = os.path.join(base, "drive-m")
    problems = []
    try:
        medium = os.path.join(root, "MEDIUM")
        write_files(medium, agreement.medium, tools)
        os.makedirs(os.path.join(root, "APP"))
        shutil.copy2(backend.exe_path, os.path.join(medium, backend.exe_name))
        with backend.session(scenario, base, root, tools) as session:
            sysdir = session.sysdir
            before = {}
            for name in os.listdir(sysdir):
                if not os.path.isfile(os.path.join(sysdir, name)):
                    continue
                with open(os.path.join(sysdir, name), "rb") as f:
                    before[name.upper()] = f.read()
            code, out, err = run_check(agreement, runner, session, root)
            plan = json.loads(out)["plan"]
            session.run()
            problems += compare(agreement, plan, root, sysdir, before, tools)
            problems += against_log.check_run(
                lambda args: run_check(agreement, runner, session, root, args), root,
                mutate=agreement.name == "clean_medium")
            if problems:
                problems.append("lstcheck said: " + out)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    return problems


def compare(agreement, plan, root, sysdir, before, tools):
    """The plan's entries played in order over the system directory as it
    was, against what the run left there and in the destination."""
    problems = []
    dest = os.path.join(root, "APP")
    expected = dict(before)
    for p in plan:
        if p["pass"] != "runtime" and p["kind"] != "lsz":
            path = find_nocase(dest, p["target"])
            if path is None or os.path.getsize(path) != p["size"]:
                problems.append("%s (line %d): planned %d bytes, the run wrote %s" % (
                    p["target"], p["line"], p["size"],
                    "nothing" if path is None else os.path.getsize(path)))
        if p["system"] is not None and p["system"]["decision"] != "keep":
            expected[p["target"].upper()] = new_bytes(agreement.medium[p["source"]], tools)
    for name, want in sorted(expected.items()):
        if not name.startswith("MFC") and name != "MSVCRT20.DLL":
            continue  # the run reaches no other file there
        path = find_nocase(sysdir, name)
        got = open(path, "rb").read() if path else None
        if got != want:
            problems.append("%s: the system directory does not hold what the plan says" % name)
    for name in os.listdir(sysdir):
        upper = name.upper()
        if (upper.startswith("MFC") or upper == "MSVCRT20.DLL") and upper not in expected:
            problems.append("%s: in the system directory, but not in the plan" % name)
    for name in agreement.not_installed:
        if find_nocase(dest, name) is not None:
            problems.append("%s: installed, but past the entry where the plan stops" % name)
    return problems
