r"""lstcheck --against-log: after each agreement run (agreement.py), the
run's own log (LSTINST_LOG) must agree with the plan, exit 0 and no finding;
and the log of the clean medium, changed in one field at a time, must be
found to differ (exit 1) with a log-differs finding at the changed record's
list line."""
import json
import os

RUN_LOG = "M:\\RUNLOG.JSONL"


def host_log(root):
    return os.path.join(root, "RUNLOG.JSONL")


def _swapped(value, a, b):
    return b if value == a else a


# (event, field, change): each change gives a log that differs in one field.
CHANGES = [
    ("entry", "line", lambda v: v + 1),
    ("entry", "source", lambda v: v + "X"),
    ("entry", "target", lambda v: v + "X"),
    ("entry", "kind", lambda v: _swapped(v, "szdd", "plain")),
    ("entry", "size", lambda v: 1 if v is None else v + 1),
    ("entry", "result", lambda v: _swapped(v, "ok", "failed")),
    ("runtime", "installed", lambda v: "9.9"),
    ("runtime", "new", lambda v: "0.1"),
    ("runtime", "decision", lambda v: _swapped(v, "keep", "replace")),
    ("runtime", "result", lambda v: _swapped(v, "ok", "failed")),
    ("sweep", "new", lambda v: "0.1"),
    ("sweep", "decision", lambda v: _swapped(v, "keep", "replace")),
    ("sweep", "result", lambda v: _swapped(v, "ok", "failed")),
]


def list_line(records, record):
    """The list line a finding about `record` stands at (0: none)."""
    if record["event"] == "entry":
        return record["line"]
    if record["event"] == "sweep":
        for r in records:
            if r["event"] == "entry" and r["pass"] == "mfcdll" and \
                    r["target"].upper() == record["dll"].upper():
                return r["line"]
    return 0


def changed_logs(records):
    """(what, records, line) for every one-field change, and for a dropped
    entry and a dropped end."""
    for i, r in enumerate(records):
        for event, name, change in CHANGES:
            if r["event"] != event or r.get("result") == "skipped":
                continue
            changed = [dict(x) for x in records]
            changed[i][name] = change(r[name])
            yield ("%s %d: %s %r -> %r" % (event, i + 1, name, r[name], changed[i][name]),
                   changed, list_line(records, r))
        if r["event"] == "entry":
            yield ("entry %d dropped" % (i + 1), records[:i] + records[i + 1:],
                   list_line(records, r))
    if records and records[-1]["event"] == "end":
        yield ("end dropped", records[:-1], 0)


def read_log(root):
    with open(host_log(root), encoding="ascii") as f:
        return [json.loads(line) for line in f]


def write_log(path, records):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        for r in records:
            f.write(json.dumps(r, separators=(",", ":")) + "\n")


def against(run_check, log_path):
    return run_check(["--against-log", ("path", log_path)])


def check_run(run_check, root, mutate):
    """The run's own log agrees; with `mutate`, every one-field change of it
    is found."""
    problems = []
    code, out, err = against(run_check, host_log(root))
    if code != 0 or out.strip():
        problems.append("--against-log on the run's own log: exit %r, said %r %r" % (
            code, out, err))
    if not mutate:
        return problems
    records = read_log(root)
    changed_path = os.path.join(root, "CHANGED.JSONL")
    changes = list(changed_logs(records))
    if len(changes) < len(CHANGES):
        problems.append("only %d changed logs from %r" % (len(changes), records))
    for what, changed, line in changes:
        write_log(changed_path, changed)
        code, out, err = against(run_check, changed_path)
        where = "SETUP.LST:%d: error: log-differs:" % line if line else \
            "SETUP.LST: error: log-differs:"
        if code != 1 or where not in out:
            problems.append("%s: exit %r, want 1 with %r; said %r %r" % (
                what, code, where, out, err))
    return problems
