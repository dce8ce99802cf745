r"""Expanding one file and loading the extractor library: which bytes reach a
target (plain files of any size and byte, packed files, a file that was
there before), how a directory and a name are joined (a trailing backslash,
a drive's root), what ZADIVEVU.DLL is handed for each ".LSZ" entry, and
where the library is loaded from."""
import os

from harness.fixtures import FOLDER, Extractor, Lsz, Pe, Szdd
from harness.model import (BAD_DEST, LIST_FAILED, MFC_FAILED, NO_EXTRACTOR_FILES, Expect, Scenario,
                           lz_box)

TAIL = r"/LSETUP.LST /DM:\APP"
A = "file a\r\n"
NOTES = "Notes: " + "packed text, packed text. " * 40 + "\r\n"
INNER = "inner member\r\n" * 20
MFC_3_1, MFCX = Pe("3.1.0.0"), Pe("1.2.0.0")

# The stand-in library TESTREC.DLL appends each call's six arguments, as
# "owner|source dir|destination dir|name|5th|6th", to the file this names.
# Only that library reads it.
EXTRACT_LOG = "EXTRACT.LOG"
os.environ["LSTINST_TEST_EXTRACT_LOG"] = "M:\\MEDIUM\\" + EXTRACT_LOG


def run(name, about, medium, expect, **more):
    return Scenario(name, about, tail=more.pop("tail", TAIL), expect=expect, medium=medium, **more)


# Plain sources are copied byte for byte under the target's name, whatever
# their size (none at all, less than a compressed file's header) or bytes
# (NUL, Ctrl-Z, lone CR, a start like the SZDD signature's).
PLAIN = [
    ("EMPTY.BIN", b""),
    ("ONE.BIN", b"\x00"),
    ("SHORT.BIN", b"SZD\r\n\x1a\x00abcdef"),
    ("BYTES.BIN", bytes(range(256)) * 4),
    ("TEXT.TXT", b"one\r\ntwo\x1athree\rfour\n"),
    ("LARGE.BIN", bytes((i * 7919 + (i >> 9)) & 0xFF for i in range(70000))),
]
# Packed sources expand to what was packed, from nothing to data whose
# matches reach far back.
PACKED = [
    ("EMPTY.BI_", b""),
    ("ONE.BI_", b"x"),
    ("BYTES.BI_", bytes(range(256)) * 4),
    ("REPEAT.TX_", (b"abcdefghij" * 7 + b"\r\n") * 300),
]


def renamed(name):
    return name.split(".")[0] + ".OUT"


def entries(pairs):
    return "".join("%s 1 %s\n" % (name, renamed(name)) for name, _ in pairs)


SCENARIOS = [
    run("plain_sources_byte_for_byte", "plain sources of every size and byte, renamed",
        dict({n: c for n, c in PLAIN}, **{"SETUP.LST": "[Files]\n" + entries(PLAIN)}),
        Expect(dest={renamed(n): c for n, c in PLAIN})),
    run("packed_sources_expanded", "packed sources, empty to long, expanded under their targets",
        dict({n: Szdd(c) for n, c in PACKED}, **{"SETUP.LST": "[Files]\n" + entries(PACKED)}),
        Expect(dest={renamed(n): c for n, c in PACKED})),
    run("targets_there_before_overwritten",
        "a longer file of the target's name is replaced by the expanded one, not written into",
        {"SETUP.LST": "[Files]\nNOTES.TX_ 1 NOTES.TXT\nA.TXT 1 A.TXT\n", "NOTES.TX_": Szdd(NOTES),
         "A.TXT": A},
        Expect(dest={"NOTES.TXT": NOTES, "A.TXT": A, "KEEP.TXT": "kept\r\n"}),
        dest={"NOTES.TXT": NOTES * 3, "A.TXT": "an older and longer file a\r\n",
              "KEEP.TXT": "kept\r\n"}),
]

# One medium for the joins: a run-time DLL, the extractor, a plain, a
# packed and an ".LSZ" entry, and an [MFCDLL] entry that is swept.
JOIN_MEDIUM = {
    "SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nNOTES.TX_ 1 NOTES.TXT\nDATA.LSZ=1\n"
                 "[MFCDLL]\nMFCX.DL_ 1 MFCX.DLL\n",
    "A.TXT": A, "NOTES.TX_": Szdd(NOTES), "DATA.LSZ": Lsz({"INNER.TXT": INNER}),
    "MFCX.DL_": Szdd(MFCX), "MFC30.DL_": Szdd(MFC_3_1), "ZADIVEVU.DLL": Extractor(),
}
JOIN_DEST = {"A.TXT": A, "NOTES.TXT": NOTES, "INNER.TXT": INNER, "MFCX.DLL": MFCX,
             "ZADIVEVU.DLL": Extractor()}
JOIN_SYSTEM = {"MFC30.DLL": MFC_3_1, "MFCX.DLL": MFCX}

# A destination that ends in a backslash gets no second one; a drive with
# or without its root's backslash names the root. Every file lands in the
# one folder, and nothing else is made there.
for name, about, dest_value, dest_dir, drives in [
    ("destination_with_trailing_backslash", r"/DM:\APP\ (a trailing backslash)",
     "M:\\APP\\", "APP", {}),
    ("destination_at_drive_root", r"/DE:\ (the root of drive E:)", "E:\\", "EDRIVE",
     {"e": "EDRIVE"}),
    ("destination_is_a_bare_drive", r"/DE: (a drive without a backslash: its root)", "E:",
     "EDRIVE", {"e": "EDRIVE"}),
]:
    SCENARIOS.append(run(name, about + ": every file lands in that one folder", JOIN_MEDIUM,
                         Expect(dest=JOIN_DEST, system=JOIN_SYSTEM),
                         tail="/LSETUP.LST /D" + dest_value, dest_dir=dest_dir, drives=drives))

SCENARIOS += [
    run("extractor_gets_entry_as_passed",
        "each .LSZ entry reaches ZKExtractFile with a null owner, the two directories as "
        "typed, the name upper-cased, then 0 and 1; the target name is not passed",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\ndata.lsz 1 IGNORED.TXT\n[MFCDLL]\nMfcX.Lsz=1\n",
         "A.TXT": A, "DATA.LSZ": "not read\r\n", "MFCX.LSZ": "not read\r\n",
         "ZADIVEVU.DLL": Extractor("TESTREC.DLL")},
        Expect(dest={"A.TXT": A, "ZADIVEVU.DLL": Extractor("TESTREC.DLL")},
               medium_after={EXTRACT_LOG: "0|M:\\MEDIUM|M:\\APP\\|MFCX.LSZ|0|1\n"
                                          "0|M:\\MEDIUM|M:\\APP\\|DATA.LSZ|0|1\n"}),
        tail="/LSETUP.LST /DM:\\app\\"),
    run("extractor_copy_there_before_replaced",
        "a ZADIVEVU.DLL without ZKExtractFile in the destination is replaced by the medium's "
        "before it is loaded, so the archive is extracted",
        {"SETUP.LST": "[Files]\nDATA.LSZ=1\n", "DATA.LSZ": Lsz({"INNER.TXT": INNER}),
         "ZADIVEVU.DLL": Extractor()},
        Expect(dest={"INNER.TXT": INNER, "ZADIVEVU.DLL": Extractor()}),
        dest={"ZADIVEVU.DLL": Extractor("TESTNOEP.DLL")}),
    run("extractor_only_in_destination_not_loaded",
        "no ZADIVEVU.DLL on the medium: the one already in the destination is not loaded; the "
        ".LSZ entry gets the box and the pass ends",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nDATA.LSZ=1\nB.TXT 1 B.TXT\n", "A.TXT": A,
         "B.TXT": "file b\r\n", "DATA.LSZ": Lsz({"INNER.TXT": INNER})},
        Expect(boxes=[NO_EXTRACTOR_FILES, LIST_FAILED],
               dest={"A.TXT": A, "ZADIVEVU.DLL": Extractor()}),
        dest={"ZADIVEVU.DLL": Extractor()}),
    run("extractor_that_does_not_load",
        "a ZADIVEVU.DLL that is no library: copied, not loaded; the .LSZ entry gets the box",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nDATA.LSZ=1\n", "A.TXT": A,
         "DATA.LSZ": Lsz({"INNER.TXT": INNER}), "ZADIVEVU.DLL": "not a library\r\n"},
        Expect(boxes=[NO_EXTRACTOR_FILES, LIST_FAILED],
               dest={"A.TXT": A, "ZADIVEVU.DLL": "not a library\r\n"})),
    # The probe opens no folder: the Files pass finds no list file there.
    run("list_path_is_a_folder", "/L names a folder: both passes fail, nothing is installed",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n", "A.TXT": A},
        Expect(boxes=[MFC_FAILED, LIST_FAILED], dest={}), tail=r"/LM:\APP /DM:\APP"),
]

SCENARIOS += [
    run("entry_without_target", "an entry with no target name names the folder: the destination box",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nB.TXT=1\nC.TXT 1 C.TXT\n", "A.TXT": A,
         "B.TXT": "file b\r\n", "C.TXT": "file c\r\n"},
        Expect(boxes=[BAD_DEST, LIST_FAILED], dest={"A.TXT": A})),
    run("extractor_copied_onto_itself",
        "/D names the medium: ZADIVEVU.DLL is copied onto itself, which fails, so it is not "
        "loaded and stays whole",
        {"SETUP.LST": "[Files]\nDATA.LSZ=1\n", "DATA.LSZ": Lsz({"INNER.TXT": INNER}),
         "ZADIVEVU.DLL": Extractor()},
        Expect(boxes=[NO_EXTRACTOR_FILES, LIST_FAILED]), tail=r"/LSETUP.LST /DM:\MEDIUM",
        dest=None),
]

# A target may name a file in a folder below the destination: written there
# when the folder exists; the tool creates none, so a missing one gives the
# destination box.
SCENARIOS += [
    run("target_in_existing_subfolder", "a target SUB\\NOTES.TXT is expanded into that folder",
        {"SETUP.LST": "[Files]\nNOTES.TX_ 1 SUB\\NOTES.TXT\nA.TXT 1 A.TXT\n",
         "NOTES.TX_": Szdd(NOTES), "A.TXT": A},
        Expect(dest={"SUB": FOLDER, "SUB/NOTES.TXT": NOTES, "A.TXT": A}), dest={"SUB": FOLDER}),
    run("target_in_missing_subfolder", "a target in a folder that is not there: the box, no folder",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nNOTES.TX_ 1 NEW\\NOTES.TXT\n",
         "NOTES.TX_": Szdd(NOTES), "A.TXT": A},
        Expect(boxes=[BAD_DEST, LIST_FAILED], dest={"A.TXT": A})),
]

# A destination of 255 characters fits the command line, but no name joined
# to it fits a path: each entry is refused before anything is opened.
LONG_DEST = "M:\\" + "D" * 252
SCENARIOS.append(run(
    "joined_path_too_long", "a 255-character destination: the entry's path does not fit, the box",
    {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n", "A.TXT": A},
    Expect(boxes=[lz_box("The file path is too long."), LIST_FAILED], dest=None),
    tail="/LSETUP.LST /D" + LONG_DEST, dest=None))
