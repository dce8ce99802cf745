#!/usr/bin/env python3
r"""The ordinary user's faults of run_faults.py for the Windows build under
Wine: LSTINST.EXE run by the ordinary user (tests/support/ordinary_user.py)
in a Wine prefix of that user's own (Wine refuses a prefix another user
owns), on a read-only and a root-owned target, an unwritable destination and
an unwritable system directory. Each case wants what the native build gives
(run_faults.py's OrdinaryUser), so a difference between the builds fails.

    python3 tests/faults/wine_user_faults.py --build-dir build/win32 [-v]

The template prefix comes from LSTINST_WINE_TEMPLATE (CTest sets it), else
<build>/wine-prefixes/template, made first if need be.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import ordinary_user  # noqa: E402
from harness.fixtures import Tools  # noqa: E402
from harness.wine import RELAY_REG, boxes_from_trace, run_wine  # noqa: E402
import run_faults  # noqa: E402
from run_faults import LIST_FAILED, not_updated  # noqa: E402

BUILD_DIR = None
PREFIX_SH = os.path.join(HERE, "..", "wine", "prefix.sh")
BAD_DEST = ("Decompression Error", "Invalid destination file handle.")


class OrdinaryUserWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which("wine") is None:
            raise unittest.SkipTest("wine is not installed")
        try:
            ordinary_user.account()
        except ordinary_user.Unavailable as e:
            raise unittest.SkipTest("no ordinary user: %s" % e)
        why = ordinary_user.unreachable(os.path.join(BUILD_DIR, "bin", "LSTINST.EXE"))
        if why:
            raise unittest.SkipTest(why)
        cls.scratch = ordinary_user.scratch_dir("lstinst-wine-user-")
        env = ordinary_user.environment(cls.scratch)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.setdefault("LSTINST_WINE_TEMPLATE",
                       os.path.join(BUILD_DIR, "wine-prefixes", "template"))
        cls.prefix = env["LSTINST_TEST_WINEPREFIX"]
        env.update(WINEPREFIX=cls.prefix, WINEARCH="win32", WINEDEBUG="-all")
        cls.env = env
        # The template as the suite's user, the user's copy and its relay
        # trace of MessageBoxA (the boxes) as the ordinary user.
        subprocess.run(["sh", "-c", '. "$1" && lstinst_make_wine_prefix "$2"', "sh", PREFIX_SH,
                        env["LSTINST_WINE_TEMPLATE"]], check=True)
        subprocess.run(ordinary_user.command(["sh", "-c", '. "$1" && lstinst_wine_prefix', "sh",
                                              PREFIX_SH]), env=env, check=True)
        reg = os.path.join(cls.scratch, "relay.reg")
        with open(reg, "w", newline="") as f:
            f.write(RELAY_REG)
        ordinary_user.give(reg)
        p = run_wine(ordinary_user.command(["wine", "regedit", "Z:" + reg.replace("/", "\\")]),
                     env=env, timeout=300)
        if p.returncode != 0:
            raise subprocess.CalledProcessError(p.returncode, p.args, p.stdout, p.stderr)
        cls.sysdir = os.path.join(cls.prefix, "drive_c", "windows", "system32")
        # DLLs from the build's mkpe.exe, run under Wine as the suite's user.
        cls.tools = Tools("wine", BUILD_DIR, [], lambda argv: subprocess.run(
            [os.path.join(HERE, "..", "wine", "run-exe")] + argv, stdin=subprocess.DEVNULL,
            capture_output=True, timeout=300))

    @classmethod
    def tearDownClass(cls):
        subprocess.run(ordinary_user.command(["wineserver", "-k"]), env=cls.env,
                       capture_output=True)
        cls.tools.close()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def install(self):
        """M:\\MEDIUM with LSTINST.EXE and an [Files] entry for A.TXT, and
        M:\\APP holding an older A.TXT, all the user's."""
        base = tempfile.mkdtemp(dir=self.scratch)
        self.addCleanup(shutil.rmtree, base, True)
        root = os.path.join(base, "m")
        self.medium, self.dest = os.path.join(root, "MEDIUM"), os.path.join(root, "APP")
        os.makedirs(self.medium)
        os.makedirs(self.dest)
        shutil.copy(os.path.join(BUILD_DIR, "bin", "LSTINST.EXE"), self.medium)
        self.write(self.medium, "A.TXT", b"new a\r\n")
        self.write(self.medium, "SETUP.LST", b"[Files]\nA.TXT 1 A.TXT\n")
        self.write(self.dest, "A.TXT", b"old a\r\n")
        ordinary_user.give(base)
        link = os.path.join(self.prefix, "dosdevices", "m:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(root, link)

    def write(self, folder, name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    def run_tool(self):
        """The boxes of one run as the user, which must end with exit code 0."""
        env = dict(self.env, WINEDEBUG="-all,+relay",
                   LSTINST_E2E_COMMAND_LINE=r"M:\MEDIUM\LSTINST.EXE /LSETUP.LST /DM:\APP")
        launcher = os.path.join(BUILD_DIR, "tests", "e2e", "e2e_launcher.exe")
        p = run_wine(ordinary_user.command(["wine", launcher]), cwd=self.medium, env=env,
                     stdin=subprocess.DEVNULL, timeout=300)
        self.assertIn(b"exit=0", p.stdout, p.stderr.decode(errors="replace")[-2000:])
        return [(b.caption, b.text) for b in boxes_from_trace(p.stderr.decode(errors="replace"))]

    def read(self, name):
        with open(os.path.join(self.dest, name), "rb") as f:
            return f.read()

    def test_read_only_target(self):
        self.install()
        os.chmod(os.path.join(self.dest, "A.TXT"), 0o444)
        self.assertEqual(self.run_tool(), [BAD_DEST, LIST_FAILED])
        self.assertEqual(self.read("A.TXT"), b"old a\r\n")

    def test_root_owned_target(self):
        """Renamed over whole, as natively: the folder is the user's."""
        if os.geteuid() != 0:
            self.skipTest("not root: cannot make a file that another user owns")
        self.install()
        os.chown(os.path.join(self.dest, "A.TXT"), 0, 0)
        self.assertEqual(self.run_tool(), [])
        self.assertEqual(self.read("A.TXT"), b"new a\r\n")

    def test_unwritable_destination(self):
        self.install()
        os.remove(os.path.join(self.dest, "A.TXT"))
        os.chmod(self.dest, 0o555)
        self.assertEqual(self.run_tool(), [BAD_DEST, LIST_FAILED])
        self.assertEqual(os.listdir(self.dest), [])

    def test_unwritable_system_directory(self):
        """The newer MFC30.DLL cannot go in: the box names it, and the
        installed one stays."""
        self.install()
        installed = os.path.join(self.sysdir, "MFC30.DLL")
        old = self.tools.pe("3.0.0.0")
        self.write(self.sysdir, "MFC30.DLL", old)
        self.write(self.medium, "MFC30.DL_", self.tools.pe("3.1.0.0"))
        ordinary_user.give(self.medium)
        mode = os.stat(self.sysdir).st_mode
        os.chmod(self.sysdir, 0o555)
        self.addCleanup(os.chmod, self.sysdir, mode)
        self.addCleanup(os.remove, installed)
        boxes = self.run_tool()
        with open(installed, "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(boxes, [not_updated("MFC30.DLL")])


def use_build_dir(path):
    global BUILD_DIR
    BUILD_DIR = path


if __name__ == "__main__":
    run_faults.main(use_build_dir)
