"""The native build: build/<dir>/bin/lstinst in a fresh prefix per scenario,
boxes and prompts read from LSTINST_BOXLOG."""
import contextlib
import json
import os
import subprocess

from .model import Box, Prompt
from .runner import RunResult, read_run_log, run_log_env, write_files


def read_box_log(path):
    boxes, prompts = [], []
    if not os.path.exists(path):
        return boxes, prompts
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip():
                continue
            record = json.loads(line)
            if record.get("kind") == "box":
                boxes.append(Box(record["caption"], record["text"], record["style"]))
            elif record.get("kind") == "prompt":
                prompts.append(Prompt(record["path"], record["answer"]))
    return boxes, prompts


class NativeBackend:
    build = "native"
    exe_name = "lstinst"

    def __init__(self, build_dir):
        self.exe_path = os.path.join(build_dir, "bin", "lstinst")

    def available(self):
        if os.path.isfile(self.exe_path):
            return None
        return "%s is not built" % self.exe_path

    def close(self):
        pass

    @contextlib.contextmanager
    def session(self, scenario, base, root, tools):
        yield NativeSession(self, scenario, base, root, tools)


class NativeSession:
    def __init__(self, backend, scenario, base, root, tools):
        self.scenario = scenario
        self.root = root
        self.prefix = os.path.join(base, "prefix")
        self.sysdir = os.path.join(self.prefix, "drive_c", "windows", "system32")
        self.exe = os.path.join(root, scenario.medium_dir, backend.exe_name)
        self.boxlog = os.path.join(base, "boxes.jsonl")
        dosdevices = os.path.join(self.prefix, "dosdevices")
        os.makedirs(dosdevices)
        os.symlink(root, os.path.join(dosdevices, "m:"))
        for letter, folder in scenario.drives.items():
            os.symlink(os.path.join(root, folder), os.path.join(dosdevices, letter.lower() + ":"))
        write_files(self.sysdir, scenario.system, tools)

    def run(self):
        env = dict(os.environ)
        env.update(WINEPREFIX=self.prefix, LSTINST_BOXLOG=self.boxlog,
                   LSTINST_ANSWERS=self.scenario.answers, **run_log_env(self.scenario))
        # One argument: the layer joins the arguments with single blanks, so
        # this gives the tail byte for byte.
        argv = [self.exe] + ([self.scenario.tail] if self.scenario.tail else [])
        try:
            cwd = os.path.join(self.root, self.scenario.cwd or self.scenario.medium_dir)
            p = subprocess.run(argv, cwd=cwd, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            code, out = p.returncode, p.stdout + p.stderr
        except subprocess.TimeoutExpired as e:
            code, out = "timeout", (e.stdout or b"") + (e.stderr or b"")
        boxes, prompts = read_box_log(self.boxlog)
        return RunResult(code, boxes, prompts, out.decode(errors="replace")[-3000:],
                         read_run_log(self.scenario, self.root))
