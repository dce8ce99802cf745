r"""The run log (LSTINST_LOG): one table of small media, each run on both
builds and compared with the records it must write, in order. Both builds
write the same records; Wine's own doings (a box answered at once without a
display, no Retry/Cancel prompt) are applied to the expected records by the
harness (model.records_for)."""
import os

from harness.fixtures import Cut, Extractor, Folder, Pe, Szdd
from harness.model import (BAD_FORMAT, BAD_SOURCE, LIST_FAILED, Box, Expect, Scenario,
                           SizeOf, box_record, prompt_record, record)

TAIL = r"/LSETUP.LST /DM:\APP"
A = "file a\r\n"
B = "file b, packed\r\n" * 20
MFCX = Pe("1.2.0.0")
MFC_3_0, MFC_3_1 = Pe("3.0.0.0"), Pe("3.1.0.0")
CLEAN_LIST = "[Files]\nA.TXT 1 A.TXT\nB.TX_=1 B.TXT\n[MFCDLL]\nMFCX.DL_=1 MFCX.DLL\n"
CLEAN_MEDIUM = {"SETUP.LST": CLEAN_LIST, "A.TXT": A, "B.TX_": Szdd(B), "MFCX.DL_": Szdd(MFCX)}
CLEAN_DEST = {"A.TXT": A, "B.TXT": B, "MFCX.DLL": MFCX}

_VERSION_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "..", "VERSION")
VERSION = open(_VERSION_FILE).read().strip() if os.path.exists(_VERSION_FILE) else "1.0.0"

RUN = record("run", version=VERSION, command_line=TAIL, list="SETUP.LST", dest_dir="M:\\APP",
             source_dir="M:\\MEDIUM", system_dir="C:\\windows\\system32")
END = record("end")


def runtime(dll, installed=None, new=None, decision=None, result="skipped"):
    return record("runtime", dll=dll, installed=installed, new=new, decision=decision,
                  result=result)


def sweep(dll, installed, new, decision, result="ok"):
    return record("sweep", dll=dll, installed=installed, new=new, decision=decision,
                  result=result)


def entry(pass_, line, source, target, kind, size, result="ok"):
    return record("entry", **{"pass": pass_, "line": line, "source": source, "target": target,
                              "kind": kind, "size": size, "result": result})


NO_RUNTIME = [runtime("MFC30.DLL"), runtime("MSVCRT20.DLL")]
CLEAN_PASSES = [
    entry("mfcdll", 5, "MFCX.DL_", "MFCX.DLL", "szdd", SizeOf(MFCX)),
    sweep("MFCX.DLL", None, "1.2", "new"),
    entry("files", 2, "A.TXT", "A.TXT", "plain", SizeOf(A)),
    entry("files", 3, "B.TX_", "B.TXT", "szdd", SizeOf(B)),
]
NOT_UPDATED = Box("Error", "MFCX.DLL in the system directory could not be updated. It is in use, "
                  "or the folder cannot be written. Close all programs and run setup again.",
                  0x30)
REFUSED = Box("Extractor", "M:\\MEDIUM\\DATA.LSZ is not an LSZ archive. Nothing was extracted.",
              0x10)


def logged(name, about, medium, records, boxes=(), dest=None, system=None, absent=(), **more):
    return Scenario(name, about, tail=TAIL, medium=dict(medium), system=more.pop("before", {}),
                    expect=Expect(boxes=list(boxes), dest=dest, system=system or {},
                                  absent=list(absent), records=records), **more)


SCENARIOS = [
    logged("log_clean_run", "every entry installed, the sweep copies the new MFCX.DLL",
           CLEAN_MEDIUM, [RUN] + NO_RUNTIME + CLEAN_PASSES + [END], dest=CLEAN_DEST,
           system={"MFCX.DLL": MFCX}),
    logged("log_missing_source", "a missing source: the prompt (natively), the box, the pass stops",
           {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nGONE.TXT 1 GONE.TXT\nB.TX_=1 B.TXT\n",
            "A.TXT": A, "B.TX_": Szdd(B)},
           [RUN] + NO_RUNTIME + [
               entry("files", 2, "A.TXT", "A.TXT", "plain", SizeOf(A)),
               prompt_record("M:\\MEDIUM\\GONE.TXT", "cancel"),
               box_record(BAD_SOURCE),
               entry("files", 3, "GONE.TXT", "GONE.TXT", None, None, "failed"),
               box_record(LIST_FAILED), END],
           boxes=[BAD_SOURCE, LIST_FAILED], dest={"A.TXT": A}, answers="c"),
    logged("log_damaged_source", "a compressed source cut short: the format box",
           {"SETUP.LST": "[Files]\r\nDATA.BI_ 1 DATA.BIN\r\n", "DATA.BI_": Cut(Szdd(B), 40)},
           [RUN] + NO_RUNTIME + [
               box_record(BAD_FORMAT),
               entry("files", 2, "DATA.BI_", "DATA.BIN", "szdd", None, "failed"),
               box_record(LIST_FAILED), END],
           boxes=[BAD_FORMAT, LIST_FAILED]),
    logged("log_refused_archive", "the extractor refuses an archive with a box of its own, "
           "which is not the tool's and is not logged",
           {"SETUP.LST": "[Files]\nDATA.LSZ=1\n", "DATA.LSZ": "not an archive\r\n",
            "ZADIVEVU.DLL": Extractor()},
           [RUN] + NO_RUNTIME + [
               entry("files", 2, "DATA.LSZ", "", "lsz", None, "failed"),
               box_record(LIST_FAILED), END],
           boxes=[REFUSED, LIST_FAILED], dest={"ZADIVEVU.DLL": Extractor()}),
    logged("log_runtime_kept", "an installed MFC30.DLL 3.1 stays against the medium's 3.0",
           {"SETUP.LST": "[Files]\n", "MFC30.DL_": Szdd(MFC_3_0)},
           [RUN, runtime("MFC30.DLL", "3.1", "3.0", "keep", "ok"), runtime("MSVCRT20.DLL"), END],
           before={"MFC30.DLL": MFC_3_1}, system={"MFC30.DLL": MFC_3_1}),
    logged("log_runtime_replaced", "an installed MFC30.DLL 3.0 gives way to the medium's 3.1",
           {"SETUP.LST": "[Files]\n", "MFC30.DL_": Szdd(MFC_3_1)},
           [RUN, runtime("MFC30.DLL", "3.0", "3.1", "replace", "ok"), runtime("MSVCRT20.DLL"),
            END],
           before={"MFC30.DLL": MFC_3_0}, system={"MFC30.DLL": MFC_3_1}),
    logged("log_sweep_copy_failed",
           "a folder named MFCX.DLL in the system directory: the sweep's copy fails, and the "
           "box that says so follows its record",
           {"SETUP.LST": "[MFCDLL]\nMFCX.DL_=1 MFCX.DLL\n", "MFCX.DL_": Szdd(MFCX)},
           [RUN] + NO_RUNTIME + [
               entry("mfcdll", 2, "MFCX.DL_", "MFCX.DLL", "szdd", SizeOf(MFCX)),
               sweep("MFCX.DLL", None, "1.2", "replace", "failed"), box_record(NOT_UPDATED), END],
           boxes=[NOT_UPDATED], dest={"MFCX.DLL": MFCX}, before={"MFCX.DLL": Folder()},
           system={"MFCX.DLL": Folder()}),
    logged("log_cannot_be_opened", "a log in a folder that does not exist: no log, the same run",
           CLEAN_MEDIUM, [], dest=CLEAN_DEST, system={"MFCX.DLL": MFCX},
           run_log="M:\\NOFOLDER\\RUN.JSONL", absent=["NOFOLDER"]),
]
