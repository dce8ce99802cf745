r"""Media on which the two builds once answered differently, found by the
cross-build differential (tests/e2e/cross_build.py) and reduced to the
smallest medium that showed it. Each case names what differed."""
from harness.fixtures import Cut, Extractor, Lsz, Patch, Pe, ReadOnly
from harness.model import Expect, Scenario

TAIL = r"/LSETUP.LST /DM:\APP"
MFC_4_0 = Pe("4.0.0.0")
# mkpe's DLL of 1,024 bytes cut inside its version block, after the fixed
# record (which ends at 692).
MFC_4_0_CUT = Cut(MFC_4_0, 800)
# The same DLL with a bit set in the high word of its resource type's
# integer name (the type directory's entry at 0x210).
MFC_4_0_HIGH_ID = Patch(MFC_4_0, 0x213, 0x01)

SCENARIOS = [
    # The sweep copies a DLL over the temporary file it has just made beside
    # the installed one; CopyFileA over a file that is there keeps that
    # file's attributes under Wine, where Windows (and the native layer)
    # give it the source's, so the installed DLL became read-only on one
    # build only. The sweep now gives the temporary file a read-only new
    # copy's attribute itself (the layer test
    # FileCopy.OverAnExistingFileTheTargetTakesTheSourcesAttributes checks
    # CopyFileA's own answer on each build).
    Scenario("found_read_only_new_copy_swept",
             "a read-only MFC*.DLL left in the destination is swept into the system directory",
             tail=TAIL, medium={"SETUP.LST": "[MFCDLL]\r\n"},
             dest={"MFCQ.DLL": ReadOnly(MFC_4_0)},
             expect=Expect(dest={"MFCQ.DLL": MFC_4_0}, system={"MFCQ.DLL": MFC_4_0})),
    Scenario("found_read_only_medium_extractor_over_old_copy",
             "a read-only ZADIVEVU.DLL on the medium is copied over the destination's old one "
             "and loaded",
             tail=TAIL,
             medium={"SETUP.LST": "[Files]\r\nA.LSZ=1\r\n",
                     "ZADIVEVU.DLL": ReadOnly(Extractor()),
                     "A.LSZ": ReadOnly(Lsz({"X.TXT": "x\r\n"}))},
             dest={"ZADIVEVU.DLL": "old library\r\n"},
             expect=Expect(dest={"ZADIVEVU.DLL": Extractor(), "X.TXT": "x\r\n"})),
    # The version library read a version block that the file's end cuts
    # short as no version natively; Wine reads it with zeros past the end,
    # so the cut 4.0 copy replaces an installed 1.0 on both builds now.
    Scenario("found_version_block_cut_by_file_end",
             "a swept MFC*.DLL cut short after its version record still has its version",
             tail=TAIL, medium={"SETUP.LST": "[MFCDLL]\r\n"},
             dest={"MFCQ.DLL": MFC_4_0_CUT}, system={"MFCQ.DLL": Pe("1.0.0.0")},
             expect=Expect(dest={"MFCQ.DLL": MFC_4_0_CUT}, system={"MFCQ.DLL": MFC_4_0_CUT})),
    # The resource type's integer name is the entry's low word: natively a
    # bit above it hid the version, so the 4.0 copy did not replace 1.0.
    Scenario("found_resource_id_high_bits",
             "a swept MFC*.DLL whose resource type entry has bits above its id keeps its version",
             tail=TAIL, medium={"SETUP.LST": "[MFCDLL]\r\n"},
             dest={"MFCQ.DLL": MFC_4_0_HIGH_ID}, system={"MFCQ.DLL": Pe("1.0.0.0")},
             expect=Expect(dest={"MFCQ.DLL": MFC_4_0_HIGH_ID},
                           system={"MFCQ.DLL": MFC_4_0_HIGH_ID})),
]
