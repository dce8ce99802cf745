"""What a scenario says: the medium, the directories before the run, the
command line, and everything expected afterwards."""
from dataclasses import dataclass, field, replace
from typing import Dict, List, Optional


# Where a scenario with expected records has its run log: beside the medium,
# on drive M:, the same Windows path on both builds.
RUN_LOG = "M:\\RUNLOG.JSONL"


@dataclass(frozen=True)
class Box:
    caption: str
    text: str
    style: int = 0


@dataclass(frozen=True)
class Prompt:
    """The Retry/Cancel prompt for a missing source (native build only: Wine
    without a display answers it with Cancel before anyone sees it)."""
    path: str
    answer: str  # "retry" or "cancel"


class _Sentinel:
    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return self.name


ANY = _Sentinel("ANY")        # the file must exist; its bytes are not checked
ABSENT = _Sentinel("ABSENT")  # the file must not exist


@dataclass
class Expect:
    """What a run must leave behind. `dest` is the complete set of files in
    the destination directory; `system` names only the files it checks."""
    boxes: List[Box] = field(default_factory=list)
    prompts: Optional[List[Prompt]] = None  # None: not checked
    dest: Optional[Dict[str, object]] = None  # None: destination not checked
    system: Dict[str, object] = field(default_factory=dict)
    absent: List[str] = field(default_factory=list)  # paths below the drive M: folder
    medium_after: Dict[str, object] = field(default_factory=dict)  # files the run adds to the medium
    # The run log's records (LSTINST_LOG); None: the run gets no log.
    records: Optional[List[dict]] = None


@dataclass
class PlatformDifference:
    """Where Wine's platform behaves otherwise than the native layer, by its
    own doing: what differs, and what the Windows build must show instead."""
    note: str
    boxes: Optional[List[Box]] = None
    dest: Optional[Dict[str, object]] = None
    system: Optional[Dict[str, object]] = None
    absent: Optional[List[str]] = None


@dataclass
class Scenario:
    name: str
    about: str
    tail: str                                   # command-line tail, byte for byte
    expect: Expect
    medium: Dict[str, object] = field(default_factory=dict)
    dest: Optional[Dict[str, object]] = field(default_factory=dict)  # None: no folder
    system: Dict[str, object] = field(default_factory=dict)
    medium_dir: str = "MEDIUM"                  # M:\MEDIUM
    program_dir: str = ""                       # where Windows starts it; "" is M:\<medium_dir>
    dest_dir: str = "APP"                       # M:\APP
    cwd: str = ""                               # where the run starts, below M:; "" is the medium
    drives: Dict[str, str] = field(default_factory=dict)  # extra letter -> folder below the M: folder
    answers: str = ""                           # LSTINST_ANSWERS (native prompts)
    run_log: str = RUN_LOG                      # LSTINST_LOG, when expect.records is set
    on_wine: Optional[PlatformDifference] = None

    def expect_for(self, build):
        """The expectation for one build, with Wine's recorded differences."""
        e = self.expect
        records = records_for(build, e.records)
        d = self.on_wine if build == "wine" else None
        if d is None:
            return replace(e, records=records)
        return Expect(
            boxes=e.boxes if d.boxes is None else d.boxes,
            prompts=None,
            dest=e.dest if d.dest is None else d.dest,
            system=e.system if d.system is None else d.system,
            absent=e.absent if d.absent is None else d.absent,
            medium_after=e.medium_after,
            records=records,
        )


# Boxes every scenario file uses.
def error_box(text):
    return Box("Error", text, 0)


def lz_box(text):
    return Box("Decompression Error", text, 0x30)


NO_LIST = error_box("No LST file specified")
NO_DEST = error_box("No destination directory specified")
LIST_FAILED = error_box("Failed to process LST file")
MFC_FAILED = error_box("Failed to copy MFC DLLs")
VALUE_TOO_LONG = error_box("A command line value is longer than 259 characters.")
NO_EXTRACTOR_FILES = error_box("ZADivevu.DLL not loaded, cannot decompress LSZ files")
NO_EXTRACTOR_MFC = error_box("ZADivevu.DLL not loaded, cannot decompress LSZ file")
BAD_SOURCE = lz_box("The source file handle is not valid.")
BAD_FORMAT = lz_box("Unrecognizable source file format.")
BAD_DEST = lz_box("Invalid destination file handle.")
WRITE_FAILED = lz_box("Failed to write the destination file.")  # LZ32's -4


# The run log's records. Wine's own doings, the same in every scenario:
# without a display its MessageBoxA returns -1 at once, so a box's answer is
# null; and it shows no Retry/Cancel prompt, which the native layer logs as a
# box of its own.
WINE_RECORDS_NOTE = ("Wine without a display: MessageBoxA returns -1 (answer null), and no "
                     "Retry/Cancel prompt is shown")
NATIVE_ONLY = "native only"  # a record's mark: the native prompt


class SizeOf:
    """The size of a scenario file's bytes, for an entry record's size."""

    def __init__(self, content):
        self.content = content

    def __repr__(self):
        return "SizeOf(%r)" % (self.content,)


def record(event, **fields):
    return dict(event=event, **fields)


def box_record(box):
    return record("box", caption=box.caption, text=box.text, style=box.style, answer="ok")


def prompt_record(path, answer):
    r = record("box", caption="Open File",
               text="Cannot find %s.\nInsert the disk that holds it and choose Retry, or choose "
                    "Cancel." % path, style=0x35, answer=answer)
    r[NATIVE_ONLY] = True
    return r


def records_for(build, records):
    if records is None:
        return None
    out = []
    for r in records:
        if r.get(NATIVE_ONLY) and build == "wine":
            continue
        r = {k: v for k, v in r.items() if k != NATIVE_ONLY}
        if build == "wine" and r["event"] == "box":
            r["answer"] = None
        out.append(r)
    return out
