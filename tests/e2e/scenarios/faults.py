r"""Faults users meet, on both builds: a read-only medium (a CD) installed a
second time, the loaded extractor library in the way of an entry or of an
archive member, and a destination that is the system directory itself. After
each, every file is as it was or the whole new version, and no temporary
file is left (the runner checks the system directory for LST*.tmp)."""
from harness.fixtures import Extractor, Lsz, Pe, ReadOnly, Szdd
from harness.model import BAD_DEST, LIST_FAILED, Box, Expect, Scenario

TAIL = r"/LSETUP.LST /DM:\APP"
A, B = "file a\r\n", "file b\r\n"
INNER = "inner member\r\n" * 20
MFC_3_0, MFC_3_1, MFC_4_0 = Pe("3.0.0.0"), Pe("3.1.0.0"), Pe("4.0.0.0")


def extractor_box(text):
    return Box("Extractor", text, 0x10)


SCENARIOS = [
    Scenario("read_only_medium_installed_again",
             "every file of the medium read-only, and the first run's read-only ZADIVEVU.DLL "
             "in the destination: the library is copied again and loaded",
             tail=TAIL,
             medium={"SETUP.LST": ReadOnly("[Files]\nA.TXT 1 A.TXT\nDATA.LSZ=1\n"),
                     "A.TXT": ReadOnly(A), "ZADIVEVU.DLL": ReadOnly(Extractor()),
                     "DATA.LSZ": ReadOnly(Lsz({"INNER.TXT": INNER}))},
             dest={"ZADIVEVU.DLL": ReadOnly(Extractor())},
             expect=Expect(dest={"A.TXT": A, "INNER.TXT": INNER, "ZADIVEVU.DLL": Extractor()})),
    Scenario("entry_over_loaded_extractor",
             "a [Files] entry that would write over the loaded ZADIVEVU.DLL fails; nothing "
             "crashes and the library stays whole",
             tail=TAIL,
             medium={"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\nNEWZ.DLL 1 ZADIVEVU.DLL\nB.TXT 1 B.TXT\n",
                     "A.TXT": A, "B.TXT": B, "NEWZ.DLL": "not a library\r\n",
                     "ZADIVEVU.DLL": Extractor()},
             expect=Expect(boxes=[BAD_DEST, LIST_FAILED],
                           dest={"A.TXT": A, "ZADIVEVU.DLL": Extractor()})),
    Scenario("archive_member_over_loaded_extractor",
             "an LSZ member named ZADIVEVU.DLL: the extractor refuses before it writes anything",
             tail=TAIL,
             medium={"SETUP.LST": "[Files]\nDATA.LSZ=1\nB.TXT 1 B.TXT\n", "B.TXT": B,
                     "ZADIVEVU.DLL": Extractor(),
                     "DATA.LSZ": Lsz({"INNER.TXT": INNER, "ZADIVEVU.DLL": "not a library\r\n"})},
             expect=Expect(boxes=[extractor_box("Cannot write M:\\APP\\ZADIVEVU.DLL. Nothing was "
                                                "extracted."), LIST_FAILED],
                           dest={"ZADIVEVU.DLL": Extractor()})),
]

# /D naming the system directory: the scratch copy has a name of its own, so
# the installed DLL is only ever replaced by the version rule.
for name, installed, after in [("destination_is_system_directory_newer_kept", MFC_4_0, MFC_4_0),
                               ("destination_is_system_directory_older_replaced", MFC_3_0, MFC_3_1)]:
    SCENARIOS.append(Scenario(
        name, "/D is the system directory, which holds MFC30.DLL %s" % installed.version,
        tail=r"/LSETUP.LST /DC:\WINDOWS\SYSTEM32", dest=None,
        medium={"SETUP.LST": "[Files]\n", "MFC30.DL_": Szdd(MFC_3_1)},
        system={"MFC30.DLL": installed}, expect=Expect(system={"MFC30.DLL": after})))
