r"""Folders on the medium where the tool expects a file: a list entry's
source, a run-time DLL's packed copy, the extractor library. A folder cannot
be opened for reading: the entry fails with the source box and ends its pass,
the run-time DLL is passed over as if it were missing, the extractor is not
copied and so not loaded. And a medium with an APP\ZADIVEVU.DLL of its own
(a library or a folder) beside the program, when the destination is the
relative APP: the copy in the destination is the library loaded. The
medium, folders and their files included, comes out unchanged."""
from harness.fixtures import Extractor, Folder, Lsz, Pe, Szdd
from harness.model import (ABSENT, BAD_SOURCE, LIST_FAILED, MFC_FAILED, NO_EXTRACTOR_FILES,
                           NO_EXTRACTOR_MFC, Box, Expect, Scenario, box_record, record)
from scenarios.run_log import END, NO_RUNTIME, VERSION, entry, runtime

TAIL = r"/LSETUP.LST /DM:\APP"
A, C = "file a\r\n", "file c\r\n"
INNER = "inner member\r\n" * 20
MFCX, MFC_OLD = Pe("1.2.0.0"), Pe("1.1.0.0")
MFC_3_0, MFC_3_1 = Pe("3.0.0.0"), Pe("3.1.0.0")
CRT_2_0, CRT_2_1 = Pe("2.0.0.0"), Pe("2.1.0.0")
# A folder with a file in it, so that the medium's check covers its contents.
SUB = {"INSIDE.TXT": "inside the folder\r\n"}

RUN = record("run", version=VERSION, command_line=TAIL, list="SETUP.LST", dest_dir="M:\\APP",
             source_dir="M:\\MEDIUM", system_dir="C:\\windows\\system32")


def run(name, about, medium, boxes=(), dest=None, system=None, before=None, records=None,
        **more):
    expect = Expect(boxes=list(boxes), dest=dest, system=system or {},
                    prompts=more.pop("prompts", None), absent=more.pop("absent", []),
                    records=records)
    return Scenario(name, about, tail=more.pop("tail", TAIL), medium=medium,
                    dest=more.pop("dest_before", {}), system=before or {}, expect=expect, **more)


# A list entry whose source is a folder: the source box, and the pass ends
# there, the entries above it installed, those below not.
ENTRIES = [
    run("files_source_is_folder",
        "a [Files] source that is a folder: the source box, the pass ends at it",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nSUB 1 SUB.TXT\nC.TXT 1 C.TXT\n",
         "A.TXT": A, "SUB": SUB, "C.TXT": C},
        boxes=[BAD_SOURCE, LIST_FAILED], dest={"A.TXT": A}, prompts=[],
        records=[RUN] + NO_RUNTIME + [
            entry("files", 2, "A.TXT", "A.TXT", "plain", len(A)), box_record(BAD_SOURCE),
            entry("files", 3, "SUB", "SUB.TXT", None, None, "failed"),
            box_record(LIST_FAILED), END]),
    run("files_source_is_empty_folder_packed_name",
        "a [Files] source SUB.TX_ that is an empty folder: the source box, nothing written",
        {"SETUP.LST": "[Files]\nSUB.TX_ 1 SUB.TXT\nA.TXT 1 A.TXT\n", "A.TXT": A,
         "SUB.TX_": Folder()},
        boxes=[BAD_SOURCE, LIST_FAILED], dest={}),
    run("files_archive_is_folder",
        "an .LSZ entry whose archive is a folder: the extractor's refusal, the pass ends at it",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nDATA.LSZ=1\nC.TXT 1 C.TXT\n", "A.TXT": A,
         "C.TXT": C, "DATA.LSZ": SUB, "ZADIVEVU.DLL": Extractor()},
        boxes=[Box("Extractor", "Cannot open the archive M:\\MEDIUM\\DATA.LSZ.", 0x10), LIST_FAILED],
        dest={"A.TXT": A, "ZADIVEVU.DLL": Extractor()}),
    run("mfcdll_source_is_folder",
        "an [MFCDLL] source that is a folder: the source box, no sweep, then the Files pass",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n[MFCDLL]\nMFCX.DL_ 1 MFCX.DLL\n",
         "A.TXT": A, "MFCX.DL_": SUB},
        boxes=[BAD_SOURCE, MFC_FAILED], dest={"A.TXT": A, "MFCOLD.DLL": MFC_OLD},
        system={"MFCX.DLL": ABSENT, "MFCOLD.DLL": ABSENT}, dest_before={"MFCOLD.DLL": MFC_OLD}),
]

# A packed run-time DLL that is a folder is passed over as a missing one:
# no box, nothing expanded, copied or deleted; the other DLL and the
# extractor are still handled.
RUNTIME = [
    run("runtime_mfc30_packed_is_folder",
        "MFC30.DL_ a folder: MFC30.DLL left alone, MSVCRT20.DLL still refreshed",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n", "A.TXT": A, "MFC30.DL_": SUB,
         "MSVCRT20.DL_": Szdd(CRT_2_1)},
        dest={"A.TXT": A}, before={"MFC30.DLL": MFC_3_0, "MSVCRT20.DLL": CRT_2_0},
        system={"MFC30.DLL": MFC_3_0, "MSVCRT20.DLL": CRT_2_1}),
    run("runtime_msvcrt20_packed_is_folder",
        "MSVCRT20.DL_ an empty folder: MFC30.DLL refreshed, no MSVCRT20.DLL made",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n", "A.TXT": A, "MFC30.DL_": Szdd(MFC_3_1),
         "MSVCRT20.DL_": Folder()},
        dest={"A.TXT": A}, before={"MFC30.DLL": MFC_3_0},
        system={"MFC30.DLL": MFC_3_1, "MSVCRT20.DLL": ABSENT},
        records=[RUN, runtime("MFC30.DLL", "3.0", "3.1", "replace", "ok"),
                 runtime("MSVCRT20.DLL"),
                 entry("files", 2, "A.TXT", "A.TXT", "plain", len(A)), END]),
]

# The extractor library on the medium a folder: the copy fails, so nothing
# is loaded, not even a copy an earlier run left in the destination; an
# ".LSZ" entry of either pass gets its pass's box.
LSZ_LIST = "[Files]\nA.TXT 1 A.TXT\nDATA.LSZ=1\nC.TXT 1 C.TXT\n"
EXTRACTOR = [
    run("extractor_on_medium_is_folder",
        "ZADIVEVU.DLL a folder: not copied, not loaded; the Files pass's .LSZ entry gets its box",
        {"SETUP.LST": LSZ_LIST, "A.TXT": A, "C.TXT": C, "DATA.LSZ": Lsz({"INNER.TXT": INNER}),
         "ZADIVEVU.DLL": SUB},
        boxes=[NO_EXTRACTOR_FILES, LIST_FAILED], dest={"A.TXT": A}),
    run("extractor_on_medium_is_folder_earlier_copy_not_loaded",
        "ZADIVEVU.DLL a folder: the copy an earlier run left in the destination is not loaded",
        {"SETUP.LST": "[MFCDLL]\nDATA.LSZ=1\n", "DATA.LSZ": Lsz({"INNER.TXT": INNER}),
         "ZADIVEVU.DLL": Folder()},
        boxes=[NO_EXTRACTOR_MFC, MFC_FAILED], dest={"ZADIVEVU.DLL": Extractor()},
        dest_before={"ZADIVEVU.DLL": Extractor()}),
]

# The program's folder holds APP\ZADIVEVU.DLL, a library without
# ZKExtractFile or a folder; the run starts in M:\ with /DAPP, so the
# medium's extractor is copied to APP\ZADIVEVU.DLL of the current directory,
# M:\APP, and that copy is the one loaded, not the one a search for the
# relative name would find beside the program first.
SHADOW_MEDIUM = {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nDATA.LSZ=1\n", "A.TXT": A,
                 "DATA.LSZ": Lsz({"INNER.TXT": INNER}), "ZADIVEVU.DLL": Extractor()}
SHADOW = [
    run("relative_destination_" + name,
        "started in M:\\ with /DAPP, beside the program an APP\\ZADIVEVU.DLL " + what
        + ": the copy in M:\\APP is the one loaded",
        dict(SHADOW_MEDIUM, APP={"ZADIVEVU.DLL": beside}),
        dest={"A.TXT": A, "INNER.TXT": INNER, "ZADIVEVU.DLL": Extractor()},
        tail=r"/LM:\MEDIUM\SETUP.LST /DAPP", cwd=".")
    for name, what, beside in [
        ("program_folder_has_app_extractor", "without ZKExtractFile", Extractor("TESTNOEP.DLL")),
        ("program_folder_has_app_extractor_folder", "that is a folder", Folder()),
    ]
]

# The same for the version rule: the sweep weighs M:\APP\MFCX.DLL, the copy
# the MFCDLL pass just made, not an older APP\MFCX.DLL beside the program.
SHADOW.append(run(
    "relative_destination_program_folder_has_app_mfc_dll",
    "started in M:\\ with /DAPP, beside the program an older APP\\MFCX.DLL: the sweep "
    "weighs the new copy in M:\\APP, which replaces the installed one",
    {"SETUP.LST": "[MFCDLL]\nMFCX.DL_ 1 MFCX.DLL\n", "MFCX.DL_": Szdd(MFCX),
     "APP": {"MFCX.DLL": Pe("1.0.0.0")}},
    dest={"MFCX.DLL": MFCX}, before={"MFCX.DLL": MFC_OLD}, system={"MFCX.DLL": MFCX},
    tail=r"/LM:\MEDIUM\SETUP.LST /DAPP", cwd="."))

SCENARIOS = ENTRIES + RUNTIME + EXTRACTOR + SHADOW
