r"""The two passes over one list file, seen from the files they leave: how an
entry line is split, which bytes end a line or the file, which lines each
pass takes, the order of the two passes, and what the MFCDLL pass's sweep
offers to the system directory. Sources are plain files unless a case is
about packed ones or archives; the run is always /LSETUP.LST /DM:\APP from
the medium folder."""
from harness.fixtures import Extractor, Lsz, Pe
from harness.model import (ABSENT, BAD_SOURCE, LIST_FAILED, MFC_FAILED, NO_EXTRACTOR_FILES, Expect,
                           Prompt, Scenario, lz_box)

TAIL = r"/LSETUP.LST /DM:\APP"
A, B, C = "file a\r\n", "file b\r\n", "file c\r\n"
SOURCES = {"A.TXT": A, "B.TXT": B, "C.TXT": C}
MEDIUM_DIR = "M:\\MEDIUM\\"
PATH_TOO_LONG = lz_box("The file path is too long.")


def missing(name):
    """The prompt (native) for a source that is not on the medium, answered Cancel."""
    return Prompt(MEDIUM_DIR + name, "cancel")


def passes_run(name, about, lst, dest_after, boxes=(), prompts=None, medium=None, **more):
    return Scenario(name, about, tail=TAIL,
                    medium=dict(SOURCES, **(medium or {}), **{"SETUP.LST": lst}),
                    expect=Expect(boxes=list(boxes), dest=dest_after, prompts=prompts,
                                  system=more.pop("system_after", {})),
                    **more)


# How one entry line below [Files] is split: (name, line, what it installs).
# The source name ends at a blank, tab or equals sign; from there on only a
# blank separates the middle word and the target; what follows the target is
# not read.
SPLITS = [
    ("tab_after_source", "A.TXT\t1 A.OUT", {"A.OUT": A}),
    ("separators_before_source", " \t= A.TXT=1 A.OUT", {"A.OUT": A}),
    ("several_blanks", "A.TXT  1   A.OUT", {"A.OUT": A}),
    ("equals_starts_middle_word", "A.TXT =1 A.OUT", {"A.OUT": A}),
    ("lone_equals_is_middle_word", "A.TXT = 1 A.OUT", {"1": A}),
    ("words_after_target", "A.TXT=1 A.OUT GONE.TXT 1 GONE.OUT", {"A.OUT": A}),
    ("source_name_in_lower_case", "a.txt=1 a.out", {"a.out": A}),
]
SCENARIOS = [
    passes_run("split_" + name, "the entry line %r" % line, "[Files]\n%s\nB.TXT 1 B.OUT\n" % line,
               dict(installed, **{"B.OUT": B}))
    for name, line, installed in SPLITS
]

# Bytes of the reading: a lone CR is an ordinary character (so the rest of
# the line is read past, not taken as a line of its own); a NUL ends its
# line; a line of 259 characters at the very end, without a line feed, is
# still read, one of 258 is not.
SCENARIOS += [
    passes_run("lone_cr_is_no_line_end", "a CR without LF after the target does not start a line",
               "[Files]\nA.TXT 1 A.OUT \rGONE.TXT 1 GONE.OUT\nB.TXT 1 B.OUT\n",
               {"A.OUT": A, "B.OUT": B}),
    passes_run("nul_ends_the_line", "a line that starts with NUL is read as blank",
               "[Files]\n\0GONE.TXT 1 GONE.OUT\nA.TXT 1 A.OUT\n", {"A.OUT": A}),
    passes_run("last_line_of_259_without_lf", "259 characters at the end of the file are read",
               "[Files]\nB.TXT 1 B.OUT\n" + "A.TXT 1 A.OUT".ljust(259), {"A.OUT": A, "B.OUT": B}),
    passes_run("last_line_of_258_without_lf", "258 characters at the end of the file are not read",
               "[Files]\nB.TXT 1 B.OUT\n" + "A.TXT 1 A.OUT".ljust(258), {"B.OUT": B}),
]

# Lines that are no header: each is an entry of the section it stands in,
# whose bracketed source is not on the medium.
SCENARIOS += [
    passes_run("bracketed_line_is_entry", "[Other] below [Files] is an entry",
               "[Files]\nA.TXT 1 A.OUT\n[Other]\nB.TXT 1 B.OUT\n", {"A.OUT": A},
               boxes=[BAD_SOURCE, LIST_FAILED], prompts=[missing("[OTHER]")]),
    passes_run("mfcdll_header_with_tab_after", "'[MFCDLL]<tab>' neither ends [Files] nor opens [MFCDLL]",
               "[Files]\nA.TXT 1 A.OUT\n[MFCDLL]\t\nB.TXT 1 B.OUT\n", {"A.OUT": A},
               boxes=[BAD_SOURCE, LIST_FAILED], prompts=[missing("[MFCDLL]")]),
    passes_run("mfcdll_header_with_soft_hyphen",
               "'[MFC<soft hyphen>DLL]' opens the MFCDLL pass's section: lstrcmpiA passes over it",
               "[MFC\xadDLL]\nB.TXT 1 B.OUT\n[Files]\nA.TXT 1 A.OUT\n", {"A.OUT": A, "B.OUT": B}),
    passes_run("line_of_blanks_is_entry", "a line of blanks below [Files] is an entry with no names",
               "[Files]\nA.TXT 1 A.OUT\n   \nB.TXT 1 B.OUT\n", {"A.OUT": A},
               boxes=[BAD_SOURCE, LIST_FAILED], prompts=[]),
    passes_run("tab_joins_middle_and_target", "a tab after the middle word leaves no target: it fails",
               "[Files]\nA.TXT 1 A.OUT\nB.TXT=1\tB.OUT\nC.TXT 1 C.OUT\n", {"A.OUT": A},
               boxes=[lz_box("Invalid destination file handle."), LIST_FAILED]),
]

# Extractor entries: ".LSZ" anywhere in the upper-cased source name.
ARCHIVE = Lsz({"INNER.TXT": C})
SCENARIOS += [
    passes_run("lsz_inside_the_name", "data.lsz.old is an extractor entry",
               "[Files]\ndata.lsz.old=1\nB.TXT 1 B.OUT\n",
               {"INNER.TXT": C, "B.OUT": B, "ZADIVEVU.DLL": Extractor()},
               medium={"ZADIVEVU.DLL": Extractor(), "DATA.LSZ.OLD": ARCHIVE}),
    passes_run("lsz_inside_the_name_without_library", "DATA.LSZ.OLD without ZADIVEVU.DLL: the box",
               "[Files]\nA.TXT 1 A.OUT\nDATA.LSZ.OLD=1\nB.TXT 1 B.OUT\n", {"A.OUT": A},
               boxes=[NO_EXTRACTOR_FILES, LIST_FAILED], medium={"DATA.LSZ.OLD": ARCHIVE}),
    passes_run("lsz_without_dot_is_plain", "DATALSZ.TXT is copied, not extracted",
               "[Files]\nDATALSZ.TXT 1 DATALSZ.OUT\n", {"DATALSZ.OUT": A},
               medium={"DATALSZ.TXT": A}),
]

# A source name as long as the Files pass's field: 255 characters reach the
# expansion, whose path is then too long; 256 do not fit the field, and the
# entry fails before anything is opened. The MFCDLL pass's field holds 259.
LONG_255, LONG_256 = "S" * 255, "S" * 256
SCENARIOS += [
    passes_run("files_source_of_255", "a 255-character source name: the path is too long",
               "[Files]\n%s\nA.TXT 1 A.OUT\n" % LONG_255, {}, boxes=[PATH_TOO_LONG, LIST_FAILED]),
    passes_run("files_source_of_256", "a 256-character source name does not fit the field",
               "[Files]\n%s\nA.TXT 1 A.OUT\n" % LONG_256, {}, boxes=[LIST_FAILED]),
    passes_run("mfcdll_source_of_256", "the MFCDLL pass takes a 256-character name to the expansion",
               "[MFCDLL]\n%s\nA.TXT 1 A.OUT\n" % LONG_256, {}, boxes=[PATH_TOO_LONG, MFC_FAILED]),
]

# The two passes in their order: the MFCDLL pass first, each reading the
# whole file from its first line for itself.
SCENARIOS += [
    passes_run("lines_above_first_header", "an entry above the first header is read by neither pass",
               "GONE.TXT 1 GONE.OUT\n[Files]\nA.TXT 1 A.OUT\n[MFCDLL]\nB.TXT 1 B.OUT\n",
               {"A.OUT": A, "B.OUT": B}),
    passes_run("mfcdll_pass_runs_first", "both passes fail: the MFCDLL pass's boxes come first",
               "[Files]\nGONE1.TXT 1 GONE1.OUT\n[MFCDLL]\nGONE2.TXT 1 GONE2.OUT\n", {},
               boxes=[BAD_SOURCE, MFC_FAILED, BAD_SOURCE, LIST_FAILED],
               prompts=[missing("GONE2.TXT"), missing("GONE1.TXT")]),
    passes_run("later_headers_stay_mfcdll",
               "below [MFCDLL], entries under [Files] and [Params] are the MFCDLL pass's",
               "[MFCDLL]\nA.TXT 1 A.OUT\n[Files]\nB.TXT 1 B.OUT\n[Params]\nGONE.TXT 1 GONE.OUT\n",
               {"A.OUT": A, "B.OUT": B}, boxes=[BAD_SOURCE, MFC_FAILED],
               prompts=[missing("GONE.TXT")]),
    passes_run("mfcdll_last_line_without_lf", "the last MFCDLL entry without a line feed is not read",
               "[Files]\nA.TXT 1 A.OUT\n[MFCDLL]\nB.TXT 1 B.OUT\nGONE.TXT 1 GONE.OUT",
               {"A.OUT": A, "B.OUT": B}),
]

# The sweep offers every MFC*.DLL of the destination, listed or not, under
# the name it has there; other names stay out of the system directory.
MFC_1 = Pe("1.0.0.0")
SCENARIOS += [
    passes_run("sweep_without_mfcdll_header", "no [MFCDLL]: the sweep still runs",
               "[Files]\nA.TXT 1 A.OUT\n", {"A.OUT": A, "MFCLEFT.DLL": MFC_1},
               dest={"MFCLEFT.DLL": MFC_1}, system_after={"MFCLEFT.DLL": MFC_1}),
    passes_run("sweep_names_as_in_destination",
               "the sweep matches names in any case, and MFC.DLL, but no other pattern",
               "[MFCDLL]\nMFCMIX.DLL 1 MfcMix.Dll\n",
               {"MfcMix.Dll": MFC_1, "mfclow.dll": MFC_1, "MFC.DLL": MFC_1,
                "MFCX.DLL.BAK": MFC_1, "XMFC.DLL": MFC_1},
               medium={"MFCMIX.DLL": MFC_1},
               dest={"mfclow.dll": MFC_1, "MFC.DLL": MFC_1, "MFCX.DLL.BAK": MFC_1,
                     "XMFC.DLL": MFC_1},
               system_after={"MfcMix.Dll": MFC_1, "mfclow.dll": MFC_1, "MFC.DLL": MFC_1,
                             "MFCX.DLL.BAK": ABSENT, "XMFC.DLL": ABSENT}),
]

# /D naming the system directory offers each MFC*.DLL there to itself,
# which leaves it whole, the unversioned one that the rule lets win included.
SCENARIOS += [
    Scenario("sweep_into_itself", "/D is the system directory: its MFC*.DLL are offered to themselves",
             tail=r"/LSETUP.LST /DC:\WINDOWS\SYSTEM32", dest=None,
             medium={"SETUP.LST": "[MFCDLL]\n"},
             system={"MFCSELF.DLL": Pe(None), "MFCSELV.DLL": MFC_1},
             expect=Expect(system={"MFCSELF.DLL": Pe(None), "MFCSELV.DLL": MFC_1})),
]
