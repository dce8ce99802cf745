"""Runs scenarios on one build and checks what each run left behind."""
import fnmatch
import json
import os
import shutil
import stat
import tempfile
from dataclasses import dataclass, field
from typing import List

from .fixtures import FOLDER, Folder, ToolMissing, all_needs, materialise, split_attributes
from .model import ABSENT, ANY, SizeOf


@dataclass
class RunResult:
    exit_code: int
    boxes: list
    prompts: list
    log: str = ""  # what to show when the scenario fails
    records: list = None  # the run log's records, when the scenario asks for them


@dataclass
class Outcome:
    name: str
    status: str  # "pass", "fail", "skip"
    problems: List[str] = field(default_factory=list)


def write_files(folder, files, tools):
    """Writes a scenario's files: a `Folder()` or a nested dict is a folder
    (the dict's files in it), and a name with "/" a file in a folder below."""
    os.makedirs(folder, exist_ok=True)
    for name, content in files.items():
        content, read_only = split_attributes(content)
        path = os.path.join(folder, name)
        if isinstance(content, dict):
            write_files(path, content, tools)
            continue
        if isinstance(content, Folder):
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(materialise(content, tools))
        if read_only:
            os.chmod(path, 0o444)


def snapshot(folder):
    """{name below `folder`, "/" between folders: its bytes, or FOLDER} of
    everything in it, folders' contents included."""
    out = {}
    for n in os.listdir(folder):
        p = os.path.join(folder, n)
        if os.path.isdir(p):
            out[n] = FOLDER
            out.update({n + "/" + k: v for k, v in snapshot(p).items()})
        else:
            with open(p, "rb") as f:
                out[n] = f.read()
    return out


def flatten(files, tools):
    """A scenario's files as `snapshot` gives them once written."""
    out = {}
    for name, content in files.items():
        content = split_attributes(content)[0]
        parts = name.split("/")
        out.update({"/".join(parts[:i]): FOLDER for i in range(1, len(parts))})
        if isinstance(content, dict):
            out[name] = FOLDER
            out.update({name + "/" + k: v for k, v in flatten(content, tools).items()})
        else:
            out[name] = FOLDER if isinstance(content, Folder) else materialise(content, tools)
    return out


def make_writable(top):
    for root, dirs, files in os.walk(top):
        for n in dirs + files:
            p = os.path.join(root, n)
            if not os.path.islink(p):
                os.chmod(p, os.stat(p).st_mode | stat.S_IWUSR)


def find_nocase(folder, name):
    try:
        for n in os.listdir(folder):
            if n.upper() == name.upper():
                return os.path.join(folder, n)
    except OSError:
        pass
    return None


def show(data):
    text = repr(data[:60])
    return text + ("... (%d bytes)" % len(data) if len(data) > 60 else "")


def check_content(where, got_path, want, tools, problems):
    if want is ABSENT:
        if got_path is not None:
            problems.append("%s: must not exist" % where)
        return
    if got_path is None:
        problems.append("%s: missing" % where)
        return
    if want is ANY:
        return
    if isinstance(want, (Folder, dict)):
        if not os.path.isdir(got_path):
            problems.append("%s: not a folder" % where)
        elif isinstance(want, dict):
            got, wanted = snapshot(got_path), flatten(want, tools)
            for name in sorted(set(got) | set(wanted)):
                if got.get(name) != wanted.get(name):
                    problems.append("%s/%s: %s" % (where, name, "unexpected" if name not in wanted
                                                   else "missing" if name not in got
                                                   else "differs"))
        return
    want_bytes = materialise(split_attributes(want)[0], tools)
    with open(got_path, "rb") as f:
        got = f.read()
    if got != want_bytes:
        problems.append("%s: content differs: got %s, want %s" % (where, show(got), show(want_bytes)))


def run_log_env(scenario):
    """LSTINST_LOG for a scenario that expects records; nothing otherwise."""
    return {"LSTINST_LOG": scenario.run_log} if scenario.expect.records is not None else {}


def read_run_log(scenario, root):
    """The records of the run log, which a scenario keeps on drive M:."""
    if scenario.expect.records is None:
        return None
    if not scenario.run_log.upper().startswith("M:\\"):
        return []
    path = os.path.join(root, *scenario.run_log[3:].split("\\"))
    if not os.path.isfile(path):
        return []
    with open(path, "rb") as f:
        data = f.read()
    # Plain ASCII, one object a line, each line ended.
    text = data.decode("ascii")
    if text and not text.endswith("\n"):
        return [{"unended last line": text.rsplit("\n", 1)[-1]}]
    return [json.loads(line) for line in text.splitlines()]


def resolve_records(records, tools):
    return [{k: len(materialise(v.content, tools)) if isinstance(v, SizeOf) else v
             for k, v in r.items()} for r in records]


def check_records(got, want, problems):
    if got == want:
        return
    lines = ["run log records differ:"]
    for i in range(max(len(got), len(want))):
        g = got[i] if i < len(got) else "(none)"
        w = want[i] if i < len(want) else "(none)"
        if g != w:
            lines.append("  record %d:\n    got:  %s\n    want: %s" % (i + 1, g, w))
    problems.append("\n".join(lines))


def check(scenario, build, root, medium_before, result, sysdir, tools):
    expect = scenario.expect_for(build)
    problems = []
    if result.exit_code != 0:
        problems.append("exit code %r, want 0" % result.exit_code)
    if result.boxes != expect.boxes:
        problems.append("boxes differ:\n      got:  %s\n      want: %s" % (
            "\n            ".join(map(repr, result.boxes)) or "(none)",
            "\n            ".join(map(repr, expect.boxes)) or "(none)"))
    if expect.records is not None:
        check_records(result.records, resolve_records(expect.records, tools), problems)
    if build == "native" and expect.prompts is not None and result.prompts != expect.prompts:
        problems.append("prompts differ: got %r, want %r" % (result.prompts, expect.prompts))

    if expect.dest is not None:
        dest = os.path.join(root, scenario.dest_dir)
        present = sorted(os.listdir(dest)) if os.path.isdir(dest) else []
        wanted = {n.split("/")[0] for n, c in expect.dest.items() if c is not ABSENT}
        for extra in sorted(set(present) - wanted):
            problems.append("destination: unexpected %s" % extra)
        for name, want in expect.dest.items():
            path = os.path.join(dest, name)
            check_content("destination %s" % name, path if os.path.lexists(path) else None,
                          want, tools, problems)

    for name, want in expect.system.items():
        check_content("system directory %s" % name, find_nocase(sysdir, name), want, tools, problems)

    # The tool's temporary files (LST<hex>.tmp) never outlive a run.
    if os.path.isdir(sysdir):
        for n in sorted(os.listdir(sysdir)):
            if fnmatch.fnmatch(n.lower(), "lst*.tmp"):
                problems.append("system directory: temporary file %s left" % n)

    for rel in expect.absent:
        if os.path.lexists(os.path.join(root, rel)):
            problems.append("%s: must not exist" % rel)

    after = snapshot(os.path.join(root, scenario.medium_dir))
    wanted = dict(medium_before)
    wanted.update(flatten(expect.medium_after, tools))
    if after != wanted:
        changed = sorted(n for n in set(after) | set(wanted) if after.get(n) != wanted.get(n))
        problems.append("medium changed: %s" % ", ".join(changed))
    return problems


def run_scenario(scenario, backend, tools):
    needs = (all_needs(scenario.medium) | all_needs(scenario.dest or {})
             | all_needs(scenario.system))
    for e in (scenario.expect, scenario.on_wine):
        for files in (getattr(e, "dest", None), getattr(e, "system", None)):
            if files:
                needs |= all_needs({k: v for k, v in files.items() if v not in (ANY, ABSENT)})
    missing = tools.missing(needs)
    if missing:
        return Outcome(scenario.name, "skip", ["needs %s, not built yet" % ", ".join(missing)])

    base = tempfile.mkdtemp(prefix="lstinst-e2e-")
    root = os.path.join(base, "drive-m")
    try:
        try:
            medium = os.path.join(root, scenario.medium_dir)
            write_files(medium, scenario.medium, tools)
            if scenario.dest is not None:
                write_files(os.path.join(root, scenario.dest_dir), scenario.dest, tools)
            for folder in list(scenario.drives.values()) + [scenario.cwd]:
                os.makedirs(os.path.join(root, folder), exist_ok=True)
        except ToolMissing as e:
            return Outcome(scenario.name, "skip", ["needs %s, not built yet" % e])
        medium_before = snapshot(medium)
        shutil.copy2(backend.exe_path, os.path.join(medium, backend.exe_name))
        medium_before[backend.exe_name] = open(backend.exe_path, "rb").read()

        with backend.session(scenario, base, root, tools) as session:
            result = session.run()
            problems = check(scenario, backend.build, root, medium_before, result,
                             session.sysdir, tools)
            if hasattr(session, "unexpected_changes"):
                problems += session.unexpected_changes()
        if problems and result.log:
            problems.append("output of the run:\n" + result.log)
        return Outcome(scenario.name, "fail" if problems else "pass", problems)
    finally:
        make_writable(base)
        shutil.rmtree(base, ignore_errors=True)
