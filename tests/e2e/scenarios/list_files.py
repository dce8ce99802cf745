r"""The list file and the Files pass: how lines are read, which lines count,
and what a failing entry stops. Sources are plain files unless a case is
about packed or damaged ones; the run is always /LSETUP.LST /DM:\APP from the
medium folder."""
from harness.fixtures import Cut, Extractor, Lsz, Patch, ReadOnly, Szdd
from harness.model import (BAD_DEST, BAD_FORMAT, BAD_SOURCE, LIST_FAILED, MFC_FAILED,
                           NO_EXTRACTOR_FILES, Expect,
                           Prompt, Scenario)

TAIL = r"/LSETUP.LST /DM:\APP"
A, B, C = "file a\r\n", "file b\r\n", "file c\r\n"
SOURCES = {"A.TXT": A, "B.TXT": B, "C.TXT": C}
NOTES = "Notes: " + "packed text, packed text. " * 40 + "\r\n"
GONE_PATH = "M:\\MEDIUM\\GONE.TXT"


def files_run(name, about, lst, dest_after, boxes=(), medium=None, **more):
    return Scenario(name, about, tail=TAIL, medium=dict(SOURCES, **(medium or {}), **{"SETUP.LST": lst}),
                    expect=Expect(boxes=list(boxes), dest=dest_after,
                                  prompts=more.pop("prompts", None),
                                  absent=more.pop("absent", [])), **more)


SCENARIOS = [
    files_run("crlf_line_ends", "a list file with CR LF line ends",
              "[Files]\r\nA.TXT 1 A.TXT\r\nB.TXT=1 B.OUT\r\n", {"A.TXT": A, "B.OUT": B}),
    files_run("lf_line_ends", "the same list file with bare LF line ends",
              "[Files]\nA.TXT 1 A.TXT\nB.TXT=1 B.OUT\n", {"A.TXT": A, "B.OUT": B}),
    files_run("target_spelled_as_written", "the source name is upper-cased, the target kept",
              "[Files]\na.txt 1 ReadMe.Txt\n", {"ReadMe.Txt": A}),
    files_run("packed_entry_expanded", "an SZDD source is expanded under its target name",
              "[Files]\nNOTES.TX_ 1 NOTES.TXT\nA.TXT 1 A.TXT\n", {"NOTES.TXT": NOTES, "A.TXT": A},
              medium={"NOTES.TX_": Szdd(NOTES)}),
    files_run("blank_before_header", "' [Files]' is no header: its entries are above any header",
              " [Files]\nA.TXT 1 A.TXT\n", {}),
    files_run("header_with_blank_after", "'[Files] ' is an entry below [Files]; it fails first",
              "[Files]\n[Files] \nA.TXT 1 A.TXT\n", {}, boxes=[BAD_SOURCE, LIST_FAILED],
              prompts=[Prompt("M:\\MEDIUM\\[FILES]", "cancel")]),
    files_run("line_of_300_characters", "a 300-character line is two entries: 259, then 41",
              "[Files]\n" + ("A.TXT 1 A.TXT".ljust(259) + "B.TXT 1 B.TXT".ljust(41)) + "\n",
              {"A.TXT": A, "B.TXT": B}),
    files_run("ctrl_z_ends_file", "Ctrl-Z ends the file, on a line of its own or within one",
              "[Files]\nA.TXT 1 A.TXT\nB.TXT 1 B.TXT\x1a\nC.TXT 1 C.TXT\n", {"A.TXT": A}),
    files_run("last_line_without_lf", "a last entry without a line feed is not read",
              "[Files]\nA.TXT 1 A.TXT\nB.TXT 1 B.TXT", {"A.TXT": A}),
    files_run("second_files_header", "a second [Files] inside the section changes nothing",
              "[Files]\nA.TXT 1 A.TXT\n[Files]\nB.TXT 1 B.TXT\n", {"A.TXT": A, "B.TXT": B}),
    files_run("params_between_files_and_mfcdll", "[Params] below [Files] does not end the section",
              "[Files]\nA.TXT 1 A.TXT\n[Params]\nB.TXT 1 B.TXT\n[MFCDLL]\n", {"A.TXT": A, "B.TXT": B}),
    files_run("mfcdll_above_files",
              "below [MFCDLL] the MFCDLL pass takes every entry; the Files pass stops there",
              "[MFCDLL]\n[Files]\nGONE.TXT 1 GONE.TXT\n", {}, boxes=[BAD_SOURCE, MFC_FAILED],
              prompts=[Prompt(GONE_PATH, "cancel")]),
    files_run("missing_source_retry_then_cancel",
              "a missing source: Retry, Cancel, then the box; the pass ends",
              "[Files]\nGONE.TXT 1 GONE.TXT\nA.TXT 1 A.TXT\n", {}, boxes=[BAD_SOURCE, LIST_FAILED],
              answers="rc", prompts=[Prompt(GONE_PATH, "retry"), Prompt(GONE_PATH, "cancel")]),
    files_run("first_of_three_fails", "the second and third entries are not installed",
              "[Files]\nGONE.TXT 1 GONE.TXT\nA.TXT 1 A.TXT\nB.TXT 1 B.TXT\n", {},
              boxes=[BAD_SOURCE, LIST_FAILED], prompts=[Prompt(GONE_PATH, "cancel")]),
    files_run("second_of_three_fails", "the first entry stays installed, the third is not",
              "[Files]\nA.TXT 1 A.TXT\nGONE.TXT 1 GONE.TXT\nB.TXT 1 B.TXT\n", {"A.TXT": A},
              boxes=[BAD_SOURCE, LIST_FAILED], prompts=[Prompt(GONE_PATH, "cancel")]),
    files_run("read_only_target", "a read-only file of the target's name is not written",
              "[Files]\nA.TXT 1 A.TXT\nB.TXT 1 B.TXT\n", {"A.TXT": "old a\r\n"},
              boxes=[BAD_DEST, LIST_FAILED], dest={"A.TXT": ReadOnly("old a\r\n")}),
    files_run("missing_destination_directory", "the tool creates no directory",
              "[Files]\nA.TXT 1 A.TXT\n", None, boxes=[BAD_DEST, LIST_FAILED], dest=None,
              absent=["APP"]),
    files_run("extractor_entry_with_library", "an .LSZ entry, named in lower case, is extracted",
              "[Files]\nA.TXT 1 A.TXT\ndata.lsz=1\nB.TXT 1 B.TXT\n",
              {"A.TXT": A, "B.TXT": B, "INNER.TXT": NOTES, "ZADIVEVU.DLL": Extractor()},
              medium={"ZADIVEVU.DLL": Extractor(), "DATA.LSZ": Lsz({"INNER.TXT": NOTES})}),
    files_run("extractor_entry_without_library",
              "no ZADIVEVU.DLL on the medium: the box, and no later entry is installed",
              "[Files]\nA.TXT 1 A.TXT\nDATA.LSZ=1\nB.TXT 1 B.TXT\n", {"A.TXT": A},
              boxes=[NO_EXTRACTOR_FILES, LIST_FAILED],
              medium={"DATA.LSZ": Lsz({"INNER.TXT": NOTES})}),
    files_run("extractor_without_entry_point",
              "a ZADIVEVU.DLL without ZKExtractFile: copied and loaded, but the entry gets the box",
              "[Files]\nA.TXT 1 A.TXT\nDATA.LSZ=1\nB.TXT 1 B.TXT\n",
              {"A.TXT": A, "ZADIVEVU.DLL": Extractor("TESTNOEP.DLL")},
              boxes=[NO_EXTRACTOR_FILES, LIST_FAILED],
              medium={"ZADIVEVU.DLL": Extractor("TESTNOEP.DLL"),
                      "DATA.LSZ": Lsz({"INNER.TXT": NOTES})}),
]

# Damaged SZDD sources, the same on both builds: the tool reads the header
# itself, so a header cut short, another mode, or data that ends before the
# header's length gives the format box and ends the pass. The copy installed
# before the run stays as it was: the expansion went to a temporary file. A
# header naming fewer bytes than the data holds is no damage: LZ32 expands
# all the data.
PACKED_NOTES = Szdd(NOTES)
INSTALLED_NOTES = "notes installed before\r\n"
DAMAGED_SOURCES = [
    ("data_cut_short", "SZDD data that ends early", Cut(PACKED_NOTES, 14 + 18)),
    ("length_beyond_data", "a header length a megabyte beyond the data",
     Patch(PACKED_NOTES, 12, 0x10)),
    ("header_cut_short", "the signature and three more bytes of the header",
     Cut(PACKED_NOTES, 11)),
    ("mode_not_a", "a header whose mode is 'B'", Patch(PACKED_NOTES, 8, ord("B"))),
]
for name, about, packed in DAMAGED_SOURCES:
    SCENARIOS.append(files_run(
        "damaged_source_" + name,
        about + " over an installed copy: the format box, the copy kept, the pass ends",
        "[Files]\nNOTES.TX_ 1 NOTES.TXT\nA.TXT 1 A.TXT\n", {"NOTES.TXT": INSTALLED_NOTES},
        boxes=[BAD_FORMAT, LIST_FAILED], medium={"NOTES.TX_": packed},
        dest={"NOTES.TXT": INSTALLED_NOTES}))
SCENARIOS.append(files_run(
    "damaged_source_length_below_data", "a header length below the data's: all of it is installed",
    "[Files]\nNOTES.TX_ 1 NOTES.TXT\nA.TXT 1 A.TXT\n", {"NOTES.TXT": NOTES, "A.TXT": A},
    medium={"NOTES.TX_": Patch(PACKED_NOTES, 11, 0)}))

# Any mix of letter case opens the section; [mfcdll] in lower case ends the
# Files pass, and the MFCDLL pass takes the failing entry below it.
for header in ["[files]", "[FILES]", "[fIlEs]"]:
    SCENARIOS.append(files_run("header_" + header.strip("[]"), "the header %s opens the section" % header,
                               header + "\nA.TXT 1 A.TXT\n", {"A.TXT": A}))
SCENARIOS.append(files_run(
    "header_mfcdll_lower_case", "[mfcdll] ends the Files pass and opens the MFCDLL pass",
    "[Files]\nA.TXT 1 A.TXT\n[mfcdll]\nGONE.TXT 1 GONE.TXT\n", {"A.TXT": A}, boxes=[BAD_SOURCE, MFC_FAILED],
    prompts=[Prompt(GONE_PATH, "cancel")]))

# /D naming the medium's own folder: each entry is its own source; it is
# expanded beside itself and renamed over itself, so the sources keep their
# content, packed ones expanded under their target's name.
SCENARIOS.append(Scenario(
    "destination_is_the_medium", "/D names the medium's own folder: every source keeps its content",
    tail=r"/LSETUP.LST /DM:\MEDIUM", dest=None,
    medium={"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nB.TXT 1 B.TXT\nNOTES.TX_ 1 NOTES.TXT\n",
            "A.TXT": A, "B.TXT": B, "NOTES.TX_": PACKED_NOTES},
    expect=Expect(medium_after={"NOTES.TXT": NOTES})))

# Targets that name a device are written as they are, with no temporary
# file: there is nothing to replace, and the device takes the data as
# Windows' own open of it does.
SCENARIOS.append(files_run(
    "device_targets", "NUL, NUL.TXT and AUX.TXT as targets take the data; no file, no box",
    "[Files]\nA.TXT 1 NUL\nA.TXT 1 NUL.TXT\nA.TXT 1 AUX.TXT\nB.TXT 1 B.TXT\n", {"B.TXT": B}))
SCENARIOS.append(files_run(
    "console_target", "CON as a target is refused: the destination box, the pass ends",
    "[Files]\nA.TXT 1 CON\nB.TXT 1 B.TXT\n", {}, boxes=[BAD_DEST, LIST_FAILED]))
