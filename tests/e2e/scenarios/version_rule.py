r"""The version rule as a whole run shows it, on both builds: which copy of a
DLL the system directory holds afterwards. Each pair of file versions is
offered twice in one run, through both callers of the rule: as MFC30.DL_ by
the run-time refresh, and as an [MFCDLL] entry by the sweep of the
destination's MFC*.DLL. Then the refresh itself: each run-time DLL is handled
whatever happened to the other (a damaged packed file, an installed DLL that
cannot be replaced), its packed file may be stored uncompressed, be empty or
be named in any letter case, and no scratch copy is left in the destination."""
import os
import struct

from harness.fixtures import FOLDER, Cut, Extractor, Fixture, Pe, ReadOnly, Szdd, materialise
from harness.model import ABSENT, BAD_FORMAT, Box, Expect, Scenario

TAIL = r"/LSETUP.LST /DM:\APP"
A = "file a\r\n"
NOT_A_DLL = "installed, but no program file\r\n"


class ProductPe(Fixture):
    """A DLL from mkpe whose product version differs from its file version."""

    def __init__(self, file_version, product_version):
        self.file_version, self.product_version = file_version, product_version

    def needs(self):
        return {"mkpe"}

    def make(self, tools):
        return tools._stored(repr(self), lambda: self._make(tools))

    def _make(self, tools):
        out = os.path.join(tools._fresh(), "OUT.DLL")
        tools._run("mkpe", [("path", out), "--file-version", self.file_version,
                            "--product", self.product_version])
        with open(out, "rb") as f:
            return f.read()

    def __repr__(self):
        return "ProductPe(%r, %r)" % (self.file_version, self.product_version)


class Padded(Fixture):
    """`content` with `extra` bytes after its end: a larger file whose
    version record is the same."""

    def __init__(self, content, extra):
        self.content, self.extra = content, extra

    def needs(self):
        return self.content.needs()

    def make(self, tools):
        return materialise(self.content, tools) + b"\0" * self.extra

    def __repr__(self):
        return "Padded(%r, %d)" % (self.content, self.extra)


class BlankSignature(Fixture):
    """A DLL from mkpe whose fixed record's signature is 0: its fields are
    read all the same."""

    def __init__(self, version):
        self.content = Pe(version)

    def needs(self):
        return self.content.needs()

    def make(self, tools):
        data = bytearray(materialise(self.content, tools))
        at = data.find(struct.pack("<I", 0xFEEF04BD))
        assert at > 0, "no fixed version record in %r" % (self.content,)
        data[at:at + 4] = bytes(4)
        return bytes(data)

    def __repr__(self):
        return "BlankSignature(%r)" % (self.content.version,)


def dll(kind):
    """A DLL by what it carries: "a.b.c.d" (its file version), None (a PE file
    without a version record), or a fixture or text as it is."""
    if kind is None:
        return Pe(None)
    return Pe(kind) if isinstance(kind, str) and kind[:1].isdigit() else kind


# (name, installed file, new copy, the new copy wins)
PAIRS = [
    ("major_higher", "2.9.0.0", "3.0.0.0", True),
    ("major_decides_over_minor", "1.65535.0.0", "2.0.0.0", True),
    ("minor_higher", "3.0.0.0", "3.1.0.0", True),
    ("minors_compared_as_numbers", "3.5.0.0", "3.10.0.0", True),
    ("last_two_numbers_ignored", "3.1.0.5", "3.1.0.9", False),
    ("last_two_numbers_do_not_carry", "3.1.65535.65535", "3.2.0.0", True),
    ("equal", "3.1.0.0", "3.1.0.0", False),
    ("major_lower", "4.0.0.0", "3.9.0.0", False),
    ("minor_lower", "3.2.0.0", "3.1.65535.65535", False),
    ("new_without_record_loses", "3.0.0.0", None, False),
    ("new_without_record_loses_to_0_0", "0.0.0.0", None, False),
    ("installed_without_record_loses", None, "0.0.0.0", True),
    ("both_without_record", None, None, True),
    ("installed_not_a_pe_file", NOT_A_DLL, None, True),
    ("major_top_bit_unsigned", "32768.0.0.0", "32767.0.0.0", False),
    ("major_top_bit_wins", "32767.0.0.0", "32768.0.0.0", True),
    ("minor_top_bit_unsigned", "3.32768.0.0", "3.32767.0.0", False),
    ("product_version_ignored_new_wins",
     ProductPe("3.0.0.0", "9.9.0.0"), ProductPe("3.1.0.0", "1.0.0.0"), True),
    ("product_version_ignored_installed_stays",
     ProductPe("3.1.0.0", "1.0.0.0"), ProductPe("3.1.0.0", "9.0.0.0"), False),
    ("size_ignored", Padded(Pe("3.1.0.0"), 4096), "3.1.0.0", False),
    ("installed_read_only_newer_stays", ReadOnly(Pe("4.0.0.0")), "3.1.0.0", False),
    ("installed_record_without_signature_counts", BlankSignature("4.0.0.0"), "3.1.0.0", False),
    ("new_record_without_signature_counts", "3.0.0.0", BlankSignature("3.1.0.0"), True),
]

SWEPT = "MFCRULE.DLL"
SWEEP_LIST = "[Files]\nA.TXT 1 A.TXT\n[MFCDLL]\nMFCRULE.DL_=1 MFCRULE.DLL\n"


def pair_scenario(name, installed, new, new_wins):
    installed, new = dll(installed), dll(new)
    after = new if new_wins else installed
    return Scenario(
        "version_rule_" + name,
        "installed %r, new copy %r: the %s stays, by the refresh and by the sweep" % (
            installed, new, "new copy" if new_wins else "installed file"),
        tail=TAIL,
        medium={"SETUP.LST": SWEEP_LIST, "A.TXT": A,
                "MFC30.DL_": Szdd(new), "MFCRULE.DL_": Szdd(new)},
        system={"MFC30.DLL": installed, SWEPT: installed},
        expect=Expect(dest={"A.TXT": A, SWEPT: new},
                      system={"MFC30.DLL": after, SWEPT: after}))


SCENARIOS = [pair_scenario(*pair) for pair in PAIRS]

FILES_ONLY = "[Files]\nA.TXT 1 A.TXT\n"
MFC_3_0, MFC_3_1 = Pe("3.0.0.0"), Pe("3.1.0.0")
CRT_2_0 = Pe("2.0.0.0")
DAMAGED = Cut(Szdd(MFC_3_1), 200)


def refresh(name, about, medium, expect, **more):
    return Scenario("version_refresh_" + name, about, tail=more.pop("tail", TAIL), expect=expect,
                    medium=dict({"SETUP.LST": FILES_ONLY, "A.TXT": A}, **medium), **more)


SCENARIOS += [
    refresh("second_after_damaged_first",
            "a damaged MFC30.DL_ shows its box; MSVCRT20.DLL is still refreshed",
            {"MFC30.DL_": DAMAGED, "MSVCRT20.DL_": Szdd(CRT_2_0)},
            system={"MFC30.DLL": MFC_3_0},
            expect=Expect(boxes=[BAD_FORMAT], dest={"A.TXT": A},
                          system={"MFC30.DLL": MFC_3_0, "MSVCRT20.DLL": CRT_2_0})),
    refresh("both_damaged_extractor_still_loaded",
            "both packed DLLs damaged: a box for each, in order, and the extractor is copied",
            {"MFC30.DL_": DAMAGED, "MSVCRT20.DL_": Cut(Szdd(CRT_2_0), 200),
             "ZADIVEVU.DLL": Extractor()},
            expect=Expect(boxes=[BAD_FORMAT, BAD_FORMAT],
                          dest={"A.TXT": A, "ZADIVEVU.DLL": Extractor()},
                          system={"MFC30.DLL": ABSENT, "MSVCRT20.DLL": ABSENT})),
    refresh("second_after_first_not_replaced",
            "MFC30.DLL cannot be replaced (a folder of its name): its box, and MSVCRT20.DLL "
            "is still refreshed",
            {"MFC30.DL_": Szdd(MFC_3_1), "MSVCRT20.DL_": Szdd(CRT_2_0)},
            system={"MFC30.DLL": FOLDER},
            expect=Expect(boxes=[Box("Error", "MFC30.DLL in the system directory could not be "
                                              "updated. It is in use, or the folder cannot be "
                                              "written. Close all programs and run setup again.",
                                     0x30)],
                          dest={"A.TXT": A},
                          system={"MFC30.DLL": FOLDER, "MSVCRT20.DLL": CRT_2_0})),
    refresh("only_first_packed",
            "MFC30.DL_ alone: MFC30.DLL refreshed, the installed MSVCRT20.DLL untouched",
            {"MFC30.DL_": Szdd(MFC_3_1)},
            system={"MFC30.DLL": MFC_3_0, "MSVCRT20.DLL": NOT_A_DLL},
            expect=Expect(dest={"A.TXT": A},
                          system={"MFC30.DLL": MFC_3_1, "MSVCRT20.DLL": NOT_A_DLL})),
    refresh("packed_file_stored_uncompressed",
            "an MFC30.DL_ that is a plain DLL is copied as it is",
            {"MFC30.DL_": MFC_3_1, "MSVCRT20.DL_": CRT_2_0},
            system={"MFC30.DLL": MFC_3_0},
            expect=Expect(dest={"A.TXT": A},
                          system={"MFC30.DLL": MFC_3_1, "MSVCRT20.DLL": CRT_2_0})),
    refresh("empty_packed_file",
            "an empty MFC30.DL_ has no version, so the installed one stays; an empty "
            "MSVCRT20.DL_ installs an empty MSVCRT20.DLL where none was",
            {"MFC30.DL_": "", "MSVCRT20.DL_": ""}, system={"MFC30.DLL": MFC_3_0},
            expect=Expect(dest={"A.TXT": A}, system={"MFC30.DLL": MFC_3_0, "MSVCRT20.DLL": ""})),
    refresh("packed_names_in_lower_case",
            "mfc30.dl_ and msvcrt20.dl_ on the medium are found as MFC30.DL_ and MSVCRT20.DL_",
            {"mfc30.dl_": Szdd(MFC_3_1), "msvcrt20.dl_": Szdd(CRT_2_0)},
            system={"MFC30.DLL": MFC_3_0},
            expect=Expect(dest={"A.TXT": A},
                          system={"MFC30.DLL": MFC_3_1, "MSVCRT20.DLL": CRT_2_0})),
    refresh("installed_name_in_lower_case",
            "an installed mfc30.dll is MFC30.DLL to the rule, and is replaced",
            {"MFC30.DL_": Szdd(MFC_3_1)}, system={"mfc30.dll": MFC_3_0},
            expect=Expect(dest={"A.TXT": A}, system={"MFC30.DLL": MFC_3_1})),
    refresh("destination_ends_in_backslash",
            "/D ending in a backslash: the DLLs are refreshed and nothing is left in it",
            {"MFC30.DL_": Szdd(MFC_3_1), "MSVCRT20.DL_": Szdd(CRT_2_0)},
            tail=r"/LSETUP.LST /DM:\APP" + "\\", system={"MFC30.DLL": MFC_3_0},
            expect=Expect(dest={"A.TXT": A},
                          system={"MFC30.DLL": MFC_3_1, "MSVCRT20.DLL": CRT_2_0})),
]
