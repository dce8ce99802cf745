r"""The run-time DLL refresh and the MFCDLL pass: what reaches the system
directory by the version rule, what stays in the destination directory, and
the typical run from the command line to both directories. DLLs are minimal
PE files with a chosen file version (mkpe)."""
from harness.fixtures import FOLDER, Cut, Extractor, Lsz, Pe, ReadOnly, Szdd
from harness.model import (ABSENT, BAD_FORMAT, Box, BAD_SOURCE, MFC_FAILED, NO_EXTRACTOR_MFC,
                           Expect, PlatformDifference, Prompt, Scenario)

TAIL = r"/LSETUP.LST /DM:\APP"
A = "file a\r\n"
FILES_ONLY = "[Files]\nA.TXT 1 A.TXT\n"

MFC_3_0, MFC_3_1, MFC_4_0 = Pe("3.0.0.0"), Pe("3.1.0.0"), Pe("4.0.0.0")
CRT_2_0, CRT_2_5 = Pe("2.0.0.0"), Pe("2.5.0.0")
UNVERSIONED = Pe(None)

# Wine has a built-in msvcrt20.dll. Asked for the version of
# C:\windows\system32\MSVCRT20.DLL, its version library reads the built-in
# one, which has no version record, so the installed copy always loses.
# (With WINEDLLOVERRIDES=msvcrt20=n it reads the file, as Windows does.)
WINE_BUILTIN_MSVCRT20 = ("Wine's version library reads its built-in msvcrt20.dll (no version "
                         "record) instead of the installed MSVCRT20.DLL, so the new copy replaces it")


def run(name, about, medium, expect, **more):
    return Scenario(name, about, tail=more.pop("tail", TAIL), expect=expect,
                    medium=dict({"SETUP.LST": FILES_ONLY, "A.TXT": A}, **medium), **more)


SCENARIOS = [
    run("neither_packed_file", "no MFC30.DL_ or MSVCRT20.DL_: only the extractor is copied",
        {"ZADIVEVU.DLL": Extractor()}, system={"MFC30.DLL": "installed mfc\r\n"},
        expect=Expect(dest={"A.TXT": A, "ZADIVEVU.DLL": Extractor()},
                      system={"MFC30.DLL": "installed mfc\r\n", "MSVCRT20.DLL": ABSENT})),
    run("missing_installed_copied", "no installed MSVCRT20.DLL: the new copy goes in",
        {"MSVCRT20.DL_": Szdd(CRT_2_0)},
        expect=Expect(dest={"A.TXT": A}, system={"MSVCRT20.DLL": CRT_2_0, "MFC30.DLL": ABSENT})),
    run("installed_newer_kept", "an installed 4.0 stays; the 3.1 scratch copy is deleted",
        {"MFC30.DL_": Szdd(MFC_3_1)}, system={"MFC30.DLL": MFC_4_0},
        expect=Expect(dest={"A.TXT": A}, system={"MFC30.DLL": MFC_4_0})),
    run("installed_equal_kept", "equal versions: the installed copy stays",
        {"MSVCRT20.DL_": Szdd(CRT_2_5)}, system={"MSVCRT20.DLL": Pe("2.5.0.7")},
        expect=Expect(dest={"A.TXT": A}, system={"MSVCRT20.DLL": Pe("2.5.0.7")}),
        on_wine=PlatformDifference(WINE_BUILTIN_MSVCRT20, system={"MSVCRT20.DLL": CRT_2_5})),
    run("installed_older_read_only_replaced", "an older read-only installed copy is replaced",
        {"MFC30.DL_": Szdd(MFC_3_1), "MSVCRT20.DL_": Szdd(CRT_2_5)},
        system={"MFC30.DLL": ReadOnly(MFC_3_0), "MSVCRT20.DLL": UNVERSIONED},
        expect=Expect(dest={"A.TXT": A}, system={"MFC30.DLL": MFC_3_1, "MSVCRT20.DLL": CRT_2_5})),
    run("own_copy_in_destination_kept",
        "the destination's own MFC30.DLL stays: the scratch copy has a temporary name",
        {"MFC30.DL_": Szdd(MFC_3_1)}, dest={"MFC30.DLL": ReadOnly(MFC_3_0)},
        expect=Expect(dest={"A.TXT": A, "MFC30.DLL": MFC_3_0}, system={"MFC30.DLL": MFC_3_1})),
    run("damaged_packed_dll", "a damaged MFC30.DL_ is not offered to the system directory",
        {"MFC30.DL_": Cut(Szdd(MFC_3_1), 200)},
        expect=Expect(boxes=[BAD_FORMAT], dest={"A.TXT": A}, system={"MFC30.DLL": ABSENT})),
    run("mfcdll_entries_swept", "MFCDLL entries expanded, then every MFC*.DLL swept by version",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n[MFCDLL]\nMFCNEW.DL_=1 MFCNEW.DLL\n"
                      "mfcold.dl_ 1 MFCOLD.DLL\n",
         "MFCNEW.DL_": Szdd(MFC_3_1), "MFCOLD.DL_": Szdd(MFC_3_1)},
        dest={"MFCLEFT.DLL": Pe("1.0.0.0"), "OTHER.DLL": Pe("1.0.0.0")},
        system={"MFCOLD.DLL": Pe("5.0.0.0")},
        expect=Expect(dest={"A.TXT": A, "MFCNEW.DLL": MFC_3_1, "MFCOLD.DLL": MFC_3_1,
                            "MFCLEFT.DLL": Pe("1.0.0.0"), "OTHER.DLL": Pe("1.0.0.0")},
                      system={"MFCNEW.DLL": MFC_3_1, "MFCOLD.DLL": Pe("5.0.0.0"),
                              "MFCLEFT.DLL": Pe("1.0.0.0"), "OTHER.DLL": ABSENT})),
    run("mfcdll_entry_fails_no_sweep", "a failing MFCDLL entry: no sweep, the Files pass still runs",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n[MFCDLL]\nGONE.DL_=1 GONE.DLL\n"},
        dest={"MFCLEFT.DLL": "left over\r\n"},
        expect=Expect(boxes=[BAD_SOURCE, MFC_FAILED], prompts=[Prompt("M:\\MEDIUM\\GONE.DL_", "cancel")],
                      dest={"A.TXT": A, "MFCLEFT.DLL": "left over\r\n"},
                      system={"MFCLEFT.DLL": ABSENT})),
    run("mfcdll_extractor_without_library", "an .LSZ MFCDLL entry without ZADIVEVU.DLL",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n[MFCDLL]\nMFCX.LSZ=1\n", "MFCX.LSZ": "not read\r\n"},
        expect=Expect(boxes=[NO_EXTRACTOR_MFC, MFC_FAILED], dest={"A.TXT": A})),
    run("mfcdll_extractor_without_entry_point",
        "an .LSZ MFCDLL entry while ZADIVEVU.DLL lacks ZKExtractFile",
        {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n[MFCDLL]\nMFCX.LSZ=1\n", "MFCX.LSZ": "not read\r\n",
         "ZADIVEVU.DLL": Extractor("TESTNOEP.DLL")},
        expect=Expect(boxes=[NO_EXTRACTOR_MFC, MFC_FAILED],
                      dest={"A.TXT": A, "ZADIVEVU.DLL": Extractor("TESTNOEP.DLL")})),
    run("mfcdll_extractor_with_library", "an .LSZ MFCDLL entry extracted, then swept",
        {"SETUP.LST": "[MFCDLL]\nMFCX.LSZ=1\n", "ZADIVEVU.DLL": Extractor(),
         "MFCX.LSZ": Lsz({"MFCZIP.DLL": Pe("2.0.0.0")})},
        expect=Expect(dest={"MFCZIP.DLL": Pe("2.0.0.0"), "ZADIVEVU.DLL": Extractor()},
                      system={"MFCZIP.DLL": Pe("2.0.0.0")})),
]

# The typical run: started from A:\ with /LA:\SETUP.LST /DE:\APP.
SETUP_EXE = "MZ stand-in setup program\r\n" * 20
README = "Welcome to the application.\r\n" * 10
SAMPLE = "sample data\r\n" * 30
SCENARIOS.append(Scenario(
    "typical_run", "the whole run: refresh, MFCDLL pass and sweep, Files pass with LSZ",
    drives={"a": "MEDIUM", "e": "EDRIVE"}, program_dir="A:", dest_dir="EDRIVE/APP", dest={},
    tail=r"/LA:\SETUP.LST /DE:\APP",
    medium={"SETUP.LST": "[Params]\r\n[Files]\r\nSETUP.EX_=1 SETUP.EXE\r\nREADME.TX_ 1 README.TXT\r\n"
                         "SAMPLES.LSZ=1\r\n[MFCDLL]\r\nMFCEXTRA.DL_=1 MFCEXTRA.DLL\r\n",
            "MFC30.DL_": Szdd(MFC_3_1), "MSVCRT20.DL_": Szdd(CRT_2_0), "ZADIVEVU.DLL": Extractor(),
            "SETUP.EX_": Szdd(SETUP_EXE), "README.TX_": Szdd(README),
            "SAMPLES.LSZ": Lsz({"SAMPLE1.DAT": SAMPLE, "SAMPLE2.DAT": SAMPLE + "2"}),
            "MFCEXTRA.DL_": Szdd(Pe("1.2.0.0"))},
    system={"MFC30.DLL": MFC_3_0, "MSVCRT20.DLL": CRT_2_5},
    expect=Expect(
        dest={"SETUP.EXE": SETUP_EXE, "README.TXT": README, "SAMPLE1.DAT": SAMPLE,
              "SAMPLE2.DAT": SAMPLE + "2", "MFCEXTRA.DLL": Pe("1.2.0.0"), "ZADIVEVU.DLL": Extractor()},
        system={"MFC30.DLL": MFC_3_1, "MSVCRT20.DLL": CRT_2_5, "MFCEXTRA.DLL": Pe("1.2.0.0")}),
    on_wine=PlatformDifference(WINE_BUILTIN_MSVCRT20, system={
        "MFC30.DLL": MFC_3_1, "MSVCRT20.DLL": CRT_2_0, "MFCEXTRA.DLL": Pe("1.2.0.0")})))

# A DLL the version rule wants replaced but that cannot be: a folder of its
# name in the system directory, which no rename replaces, on both builds.
# The box names it, and the sweep goes on with the next match.
SCENARIOS.append(run(
    "system_dll_cannot_be_replaced",
    "the rule says replace, the replacement fails: the box names the DLL; the next one is swept",
    {"SETUP.LST": "[Files]\nA.TXT 1 A.TXT\n[MFCDLL]\nMFCUTX.DL_=1 MFCUTX.DLL\n"
                  "MFCUTY.DL_=1 MFCUTY.DLL\n",
     "MFCUTX.DL_": Szdd(MFC_3_1), "MFCUTY.DL_": Szdd(MFC_3_1)},
    system={"MFCUTX.DLL": FOLDER},
    expect=Expect(boxes=[Box("Error", "MFCUTX.DLL in the system directory could not be updated. "
                                      "It is in use, or the folder cannot be written. Close all "
                                      "programs and run setup again.", 0x30)],
                  dest={"A.TXT": A, "MFCUTX.DLL": MFC_3_1, "MFCUTY.DLL": MFC_3_1},
                  system={"MFCUTX.DLL": FOLDER, "MFCUTY.DLL": MFC_3_1})))
