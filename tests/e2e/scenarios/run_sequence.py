r"""The run from its command line to its last box: which occurrence of a
switch counts, what the values are (upper-cased, as typed, relative to the
current directory rather than the medium), and the order of the three jobs
(the run-time refresh, the MFCDLL pass with its sweep, the Files pass) as the
files they leave and the run log's records show it."""
from harness.fixtures import Extractor, Folder, Lsz, Pe, Szdd
from harness.model import (ABSENT, BAD_DEST, BAD_SOURCE, LIST_FAILED, MFC_FAILED, NO_DEST,
                           NO_LIST, Expect, Prompt, Scenario, box_record, lz_box, prompt_record,
                           record)
from scenarios.run_log import END, NO_RUNTIME, VERSION, entry

A, B = "file a\r\n", "file b\r\n"
A_LIST = "[Files]\nA.TXT 1 A.TXT\n"
B_LIST = "[Files]\nB.TXT 1 B.TXT\n"
MEDIUM = {"SETUP.LST": A_LIST, "A.TXT": A, "B.TXT": B}
INSTALLED_A = {"A.TXT": A}

# A plain file under the packed name: the refresh copies it through the
# destination directory into the system directory, so it shows that the
# first job ran and which destination it was given.
PROBE = "probe: the run-time refresh ran\n"
PROBE_MEDIUM = dict(MEDIUM, **{"MFC30.DL_": PROBE})
PROBE_REACHED = {"MFC30.DLL": PROBE}
PROBE_NOT_REACHED = {"MFC30.DLL": ABSENT}


def run(name, about, tail, boxes=(), dest=None, system=None, medium=None, dest_before=None,
        **more):
    expect = Expect(boxes=list(boxes), dest=dest, system=system or {},
                    prompts=more.pop("prompts", None), absent=more.pop("absent", []),
                    records=more.pop("records", None))
    return Scenario(name, about, tail=tail, medium=dict(MEDIUM if medium is None else medium),
                    dest=dict(dest_before or {}), expect=expect, **more)


# Which switch is found, and where its value ends.
SWITCHES = [
    run("only_dest_switch", "/D alone: the box for the list file; /D is not looked at, no job runs",
        r"/DM:\APP", boxes=[NO_LIST], dest={}, system=PROBE_NOT_REACHED, medium=PROBE_MEDIUM),
    run("first_list_switch_counts", "a second /L further on changes nothing: the first counts",
        r"/LSETUP.LST /DM:\APP /LOTHER.LST", dest=INSTALLED_A,
        medium=dict(MEDIUM, **{"OTHER.LST": B_LIST})),
    run("first_dest_switch_counts", "a second /D further on is not the destination",
        r"/DM:\APP /LSETUP.LST /DM:\APP\SUB", dest_before={"SUB": Folder()},
        dest=dict(INSTALLED_A, SUB=Folder()),
        absent=["APP/SUB/A.TXT"]),
    run("list_switch_inside_dest_value",
        "/L found inside the value of /D: both values hold the text after it",
        r"/DM:\APP/LSETUP.LST", dest_dir="APP/LSETUP.LST", dest=INSTALLED_A),
    run("quotes_do_not_group_list", "/L\"SETUP.LST\": the quotes are part of the list path",
        r'/L"SETUP.LST" /DM:\APP', boxes=[MFC_FAILED, LIST_FAILED], dest={},
        system=PROBE_REACHED, medium=PROBE_MEDIUM),
    run("quotes_do_not_group_dest",
        "/D\"M:\\APP FILES\": the destination is \"M:\\APP, quote and all",
        r'/LSETUP.LST /D"M:\APP FILES"', boxes=[BAD_DEST, LIST_FAILED], dest={},
        absent=["APP FILES"]),
]

# The list path and the destination directory are used as typed: a relative
# one is taken from the current directory, not from the medium's folder.
RELATIVE = [
    run("relative_list_path_from_current_directory",
        "started in M:\\APP, /LSETUP.LST is M:\\APP\\SETUP.LST, not the medium's",
        r"/LSETUP.LST /DM:\APP", cwd="APP", dest_before={"SETUP.LST": B_LIST},
        dest={"SETUP.LST": B_LIST, "B.TXT": B}),
    run("relative_destination_from_current_directory",
        "started in M:\\, /DAPP is M:\\APP, not M:\\MEDIUM\\APP",
        r"/LM:\MEDIUM\SETUP.LST /DAPP", cwd=".", dest=INSTALLED_A, absent=["MEDIUM/APP"]),
    run("destination_from_current_drive_root",
        "started in M:\\MEDIUM, /D\\APP is APP at the current drive's root, M:\\APP",
        r"/LSETUP.LST /D\APP", dest=INSTALLED_A),
    # The extractor library is copied to APP\ZADIVEVU.DLL of the current
    # directory and loaded from there (by its full path).
    run("relative_destination_extractor_loaded",
        "started in M:\\ with /DAPP, the extractor is copied to M:\\APP and loaded from there",
        r"/LM:\MEDIUM\SETUP.LST /DAPP", cwd=".",
        dest={"A.TXT": A, "INNER.TXT": B, "ZADIVEVU.DLL": Extractor()},
        medium=dict(MEDIUM, **{"SETUP.LST": A_LIST + "DATA.LSZ=1\n", "ZADIVEVU.DLL": Extractor(),
                               "DATA.LSZ": Lsz({"INNER.TXT": B})})),
]

# A destination directory spelled in the ANSI code page, upper-cased on the
# way, and an empty one: it names no folder, so no scratch file can be made
# for the run-time refresh, and the Files pass's target cannot be made.
DEST_VALUES = [
    run("destination_in_ansi_code_page", "/DM:\\Caf\u00e9 reaches the folder Caf\u00e9",
        "/LSETUP.LST /DM:\\Caf\u00e9", dest_dir="Caf\u00e9", dest=INSTALLED_A),
    run("empty_destination", "/D with no value: nothing reaches the system directory or a root",
        "/LSETUP.LST /D", boxes=[lz_box("Invalid destination file handle."), LIST_FAILED],
        dest={}, system=PROBE_NOT_REACHED, medium=PROBE_MEDIUM,
        absent=["A.TXT"]),
]

# The order of the jobs, seen in what each leaves behind: the Files pass
# comes after the MFCDLL pass whatever the order of the sections in the list
# file, and the sweep into the system directory comes between the two, so it
# never offers a DLL of the Files pass.
MFC_M, MFC_F = Pe("1.1.0.0"), Pe("1.2.0.0")
ORDER = [
    run("files_pass_writes_last", "a target of both passes ends with the Files pass's source",
        r"/LSETUP.LST /DM:\APP", dest={"SAME.TXT": B},
        medium=dict(MEDIUM, **{"SETUP.LST": "[Files]\nB.TXT 1 SAME.TXT\n"
                                             "[MFCDLL]\nA.TXT 1 SAME.TXT\n"})),
    run("sweep_before_files_pass",
        "the sweep offers the MFCDLL pass's MFC*.DLL, never one the Files pass installs later",
        r"/LSETUP.LST /DM:\APP", dest={"MFCF.DLL": MFC_F, "MFCM.DLL": MFC_M},
        system={"MFCM.DLL": MFC_M, "MFCF.DLL": ABSENT},
        medium={"SETUP.LST": "[Files]\nMFCF.DL_ 1 MFCF.DLL\n[MFCDLL]\nMFCM.DL_ 1 MFCM.DLL\n",
                "MFCF.DL_": Szdd(MFC_F), "MFCM.DL_": Szdd(MFC_M)}),
]


# The run log shows what WinMain took from the command line and the order
# in which the boxes and the entries come.
def run_record(command_line, list_path, dest_dir, started=True):
    return record("run", version=VERSION, command_line=command_line, list=list_path,
                  dest_dir=dest_dir, source_dir="M:\\MEDIUM" if started else None,
                  system_dir="C:\\windows\\system32" if started else None)


A_ENTRY = entry("files", 2, "A.TXT", "A.TXT", "plain", len(A))
GONE_PATH = "M:\\MEDIUM\\GONE.DL_"

LOGGED = [
    run("log_switches_upper_cased", "the values of /d and /l reach the run upper-cased",
        r"/dm:\app /lsetup.lst", dest=INSTALLED_A,
        records=[run_record(r"/dm:\app /lsetup.lst", "SETUP.LST", "M:\\APP")] + NO_RUNTIME
        + [A_ENTRY, END]),
    run("log_no_list_switch", "no /L: the run knows no value and stops at the box",
        r"/dm:\app", boxes=[NO_LIST], dest={},
        records=[run_record(r"/dm:\app", None, None, started=False), box_record(NO_LIST), END]),
    run("log_no_dest_switch", "/L alone: the list path is known, nothing else, the box ends it",
        "/lsetup.lst", boxes=[NO_DEST], dest={},
        records=[run_record("/lsetup.lst", "SETUP.LST", None, started=False),
                 box_record(NO_DEST), END]),
    run("log_empty_values", "/L /D: two empty values, every job runs and both passes fail",
        "/L /D", boxes=[MFC_FAILED, LIST_FAILED],
        records=[run_record("/L /D", "", "")] + NO_RUNTIME
        + [box_record(MFC_FAILED), box_record(LIST_FAILED), END]),
    run("log_failed_mfcdll_pass_then_files_pass",
        "the MFCDLL pass fails: its box, then the Files pass installs its entries",
        r"/LSETUP.LST /DM:\APP", boxes=[BAD_SOURCE, MFC_FAILED], dest=INSTALLED_A,
        medium=dict(MEDIUM, **{"SETUP.LST": A_LIST + "[MFCDLL]\nGONE.DL_=1 GONE.DLL\n"}),
        prompts=[Prompt(GONE_PATH, "cancel")],
        records=[run_record(r"/LSETUP.LST /DM:\APP", "SETUP.LST", "M:\\APP")] + NO_RUNTIME
        + [prompt_record(GONE_PATH, "cancel"), box_record(BAD_SOURCE),
           entry("mfcdll", 4, "GONE.DL_", "GONE.DLL", None, None, "failed"),
           box_record(MFC_FAILED), A_ENTRY, END]),
]

SCENARIOS = SWITCHES + RELATIVE + DEST_VALUES + ORDER + LOGGED
