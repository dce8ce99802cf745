r"""The forms a name may take in the list file and on the command line, and
the file each reaches: trailing dots, "." and ".." components, forward and
doubled slashes, another letter case on disk, characters Windows refuses,
the longest names and paths, device names and names in the ANSI code page
(Windows-1252). The run is /LSETUP.LST /DM:\APP from the medium folder
unless a case says otherwise."""
from harness.fixtures import FOLDER, Pe
from harness.model import (ABSENT, BAD_DEST, BAD_SOURCE, LIST_FAILED, Box, Expect,
                           PlatformDifference, Scenario, lz_box)

TAIL = r"/LSETUP.LST /DM:\APP"
A = "file a\r\n"
S = "file s\r\n"
TOO_LONG = lz_box("The file path is too long.")


def named(name, about, lst, dest_after, boxes=(), medium=None, dest=None, **more):
    """A Files pass of `lst` over the source A.TXT (and `medium`)."""
    files = dict({"A.TXT": A}, **(medium or {}))
    files["SETUP.LST"] = lst
    return Scenario("names_" + name, about, tail=more.pop("tail", TAIL), medium=files,
                    dest=dict(dest or {}),
                    expect=Expect(boxes=list(boxes), dest=dest_after,
                                  prompts=more.pop("prompts", None),
                                  absent=more.pop("absent", [])), **more)


def entries(*targets):
    return "[Files]\n" + "".join("A.TXT 1 %s\n" % t for t in targets)


# Targets that Windows takes apart before it opens them: every one reaches a
# file of the destination (or the folder above it, for ..).
SCENARIOS = [
    named("trailing_dots_dropped", "B.TXT. and C.TXT... name B.TXT and C.TXT",
          entries("B.TXT.", "C.TXT..."), {"B.TXT": A, "C.TXT": A}),
    named("dot_components", r".\B.TXT, SUB\.\C.TXT and NOSUCH\..\D.TXT are taken apart by name",
          entries(r".\B.TXT", r"SUB\.\C.TXT", r"NOSUCH\..\D.TXT"),
          {"B.TXT": A, "SUB": FOLDER, "SUB/C.TXT": A, "D.TXT": A}, dest={"SUB": FOLDER}),
    named("dot_dot_above_destination", r"..\UP.TXT from /DM:\APP\IN lands in M:\APP",
          entries(r"..\UP.TXT"), {"IN": FOLDER, "UP.TXT": A}, dest={"IN": FOLDER},
          tail=r"/LSETUP.LST /DM:\APP\IN"),
    named("slashes", "SUB/B.TXT and SUB\\\\C.TXT name files of SUB",
          entries("SUB/B.TXT", "SUB\\\\C.TXT"),
          {"SUB": FOLDER, "SUB/B.TXT": A, "SUB/C.TXT": A}, dest={"SUB": FOLDER}),
    named("subfolder_in_other_case", r"SUB\B.TXT reaches the folder Sub",
          entries(r"SUB\B.TXT", r"sub\C.TXT"), {"Sub": FOLDER, "Sub/B.TXT": A, "Sub/C.TXT": A},
          dest={"Sub": FOLDER}),
    named("file_in_other_case_overwritten",
          "B.TXT and CAF\xc9.TXT keep the names b.txt and caf\u00e9.txt",
          entries("B.TXT", "CAF\xc9.TXT"), {"b.txt": A, "caf\u00e9.txt": A},
          dest={"b.txt": "old\r\n", "caf\u00e9.txt": "old\r\n"}),
    named("short_name_looking_target", "PROGRA~1 is a name like any other",
          entries("PROGRA~1"), {"PROGRA~1": A}),
    named("bare_folder_target", r"SUB\ names a folder: the box, the folder unchanged",
          entries("SUB\\", "B.TXT"), {"SUB": FOLDER}, boxes=[BAD_DEST, LIST_FAILED],
          dest={"SUB": FOLDER}),
    named("dots_alone_target", "... loses its dots and names the destination itself: the box",
          entries("...", "B.TXT"), {}, boxes=[BAD_DEST, LIST_FAILED]),
]

# A colon names a drive or, on NTFS, a stream: Windows makes no file whose
# name holds one, and the entry fails. Wine makes a Linux file of that name.
SCENARIOS.append(named(
    "colon_in_target", "C:B.TXT and B.TXT:S are no file names: the box, nothing written",
    entries("C:B.TXT", "B.TXT:S", "B.TXT"), {}, boxes=[BAD_DEST, LIST_FAILED],
    on_wine=PlatformDifference(
        "Wine 8 makes Linux files named C:B.TXT and B.TXT:S; Windows reserves the colon",
        boxes=[], dest={"C:B.TXT": A, "B.TXT:S": A, "B.TXT": A})))

# Characters Windows refuses in a name: the target cannot be made, and the
# pass ends there.
REFUSED = [("less", "<"), ("greater", ">"), ("quote", '"'), ("bar", "|"), ("question", "?"),
           ("star", "*"), ("control_01", "\x01"), ("tab", "\t"), ("control_1f", "\x1f")]
for label, c in REFUSED:
    SCENARIOS.append(named(
        "refused_" + label, "a target with %r: the box, no later entry" % c,
        entries("B%s.TXT" % c, "C.TXT"), {}, boxes=[BAD_DEST, LIST_FAILED]))

# Device names, in a folder and with an extension too: NUL, AUX and COM1 take
# the data; the console and a port that is not there cannot be written.
DEVICES = [
    ("nul_in_folder", r"SUB\NUL.TXT", []),
    ("com1_with_extension", "COM1.LOG", []),
    ("con_in_folder", r"SUB\CON", [BAD_DEST, LIST_FAILED]),
    ("lpt1", "LPT1", [BAD_DEST, LIST_FAILED]),
    ("nul_in_missing_folder", r"NEW\NUL", [BAD_DEST, LIST_FAILED]),
]
# COM and LPT with a superscript digit are the devices of that digit on
# Windows; Wine writes them as files.
SCENARIOS.append(named(
    "superscript_devices", "COM\xb9.TXT takes the data as COM1; LPT\xb2 is a port not there",
    entries("COM\xb9.TXT", "LPT\xb2", "B.TXT"), {}, boxes=[BAD_DEST, LIST_FAILED],
    on_wine=PlatformDifference(
        "Wine 8 writes COM\u00b9.TXT and LPT\u00b2 as ordinary files; Windows takes them as "
        "devices (Microsoft, Naming Files, Paths, and Namespaces)",
        boxes=[], dest={"COM\u00b9.TXT": A, "LPT\u00b2": A, "B.TXT": A})))
for label, target, boxes in DEVICES:
    SCENARIOS.append(named(
        "device_" + label, "the target %s: %s" % (target, "a box" if boxes else "no file, no box"),
        entries(target), {"SUB": FOLDER}, boxes=boxes, dest={"SUB": FOLDER}))

# The longest name, 255 characters, fits a path from the drive's root (the
# line "A 1 <name>" is then 259 characters); a full path of 259 characters
# is written, one of 260 does not fit.
NAME_255 = "N" * 251 + ".TXT"
SCENARIOS += [
    named("name_of_255", "a 255-character target at the drive's root",
          "[Files]\nA 1 %s\n" % NAME_255, {"MEDIUM": FOLDER, NAME_255: A}, medium={"A": A},
          tail="/LSETUP.LST /DM:", dest_dir=""),
    named("path_of_259", "M:\\APP\\ and a 252-character target: a path of 259 characters",
          "[Files]\nA 1 %s\n" % ("P" * 248 + ".TXT"), {"P" * 248 + ".TXT": A}, medium={"A": A}),
    named("path_of_260", "M:\\APP\\ and a 253-character target: the box, nothing written",
          "[Files]\nA 1 %s\nA 1 B.TXT\n" % ("P" * 249 + ".TXT"), {}, medium={"A": A},
          boxes=[TOO_LONG, LIST_FAILED]),
]

# Targets in the ANSI code page: written under their Unicode names, and
# found in another letter case as Windows folds it.
SCENARIOS += [
    named("code_page_targets", "e-acute, the euro sign and Y-diaeresis bytes name those letters",
          entries("CAF\xe9.TXT", "\x80.TXT", "\x9f.TXT"),
          {"CAF\u00e9.TXT": A, "\u20ac.TXT": A, "\u0178.TXT": A}),
    named("code_page_folder_in_other_case", "CAF\\xc9\\B.TXT reaches the folder caf\u00e9",
          entries("CAF\xc9\\B.TXT"), {"caf\u00e9": FOLDER, "caf\u00e9/B.TXT": A},
          dest={"caf\u00e9": FOLDER}),
    named("code_page_unmapped_bytes", "0x81, 0x8D, 0x8F, 0x90 and 0x9D name control characters",
          entries(*("U%s.TXT" % chr(b) for b in (0x81, 0x8D, 0x8F, 0x90, 0x9D))),
          {"U%s.TXT" % chr(b): A for b in (0x81, 0x8D, 0x8F, 0x90, 0x9D)}),
]

# Names on disk with a character the page lacks reach the sweep as Windows
# spells them, by the character's best fit: MFC\u03a9.DLL is found as
# MFCO.DLL, which names no file, so it cannot be weighed; MFC\u00e9.DLL is
# copied.
def not_updated(name):
    return Box("Error", name + " in the system directory could not be updated. It is in use, "
               "or the folder cannot be written. Close all programs and run setup again.", 0x30)


OUTSIDE = {"MFC\u00e9.DLL": Pe("1.2.0.0"), "MFC\u03a9.DLL": Pe("1.2.0.0")}
SCENARIOS.append(Scenario(
    "names_sweep_outside_code_page", "the sweep meets MFC\u03a9.DLL as MFCO.DLL",
    tail=TAIL, medium={"SETUP.LST": "[MFCDLL]\n"}, dest=dict(OUTSIDE),
    expect=Expect(boxes=[not_updated("MFCO.DLL")], dest=dict(OUTSIDE),
                  system={"MFC\u00e9.DLL": Pe("1.2.0.0"), "MFCO.DLL": ABSENT})))

# The sweep's matches come in the order of their UTF-16 names, as NTFS gives
# them: MFC\u00e9.DLL (U+00E9) before MFC\u20ac.DLL (U+20AC, byte 0x80),
# each refused by a folder of its name in the system directory.
ORDERED = {"MFC\u20ac.DLL": Pe("1.2.0.0"), "MFC\u00e9.DLL": Pe("1.2.0.0")}
SCENARIOS.append(Scenario(
    "names_sweep_in_name_order", "MFC\u00e9.DLL is offered before MFC\u20ac.DLL",
    tail=TAIL, medium={"SETUP.LST": "[MFCDLL]\n"}, dest=dict(ORDERED),
    system={"MFC\u00e9.DLL": FOLDER, "MFC\u20ac.DLL": FOLDER},
    expect=Expect(boxes=[not_updated("MFC\u00e9.DLL"), not_updated("MFC\u20ac.DLL")],
                  dest=dict(ORDERED), system={"MFC\u00e9.DLL": FOLDER, "MFC\u20ac.DLL": FOLDER})))

# Sources: upper-cased before use and found whatever the medium's case, with
# a trailing dot dropped, through the folder above the medium.
SCENARIOS += [
    named("source_in_other_case", "mixed.txt and CAF\\xe9.TXT find Mixed.Txt and CAF\u00c9.TXT",
          "[Files]\nmixed.txt 1 B.TXT\ncaf\xe9.txt 1 C.TXT\n", {"B.TXT": S, "C.TXT": A},
          medium={"Mixed.Txt": S, "CAF\u00c9.TXT": A}),
    named("source_trailing_dot", "A.TXT. is the source A.TXT", "[Files]\nA.TXT. 1 B.TXT\n",
          {"B.TXT": A}),
    named("source_through_dot_dot", r"..\APP\S.TXT is a file of the destination",
          "[Files]\n..\\APP\\S.TXT 1 B.TXT\n", {"S.TXT": S, "B.TXT": S}, dest={"S.TXT": S}),
    named("source_refused_character", "a source A?.TXT is not found: the box",
          "[Files]\nA?.TXT 1 B.TXT\n", {}, boxes=[BAD_SOURCE, LIST_FAILED]),
]

# Command-line values in other forms, the sweep included: a trailing dot, a
# forward slash, a doubled backslash and the \\?\ and \\.\ namespaces all
# reach M:\APP.
MFCX = Pe("1.2.0.0")
for label, dest in [("trailing_dot", "M:\\APP."), ("forward_slash", "M:/APP"),
                    ("doubled_backslash", "M:\\\\APP"), ("dot_component", "M:\\APP\\."),
                    ("file_namespace", "\\\\?\\M:\\APP"),
                    ("device_namespace", "\\\\.\\M:\\APP")]:
    SCENARIOS.append(Scenario(
        "names_destination_" + label, "/D%s is M:\\APP for the entries and the sweep" % dest,
        tail="/LSETUP.LST /D" + dest,
        medium={"A.TXT": A, "MFCX.DLL": MFCX,
                "SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n[MFCDLL]\nMFCX.DLL 1 MFCX.DLL\n"},
        expect=Expect(dest={"A.TXT": A, "MFCX.DLL": MFCX}, system={"MFCX.DLL": MFCX})))

# A destination spelled with a letter the page lacks reaches the folder of
# its best fit (A with macron as A).
SCENARIOS.append(Scenario(
    "names_destination_best_fit", "/DM:\\\u0100PP reaches M:\\APP",
    tail="/LSETUP.LST /DM:\\\u0100PP", medium={"A.TXT": A, "SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n"},
    expect=Expect(dest={"A.TXT": A})))

# LZ32's open takes a full path of at most 127 characters: a relative
# destination in a deep current folder gives a temporary file whose full
# path is longer, and the entry fails.
for label, depth, boxes, installed in [("fits", 100, [], {"A.TXT": A}),
                                       ("too_long", 120, [BAD_DEST, LIST_FAILED], {})]:
    folder = "W" * depth
    SCENARIOS.append(named(
        "relative_destination_" + label,
        "/DAPP from a current folder of %d characters" % depth, entries("A.TXT"), installed,
        boxes=boxes, tail="/LM:\\MEDIUM\\SETUP.LST /DAPP", cwd=folder, dest_dir=folder + "/APP"))

# The same limit for a destination given whole: the temporary file's path,
# the destination, a backslash and LST<number>.tmp, fits with a destination
# of 115 characters and not with one of 119, whatever the number's digits
# (1 to 4: it is written without leading zeros, so 116-118 depend on it).
for length, boxes, installed in [(115, [], {"A.TXT": A}), (119, [BAD_DEST, LIST_FAILED], {})]:
    folder = "D" * (length - 3)
    SCENARIOS.append(named(
        "destination_of_%d" % length, "a destination of %d characters" % length,
        entries("A.TXT"), installed, boxes=boxes, tail="/LSETUP.LST /DM:\\" + folder,
        dest_dir=folder))

for label, lst in [("trailing_dot", "SETUP.LST."), ("forward_slash", "M:/MEDIUM/SETUP.LST"),
                   ("file_namespace", "\\\\?\\M:\\MEDIUM\\SETUP.LST"),
                   ("other_case_on_disk", "setup.lst")]:
    SCENARIOS.append(Scenario(
        "names_list_" + label, "/L%s reaches the list file Setup.Lst" % lst,
        tail="/L%s /DM:\\APP" % lst, medium={"A.TXT": A, "Setup.Lst": "[Files]\nA.TXT 1 A.TXT\n"},
        expect=Expect(dest={"A.TXT": A})))
