r"""lstcheck's cases: one small list per finding code, each with the exact
set of (code, line) it must report, and clean lists that must report
nothing. Media are made with the build's own tools, as the end-to-end
scenarios make theirs."""
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

from harness.fixtures import FOLDER, Cut, Extractor, Lsz, Patch, Pe, Szdd

README = "readme\r\n"
# Incompressible enough that a cut copy cannot expand in full.
DATA = bytes((i * 7919 + i // 3) % 251 for i in range(6000))

CLEAN_MEDIUM = {
    "README.TXT": README,
    "APP.EX_": Szdd("app program\r\n" * 20),
    "DATA.BI_": Szdd(DATA),
    "HELP.LSZ": Lsz({"INTRO.TXT": "intro\r\n", "USAGE.TXT": "usage\r\n"}),
    "ZADIVEVU.DLL": Extractor(),
    "MFC30.DL_": Szdd(Pe("3.1.0.0")),
    "MSVCRT20.DL_": Szdd(Pe("2.0.0.0")),
    "MFCX.DL_": Szdd(Pe("1.2.0.0")),
}

CLEAN_LIST = ("[Params]\r\nTitle=Clean medium\r\n[Files]\r\nAPP.EX_=1 APP.EXE\r\n"
              "README.TXT 1 README.TXT\r\nDATA.BI_ 1 DATA.BIN\r\nHELP.LSZ=1\r\n"
              "[MFCDLL]\r\nMFCX.DL_=1 MFCX.DLL\r\n")


@dataclass
class Case:
    name: str
    list_text: object  # str (Latin-1) or bytes
    want: List[Tuple[str, int]]  # every (code, line) reported, no others
    medium: Dict[str, object] = field(default_factory=dict)  # over CLEAN_MEDIUM; None removes
    dest_is_medium: bool = False  # --dest names the medium itself
    long_medium: bool = False  # the medium's paths are over 127 characters
    dest: Optional[List[str]] = None  # --dest names a folder DEST with these subfolders
    dest_missing: bool = False  # --dest names a folder that does not exist
    native_only: str = ""  # why the case runs on the native build only
    disks: Optional[List[Dict[str, object]]] = None  # disks 2, 3...: --disk for each, disk 1 first
    disk_size: str = ""  # --disk-size
    want_disk: Dict[Tuple[str, int], int] = field(default_factory=dict)  # the disk a finding names
    system: Dict[str, object] = field(default_factory=dict)  # over the system directory's files


# Medium entries made by the test itself rather than written as bytes.
FIFO = "<fifo>"  # a named pipe in place of a file
OTHER_BUILD_LIBRARY = "<other build's library>"  # a PE natively, an ELF file on Windows


def files(*lines):
    return "[Files]\n" + "".join(line + "\n" for line in lines)


CASES = [
    Case("clean", CLEAN_LIST, []),
    Case("clean_source_in_other_case", files("README.TXT 1 R.TXT"), [],
         medium={"README.TXT": None, "ReadMe.Txt": README}),
    Case("clean_ctrl_z_as_last_byte", files("README.TXT 1 README.TXT") + "\x1a", []),
    Case("clean_line_of_259", files("README.TXT 1 " + "T" * 246), []),
    Case("clean_not_device_names", files("README.TXT 1 CONSOLE.TXT", "APP.EX_=1 COM10",
                                         "DATA.BI_ 1 LPT10.BIN", "README.TXT 1 CONIN"), []),

    Case("missing_source", files("README.TXT 1 README.TXT", "GONE.TXT 1 GONE.TXT"),
         [("missing-source", 3)]),
    Case("missing_source_blank_entry", files("   "), [("missing-source", 2)]),
    Case("damaged_header_cut", files("APP.EX_=1 APP.EXE"), [("damaged-compressed", 2)],
         medium={"APP.EX_": Cut(Szdd("app program\r\n" * 20), 11)}),
    Case("damaged_header_mode", files("APP.EX_=1 APP.EXE"), [("damaged-compressed", 2)],
         medium={"APP.EX_": Patch(Szdd("app program\r\n" * 20), 8, ord("B"))}),
    Case("damaged_data_short", files("DATA.BI_ 1 DATA.BIN"), [("damaged-compressed", 2)],
         medium={"DATA.BI_": Cut(Szdd(DATA), 400)}),
    Case("damaged_runtime_dll", files("README.TXT 1 README.TXT"), [("damaged-compressed", 0)],
         medium={"MFC30.DL_": Cut(Szdd(Pe("3.1.0.0")), 11)}),
    Case("no_extractor_missing", files("HELP.LSZ=1"), [("no-extractor", 2)],
         medium={"ZADIVEVU.DLL": None}),
    Case("no_extractor_entry_point", "[MFCDLL]\nHELP.LSZ=1\n", [("no-extractor", 2)],
         medium={"ZADIVEVU.DLL": Extractor("TESTNOEP.DLL")}),
    Case("lsz_refused", files("HELP.LSZ=1"), [("lsz-refused", 2)],
         medium={"HELP.LSZ": "PK\x03\x04 an archive of another format"}),
    Case("damaged_archive_table", files("HELP.LSZ=1"), [("damaged-archive", 2)],
         medium={"HELP.LSZ": Cut(Lsz({"INTRO.TXT": "intro\r\n"}), 30)}),
    Case("damaged_archive_member", "[MFCDLL]\nHELP.LSZ=1\n", [("damaged-archive", 2)],
         medium={"HELP.LSZ": Cut(Lsz({"INTRO.TXT": "intro\r\n"}), 88)}),
    Case("last_line_unread", "[Files]\nREADME.TXT 1 README.TXT\nAPP.EX_=1 APP.EXE",
         [("last-line-unread", 3)]),
    Case("line_cut", files("README.TXT 1 " + "T" * 300), [("line-cut", 2), ("missing-source", 2)]),
    Case("target_is_source", files("README.TXT 1 README.TXT", "APP.EX_=1 APP.EXE"),
         [("target-is-source", 2)], dest_is_medium=True),
    Case("device_name", files("README.TXT 1 con.txt", "APP.EX_=1 NUL ", "DATA.BI_ 1 Lpt1",
                              "README.TXT 1 SUB\\com9.log", "README.TXT 1 COM0",
                              "README.TXT 1 lpt\xb2.txt", "README.TXT 1 CONOUT$"),
         [("device-name", 2), ("device-name", 3), ("device-name", 4), ("device-name", 5),
          ("device-name", 6), ("device-name", 7), ("device-name", 8)]),
    Case("name_too_long_field", files("S" * 256 + " X"), [("name-too-long", 2)]),
    Case("name_too_long_joined", files("S" * 250 + " 1 X"), [("name-too-long", 2)]),
    Case("name_too_long_target", files("README.TXT 1 " + "T" * 240), [("name-too-long", 2)],
         dest_is_medium=True),
    # The target's own path fits, but not the temporary file beside it that
    # LZ32 opens.
    Case("name_too_long_temporary", files("README.TXT 1 " + "D" * 120 + "\\A.TXT"),
         [("name-too-long", 2)], dest=["D" * 120]),
    Case("name_too_long_for_lz32", files("README.TXT 1 README.TXT", "HELP.LSZ=1"),
         [("name-too-long", 0), ("name-too-long", 0), ("name-too-long", 2)], long_medium=True),
    Case("no_target", files("APP.EX_=1"), [("no-target", 2)]),
    Case("header_with_blank", files("README.TXT 1 README.TXT", "[MFCDLL] ", "\t[Files]"),
         [("header-with-blank", 3), ("missing-source", 3), ("header-with-blank", 4),
          ("missing-source", 4)]),
    Case("outside_section", "APP.EX_=1 APP.EXE\n[Files]\nREADME.TXT 1 README.TXT\n",
         [("outside-section", 1)]),
    Case("after_mfcdll", "[MFCDLL]\nMFCX.DL_=1 MFCX.DLL\n[Files]\nREADME.TXT 1 MFCREAD.DLL\n"
         "[Params]\n", [("after-mfcdll", 3), ("after-mfcdll", 5)]),
    Case("ctrl_z", "[Files]\nREADME.TXT 1 README.TXT\n\x1aAPP.EX_=1 APP.EXE\n", [("ctrl-z", 3)]),
    Case("nul_byte", files("README.TXT 1 README.TXT\x00 and more"), [("nul-byte", 2)]),
    Case("duplicate_target", "[Files]\nREADME.TXT 1 README.TXT\nAPP.EX_=1 readme.txt\n"
         "[MFCDLL]\nMFCX.DL_=1 README.TXT.\n",
         [("duplicate-target", 3), ("duplicate-target", 5), ("mfcdll-not-swept", 5)]),
    Case("runtime_dll_missing", files("README.TXT 1 README.TXT"), [("runtime-dll-missing", 0)],
         medium={"MSVCRT20.DL_": None}),
    Case("bad_target_name", files("README.TXT 1 A|B.TXT", "README.TXT 1 *.TXT"),
         [("bad-target-name", 2), ("bad-target-name", 3)]),
    Case("bad_target_name_drive", files("README.TXT 1 C:\\ABS.TXT"), [("bad-target-name", 2)]),
    Case("bad_target_name_root", files("README.TXT 1 \\ABS.TXT", "APP.EX_=1 APP.EXE"),
         [("bad-target-name", 2)]),
    Case("bad_target_name_tab", "[Files]\nREADME.TXT 1 A\tB\n", [("bad-target-name", 2)]),
    Case("target_folder_missing", files("README.TXT 1 SUB\\IN.TXT", "APP.EX_=1 HERE\\APP.EXE"),
         [("target-folder-missing", 2)], dest=["HERE"]),
    Case("dest_missing", files("README.TXT 1 README.TXT", "APP.EX_=1 APP.EXE"),
         [("dest-missing", 0)], dest_missing=True),
    Case("target_outside_dest", files("README.TXT 1 ..\\ESC.TXT", "APP.EX_=1 A\\..\\..\\B.EXE"),
         [("target-outside-dest", 2), ("target-outside-dest", 3)]),
    Case("target_inside_dest_is_no_finding", files("README.TXT 1 SUB\\..\\R.TXT"), [],
         dest=["SUB"]),
    Case("not_a_file_source", files("README.TXT 1 README.TXT", "PIPE.TXT 1 PIPE.TXT"),
         [("not-a-file", 3)], medium={"PIPE.TXT": FIFO},
         native_only="a FIFO is a host file; Windows folders hold none"),
    Case("not_a_file_list", FIFO, [("not-a-file", 0)],
         native_only="a FIFO is a host file; Windows folders hold none"),
    Case("no_extractor_whatever_else", files("GONE.LSZ=1"), [("no-extractor", 2)],
         medium={"ZADIVEVU.DLL": None}),
    Case("other_build_extractor", files("HELP.LSZ=1", "README.TXT 1 README.TXT"),
         [("other-build-extractor", 0)], medium={"ZADIVEVU.DLL": OTHER_BUILD_LIBRARY}),
    Case("disk_set_source_on_disk_2", files("README.TXT 1 README.TXT", "EXTRA.TXT 1 EXTRA.TXT",
                                            "HELP.LSZ=1"), [],
         disks=[{"EXTRA.TXT": "extra\r\n", "HELP.LSZ": Lsz({"X.TXT": "x\r\n"})}],
         medium={"HELP.LSZ": None}),
    Case("disk_set_missing_everywhere", files("GONE.TXT 1 GONE.TXT"), [("missing-source", 2)],
         disks=[{"OTHER.TXT": "o\r\n"}]),
    Case("disk_set_archive_on_a_disk_not_in_the_drive", files("README.TXT 1 R.TXT", "ARC.LSZ=1"),
         [("missing-source", 3)], disks=[{"ARC.LSZ": Lsz({"X.TXT": "x\r\n"})}],
         want_disk={("missing-source", 3): 2}),
    Case("disk_full_clusters", files("README.TXT 1 README.TXT"), [("disk-full", 0)],
         disk_size="4096", want_disk={("disk-full", 0): 1}),
    Case("disk_full_root_entries", files("README.TXT 1 README.TXT"), [("disk-full", 0)],
         disks=[{"F%03d.TXT" % i: "f" for i in range(230)}], disk_size="1.44M",
         want_disk={("disk-full", 0): 2}),
    # A target where a folder stands (SUB\, or ... for the destination
    # itself) takes no file, and the pass stops there.
    Case("target_not_writable_folder", files("README.TXT 1 SUB\\"),
         [("target-not-writable", 2)], dest=["SUB"]),
    Case("target_not_writable_dots", files("README.TXT 1 ..."), [("target-not-writable", 2)],
         dest=[]),
    # The tool loads ZADIVEVU.DLL from the destination: neither an entry nor
    # an archive's member can write over it there.
    Case("target_not_writable_loaded_extractor", files("README.TXT 1 zadivevu.dll"),
         [("target-not-writable", 2)], dest=[]),
    Case("target_not_writable_extractor_member", files("X.LSZ=1"),
         [("target-not-writable", 2)], dest=[],
         medium={"X.LSZ": Lsz({"ZADIVEVU.DLL": "not a library\r\n"})}),
    # With the medium as the destination, the extractor's copy is made onto
    # itself, which fails, and it is not loaded.
    Case("no_extractor_copied_onto_itself", files("HELP.LSZ=1"), [("no-extractor", 2)],
         dest_is_medium=True),
    Case("system_dll_not_writable", "[MFCDLL]\nMFCX.DL_=1 MFCX.DLL\n",
         [("system-dll-not-writable", 0), ("system-dll-not-writable", 2)],
         system={"MFCX.DLL": FOLDER, "MSVCRT20.DLL": FOLDER}),
    Case("mfcdll_not_swept", "[MFCDLL]\nREADME.TXT 1 README.TXT\nMFCX.DL_=1 SUB\\MFCX.DLL\n",
         [("mfcdll-not-swept", 2), ("mfcdll-not-swept", 3)]),
]
