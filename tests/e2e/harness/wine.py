"""The Windows build under Wine: LSTINST.EXE on the medium, started through
e2e_launcher.exe with an exact command line, in the e2e tests' own 32-bit
prefix; boxes read from the relay trace of user32.MessageBoxA."""
import contextlib
import fcntl
import fnmatch
import os
import re
import shutil
import subprocess
import tempfile

from .model import Box
from .runner import RunResult, read_run_log, run_log_env, write_files

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX_SH = os.path.join(HERE, "..", "..", "wine", "prefix.sh")

# System-directory files a run may touch: snapshotted before, put back after.
TOUCHED = ("mfc*.dll", "msvcrt20.dll")

RELAY_REG = ('REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Debug]\r\n'
             '"RelayInclude"="MessageBoxA"\r\n')

def run_wine(argv, timeout, **kwargs):
    """subprocess.run of a Wine command with its output in files, read when
    the program ends: the first Wine program of a prefix starts the
    prefix's system processes, which inherit its standard handles and live
    until the wineserver ends, seconds after the last program, so a reader
    of a pipe would wait for them on every run. On a timeout the exception
    carries what was written."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        def written(f):
            f.seek(0)
            return f.read()
        try:
            p = subprocess.run(argv, stdout=out, stderr=err, timeout=timeout, **kwargs)
        except subprocess.TimeoutExpired as e:
            e.stdout, e.stderr = written(out), written(err)
            raise
        return subprocess.CompletedProcess(p.args, p.returncode, written(out), written(err))


CALL = re.compile(r"Call user32\.MessageBoxA\((.*)\) ret=[0-9a-fA-F]+\s*$")


def unescape(body):
    """The text of a string as Wine's trace prints it between double quotes."""
    out, i = bytearray(), 0
    simple = {"n": 10, "r": 13, "t": 9, "\\": 92, '"': 34, "'": 39, "a": 7, "b": 8,
              "f": 12, "v": 11, "0": 0}
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("latin-1")
            i += 1
            continue
        n = body[i + 1] if i + 1 < len(body) else ""
        if n == "x":
            m = re.match(r"[0-9a-fA-F]{1,2}", body[i + 2:])
            out.append(int(m.group(0), 16))
            i += 2 + len(m.group(0))
        elif n in "01234567" and re.match(r"[0-7]{3}", body[i + 1:i + 4]):
            out.append(int(body[i + 1:i + 4], 8))
            i += 4
        elif n in simple:
            out.append(simple[n])
            i += 2
        else:
            out += ("\\" + n).encode("latin-1")
            i += 2
    return out.decode("cp1252", errors="replace")


def parse_args(args):
    """MessageBoxA's four arguments: hwnd, text, caption, style."""
    values, i = [], 0
    while i < len(args):
        m = re.match(r"([0-9a-fA-F]+)", args[i:])
        if not m:
            raise ValueError("cannot read relay arguments: " + args)
        number = m.group(1)
        i += len(number)
        if args[i:i + 2] == ' "':
            j, body = i + 2, []
            while args[j] != '"':
                if args[j] == "\\":
                    body.append(args[j:j + 2])
                    j += 2
                else:
                    body.append(args[j])
                    j += 1
            values.append(unescape("".join(body)))
            i = j + 1
        else:
            values.append(None if int(number, 16) == 0 else number)
        if args[i:i + 1] == ",":
            i += 1
    return values


def boxes_from_trace(stderr):
    boxes = []
    for line in stderr.splitlines():
        m = CALL.search(line)
        if m:
            owner, text, caption, style = parse_args(m.group(1))
            # No box of the run has an owner window: one that had shows as a
            # caption no scenario expects.
            if owner is not None:
                caption = "(owner %s) %s" % (owner, caption)
            boxes.append(Box(caption, text, int(style or "0", 16)))
    return boxes


def listing(folder):
    out = {}
    for n in os.listdir(folder):
        p = os.path.join(folder, n)
        if os.path.isfile(p):
            st = os.stat(p)
            out[n] = (st.st_size, st.st_mtime_ns, st.st_mode)
    return out


class WineBackend:
    build = "wine"
    exe_name = "LSTINST.EXE"

    def __init__(self, build_dir):
        self.exe_path = os.path.join(build_dir, "bin", "LSTINST.EXE")
        self.launcher = os.path.join(build_dir, "tests", "e2e", "e2e_launcher.exe")
        self.prefix = os.path.abspath(
            os.environ.get("LSTINST_E2E_WINEPREFIX") or os.environ.get("LSTINST_TEST_WINEPREFIX")
            or os.path.join(os.environ.get("TMPDIR", "/tmp"), "lstinst-wine-e2e-%d" % os.getuid()))
        self.sysdir = os.path.join(self.prefix, "drive_c", "windows", "system32")
        self.lock = None

    def env(self, **extra):
        env = dict(os.environ)
        # No display: a box returns at once instead of waiting for a click.
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(WINEPREFIX=self.prefix, WINEARCH="win32", WINEDEBUG="-all")
        env.update(extra)
        return env

    def available(self):
        for p in (self.exe_path, self.launcher):
            if not os.path.isfile(p):
                return "%s is not built" % p
        if shutil.which("wine") is None:
            return "wine is not installed"
        # One e2e run at a time per prefix: scenarios re-point its drives and
        # change its system directory.
        self.lock = open(self.prefix + ".e2e-lock", "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        subprocess.run(["sh", "-c", '. "$1" && lstinst_wine_prefix', "sh", PREFIX_SH],
                       env=dict(self.env(), LSTINST_TEST_WINEPREFIX=self.prefix), check=True)
        stamp = os.path.join(self.prefix, ".lstinst-e2e-relay")
        if not os.path.exists(stamp):
            reg = os.path.join(self.prefix, "e2e-relay.reg")
            with open(reg, "w", newline="") as f:
                f.write(RELAY_REG)
            p = run_wine(["wine", "regedit", "Z:" + reg.replace("/", "\\")], env=self.env(),
                         timeout=120)
            if p.returncode != 0:
                raise subprocess.CalledProcessError(p.returncode, p.args, p.stdout, p.stderr)
            open(stamp, "w").close()
        return None

    def end_server(self):
        """Ends the prefix's wineserver and the system processes the runs so
        far started: the next program starts them anew, with its own
        display."""
        for flag in ("-k", "-w"):
            subprocess.run(["wineserver", flag], env=self.env(), stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=120)

    def run_exe(self, argv):
        return run_wine(["wine"] + argv, env=self.env(), stdin=subprocess.DEVNULL, timeout=120)

    def close(self):
        if self.lock:
            self.lock.close()

    @contextlib.contextmanager
    def session(self, scenario, base, root, tools):
        s = WineSession(self, scenario, base, root, tools)
        try:
            yield s
        finally:
            s.restore()


class WineSession:
    def __init__(self, backend, scenario, base, root, tools):
        self.backend, self.scenario, self.root = backend, scenario, root
        self.sysdir = backend.sysdir
        self.dosdevices = os.path.join(backend.prefix, "dosdevices")
        self.backup = os.path.join(base, "system-backup")
        os.makedirs(self.backup)

        # Drive links, remembered so that they can be put back.
        self.links = {}
        drives = {"m": ""}
        drives.update({k.lower(): v for k, v in scenario.drives.items()})
        for letter, folder in drives.items():
            link = os.path.join(self.dosdevices, letter + ":")
            self.links[link] = os.readlink(link) if os.path.islink(link) else None
            if os.path.lexists(link):
                os.remove(link)
            os.symlink(os.path.join(root, folder) if folder else root, link)

        # The system directory as the scenario has it.
        names = {n.lower() for n in scenario.system} | {n.lower() for n in scenario.expect.system}
        if scenario.on_wine and scenario.on_wine.system:
            names |= {n.lower() for n in scenario.on_wine.system}
        self.touched = lambda n: n.lower() in names or any(
            fnmatch.fnmatch(n.lower(), p) for p in TOUCHED)
        self.saved = []
        for n in os.listdir(self.sysdir):
            if self.touched(n):
                p = os.path.join(self.sysdir, n)
                if os.path.isdir(p):  # a scenario's folder that outlived its run
                    shutil.rmtree(p)
                    continue
                shutil.copy2(p, os.path.join(self.backup, n))
                self.saved.append(n)
                os.chmod(p, 0o644)
                os.remove(p)
        write_files(self.sysdir, scenario.system, tools)
        self.before = listing(self.sysdir)

    def unexpected_changes(self):
        after = listing(self.sysdir)
        return ["system directory: %s changed unexpectedly" % n
                for n in sorted(set(after) | set(self.before))
                if not self.touched(n) and after.get(n) != self.before.get(n)]

    def run(self):
        folder = self.scenario.program_dir or "M:\\" + self.scenario.medium_dir
        program = folder.rstrip("\\") + "\\" + self.backend.exe_name
        if " " in program or "\t" in program:
            program = '"%s"' % program
        command_line = program + (" " + self.scenario.tail if self.scenario.tail else "")
        env = self.backend.env(LSTINST_E2E_COMMAND_LINE=command_line, WINEDEBUG="-all,+relay",
                               **run_log_env(self.scenario))
        try:
            p = run_wine(["wine", self.backend.launcher],
                         cwd=os.path.join(self.root, self.scenario.cwd or self.scenario.medium_dir),
                         env=env,
                         stdin=subprocess.DEVNULL, timeout=120)
            out, err = p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace")
            m = re.search(r"exit=(\d+)", out)
            code = int(m.group(1)) if m else "launcher failed (%d)" % p.returncode
        except subprocess.TimeoutExpired as e:
            code, out, err = "timeout", "", (e.stderr or b"").decode(errors="replace")
        calls = [line for line in err.splitlines()
                 if "Call user32.MessageBoxA" in line or "launcher:" in line or ":err:" in line]
        return RunResult(code, boxes_from_trace(err), [], "\n".join(calls)[-3000:],
                         read_run_log(self.scenario, self.root))

    def restore(self):
        for n in os.listdir(self.sysdir):
            if self.touched(n):
                p = os.path.join(self.sysdir, n)
                if os.path.isdir(p) and not os.path.islink(p):
                    shutil.rmtree(p)
                    continue
                os.chmod(p, 0o644)
                os.remove(p)
        for n in self.saved:
            shutil.copy2(os.path.join(self.backup, n), os.path.join(self.sysdir, n))
        for link, target in self.links.items():
            if os.path.lexists(link):
                os.remove(link)
            if target is not None:
                os.symlink(target, link)
