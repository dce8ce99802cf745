r"""The command line: which switches are found, where a value ends, and what
runs afterwards. The medium carries one plain file installed by SETUP.LST;
where a run installs nothing, a plain (not packed) MFC30.DL_ shows which
destination was taken: it is copied through the destination directory into
the system directory and deleted from the destination again."""
from harness.model import (Expect, Scenario, ABSENT, LIST_FAILED, MFC_FAILED, NO_DEST,
                           NO_LIST, VALUE_TOO_LONG)

README = "Read me.\r\n"
SETUP_LST = "[Files]\nREADME.TXT 1 README.TXT\n"
MEDIUM = {"SETUP.LST": SETUP_LST, "README.TXT": README}

# A plain file under the packed name: LZ32 copies what it cannot expand.
PROBE = "probe: the destination directory was used\n"
PROBE_MEDIUM = {"MFC30.DL_": PROBE}
PROBE_REACHED = {"MFC30.DLL": PROBE}     # in the system directory
PROBE_NOT_REACHED = {"MFC30.DLL": ABSENT}

INSTALLED = {"README.TXT": README}

SCENARIOS = [
    Scenario("empty_tail", "no switch at all: the box for the list file and nothing else",
             tail="", medium=dict(MEDIUM, **PROBE_MEDIUM),
             expect=Expect(boxes=[NO_LIST], dest={}, system=PROBE_NOT_REACHED)),
    Scenario("lower_case_either_order", "/d before /l, both in lower case",
             tail=r"/dm:\app /lsetup.lst", medium=MEDIUM,
             expect=Expect(dest=INSTALLED)),
    Scenario("only_list_switch", "/L alone: the box for the destination, no job runs",
             tail="/LSETUP.LST", medium=dict(MEDIUM, **PROBE_MEDIUM),
             expect=Expect(boxes=[NO_DEST], dest={}, system=PROBE_NOT_REACHED)),
    Scenario("value_ends_at_space", "/DM:\\APP FILES\\SUB is the destination M:\\APP",
             tail=r"/DM:\APP FILES\SUB /LSETUP.LST", medium=MEDIUM,
             expect=Expect(dest=INSTALLED, absent=["APP FILES"])),
    Scenario("space_after_switch", "/L SETUP.LST: an empty list path, both passes fail",
             tail=r"/L SETUP.LST /DM:\APP", medium=dict(MEDIUM, **PROBE_MEDIUM),
             expect=Expect(boxes=[MFC_FAILED, LIST_FAILED], dest={}, system=PROBE_REACHED)),
    Scenario("no_blank_between_switches", "/LA.LST/DM:\\APP: list A.LST/DM:\\APP, destination M:\\APP",
             tail=r"/LA.LST/DM:\APP", medium=dict(PROBE_MEDIUM, **{"A.LST": SETUP_LST}),
             expect=Expect(boxes=[MFC_FAILED, LIST_FAILED], dest={}, system=PROBE_REACHED)),
    Scenario("tab_does_not_end_value", "the list path holds the tab and what follows it",
             tail="/LSETUP.LST\t/DM:\\APP", medium=dict(MEDIUM, **PROBE_MEDIUM),
             expect=Expect(boxes=[MFC_FAILED, LIST_FAILED], dest={}, system=PROBE_REACHED)),
    Scenario("quoted_program_name", "the program path holds a blank and is quoted",
             medium_dir="MY MEDIUM", tail=r"/LSETUP.LST /DM:\APP", medium=MEDIUM,
             expect=Expect(dest=INSTALLED)),
    Scenario("dot_in_medium_folder", "a dot in the medium's folder name does not cut the source directory",
             medium_dir="DISK.V1", tail=r"/LM:\DISK.V1\SETUP.LST /DM:\APP", medium=MEDIUM,
             expect=Expect(dest=INSTALLED)),
    Scenario("tool_at_drive_root", "started as A:\\LSTINST.EXE, the source directory is A:",
             drives={"a": "MEDIUM"}, program_dir="A:", tail=r"/LA:\SETUP.LST /DM:\APP",
             medium=MEDIUM, expect=Expect(dest=INSTALLED)),
]

# Values around the buffer's limit: 259 characters fit, 260 are refused
# before anything runs.
for switch, length, fits in [("L", 259, True), ("L", 260, False), ("D", 300, False)]:
    value = "A" * length
    tail = ("/L%s /DM:\\APP" % value) if switch == "L" else ("/LSETUP.LST /D%s" % value)
    SCENARIOS.append(Scenario(
        "value_of_%d_after_%s" % (length, switch),
        "a %d-character value of /%s %s" % (length, switch, "fits" if fits else "is refused"),
        tail=tail, medium=dict(MEDIUM, **PROBE_MEDIUM),
        expect=Expect(boxes=[MFC_FAILED, LIST_FAILED] if fits else [VALUE_TOO_LONG], dest={},
                      system=PROBE_REACHED if fits else PROBE_NOT_REACHED)))
