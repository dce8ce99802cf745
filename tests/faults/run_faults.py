#!/usr/bin/env python3
r"""Real faults against the native build: a full disk under the system
directory and under the destination (a small tmpfs; needs root, skipped with
a message where mounting is refused), the tool killed with SIGKILL in the
middle of a large copy into the system directory and of a [Files] entry over
an installed copy, two runs at once on one destination, on one target and
with two versions of one system DLL, a read-only medium installed twice,
and boxes drawn on a pipe nobody reads; for an ordinary user
(tests/support/ordinary_user.py), a read-only system directory, read-only
and root-owned targets and an unwritable destination. After each fault
every file that the system directory and the destination held is as it was
or the whole new version, and a run that ended by itself leaves no
temporary file.

    python3 tests/faults/run_faults.py --build-dir build/native [-v]

CTest runs it twice: as the user the suite runs as (faults_native), and
whole as the ordinary user (faults_native_user), where the cases that need
root are skipped with the reason.
"""
import argparse
import fnmatch
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import ordinary_user  # noqa: E402

BUILD_DIR = None
BIG = 200 << 20  # the large DLL: long enough a copy to stop at several points
MOUNT_SIZE = "1m"


def tool(name):
    return os.path.join(BUILD_DIR, "bin", name)


def make_pe(path, version, overlay=0):
    """A minimal DLL of `version` (mkpe), `overlay` bytes longer: the bytes
    after its last section hold data the loader never maps, as setup
    programs and signatures put there. Sparse, so the medium costs no disk."""
    subprocess.run([tool("mkpe"), path, "--file-version", version], check=True, capture_output=True)
    if overlay:
        with open(path, "r+b") as f:
            f.seek(0, os.SEEK_END)
            f.write(b"overlay:" + version.encode())
            f.truncate(f.tell() + overlay)
            f.seek(-8, os.SEEK_END)
            f.write(b"the end.")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def same_file(a, b):
    if os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def temp_files(folder):
    return sorted(n for n in os.listdir(folder) if fnmatch.fnmatch(n.lower(), "ls[tz]*.tmp"))


def need_space(test, space):
    """Skips `test`, with the reason, where the temporary folder's disk has
    less than `space` bytes free: the most that one of its cases writes."""
    free = shutil.disk_usage(tempfile.gettempdir()).free
    if free < space:
        test.skipTest("needs %d MiB free in %s, has %d MiB"
                      % (space >> 20, tempfile.gettempdir(), free >> 20))


class Install:
    """A medium, a destination and a prefix of their own: the tool copied
    onto M:\\MEDIUM and started with /LSETUP.LST /DM:\\APP."""

    def __init__(self, test):
        self.base = tempfile.mkdtemp(prefix="lstinst-faults-")
        test.addCleanup(self.remove)
        self.mounts = []
        self.root = os.path.join(self.base, "m")
        self.medium = os.path.join(self.root, "MEDIUM")
        self.dest = os.path.join(self.root, "APP")
        self.prefix = os.path.join(self.base, "prefix")
        self.sysdir = os.path.join(self.prefix, "drive_c", "windows", "system32")
        for d in (self.medium, self.dest, self.sysdir, os.path.join(self.prefix, "dosdevices")):
            os.makedirs(d)
        os.symlink(self.root, os.path.join(self.prefix, "dosdevices", "m:"))
        shutil.copy2(tool("lstinst"), os.path.join(self.medium, "lstinst"))
        self.runs = 0

    def mount_small_disk(self, test, folder):
        """Puts a tmpfs of MOUNT_SIZE on `folder` (emptied first)."""
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + MOUNT_SIZE, "tmpfs",
                                 folder], capture_output=True, text=True)
        if result.returncode != 0:
            test.skipTest("cannot mount a tmpfs for a full disk (%s)"
                          % (result.stderr.strip() or "mount refused"))
        self.mounts.append(folder)

    # A case of a loop removes its files as it ends (`with Install(...)`),
    # so the cases of one test never hold the disk together.
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.remove()
        return False

    def remove(self):
        for folder in reversed(self.mounts):
            subprocess.run(["umount", folder], capture_output=True)
        self.mounts = []
        for top, dirs, files in os.walk(self.base):
            for n in dirs + files:
                p = os.path.join(top, n)
                if not os.path.islink(p):
                    os.chmod(p, os.stat(p).st_mode | stat.S_IWUSR)
        shutil.rmtree(self.base, ignore_errors=True)

    def write(self, folder, name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)

    def second_medium(self):
        """One more medium, M:\\MEDIUM2, with a copy of the tool of its own."""
        medium = os.path.join(self.root, "MEDIUM2")
        os.makedirs(medium)
        shutil.copy2(tool("lstinst"), os.path.join(medium, "lstinst"))
        return medium

    def start(self, medium=None, user=None, stderr=subprocess.DEVNULL):
        """Starts the tool of `medium` (default: M:\\MEDIUM), as `user`
        (a setpriv argument list) when given, its boxes drawn on `stderr`."""
        medium = medium or self.medium
        self.runs += 1
        log = os.path.join(self.base, "boxes-%d.jsonl" % self.runs)
        env = dict(os.environ, WINEPREFIX=self.prefix, LSTINST_BOXLOG=log, LSTINST_ANSWERS="")
        p = subprocess.Popen((user or []) + [os.path.join(medium, "lstinst"),
                                             r"/LSETUP.LST /DM:\APP"],
                             cwd=medium, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=stderr)
        p.box_log = log
        return p

    def finish(self, test, p):
        """Waits for a run that ends by itself: exit code 0; its boxes."""
        test.assertEqual(p.wait(timeout=300), 0)
        boxes = []
        if os.path.exists(p.box_log):
            with open(p.box_log, encoding="utf-8") as f:
                boxes = [json.loads(line) for line in f if line.strip()]
        return [(b["caption"], b["text"]) for b in boxes if b["kind"] == "box"]

    def run(self, test):
        return self.finish(test, self.start())

    def assert_no_temp_files(self, test):
        test.assertEqual(temp_files(self.sysdir), [], "temporary files in the system directory")
        test.assertEqual(temp_files(self.dest), [], "temporary files in the destination")


LIST_FAILED = ("Error", "Failed to process LST file")
WRITE_FAILED = ("Decompression Error", "Failed to write the destination file.")


def not_updated(name):
    return ("Error", name + " in the system directory could not be updated. It is in use, or the "
            "folder cannot be written. Close all programs and run setup again.")


class FullDisk(unittest.TestCase):
    def test_system_directory_full(self):
        """The new copy does not fit: the installed DLL stays, byte for byte,
        for the refresh and for the sweep alike, and the box names it."""
        cases = [
            ("refresh", "MFC30.DLL", "[Files]\n"),
            ("sweep", "MFCBIG.DLL", "[MFCDLL]\nMFCBIG.DL_=1 MFCBIG.DLL\n"),
        ]
        for what, name, lst in cases:
            with self.subTest(what), Install(self) as inst:
                inst.mount_small_disk(self, inst.sysdir)
                make_pe(os.path.join(inst.sysdir, name), "3.0.0.0")
                old = read(os.path.join(inst.sysdir, name))
                packed = "MFC30.DL_" if what == "refresh" else "MFCBIG.DL_"
                make_pe(os.path.join(inst.medium, packed), "3.1.0.0", overlay=4 << 20)
                inst.write(inst.medium, "SETUP.LST", lst)
                self.assertEqual(inst.run(self), [not_updated(name)])
                self.assertEqual(read(os.path.join(inst.sysdir, name)), old)
                inst.assert_no_temp_files(self)

    def test_destination_full(self):
        """The scratch expansion and an archive do not fit: the box, and every
        file of the destination as it was."""
        inst = Install(self)
        inst.mount_small_disk(self, inst.dest)
        make_pe(os.path.join(inst.dest, "MFC30.DLL"), "2.0.0.0")  # a program's own copy
        inst.write(inst.dest, "A.TXT", "older a\r\n")
        before = {n: read(os.path.join(inst.dest, n)) for n in os.listdir(inst.dest)}
        make_pe(os.path.join(inst.medium, "MFC30.DL_"), "3.1.0.0", overlay=4 << 20)
        shutil.copy(tool("ZADIVEVU.DLL"), inst.medium)
        plain = os.path.join(inst.base, "plain")
        os.makedirs(plain)
        inst.write(plain, "A.TXT", "new a\r\n")
        inst.write(plain, "BIG.BIN", os.urandom(2 << 20))
        subprocess.run([tool("lstpack"), "lsz", os.path.join(inst.medium, "DATA.LSZ"),
                        os.path.join(plain, "A.TXT"), os.path.join(plain, "BIG.BIN")],
                       check=True, capture_output=True)
        inst.write(inst.medium, "SETUP.LST", "[Files]\nDATA.LSZ=1\n")

        boxes = inst.run(self)
        self.assertEqual(boxes[0], WRITE_FAILED)
        self.assertEqual(boxes[1][0], "Extractor")
        self.assertIn("Nothing was extracted.", boxes[1][1])
        self.assertEqual(boxes[2:], [LIST_FAILED])
        after = {n: read(os.path.join(inst.dest, n)) for n in os.listdir(inst.dest)}
        self.assertEqual(after.pop("ZADIVEVU.DLL"), read(tool("ZADIVEVU.DLL")))
        self.assertEqual(after, before)
        # The sweep offers the destination's own MFC30.DLL, whole, by the rule.
        self.assertEqual(read(os.path.join(inst.sysdir, "MFC30.DLL")), before["MFC30.DLL"])
        inst.assert_no_temp_files(self)


    def test_files_entry_over_installed_copy(self):
        """A [Files] entry that does not fit: the box, and the copy installed
        before the run is kept, byte for byte."""
        inst = Install(self)
        inst.mount_small_disk(self, inst.dest)
        inst.write(inst.dest, "BIG.BIN", b"installed before\r\n" * 1000)
        old = read(os.path.join(inst.dest, "BIG.BIN"))
        inst.write(inst.medium, "BIG.BIN", os.urandom(2 << 20))
        inst.write(inst.medium, "SETUP.LST", "[Files]\nBIG.BIN 1 BIG.BIN\n")
        self.assertEqual(inst.run(self), [WRITE_FAILED, LIST_FAILED])
        self.assertEqual(os.listdir(inst.dest), ["BIG.BIN"])
        self.assertEqual(read(os.path.join(inst.dest, "BIG.BIN")), old)


class Killed(unittest.TestCase):
    """SIGKILL at points of a large copy into the system directory. The
    points are found by watching the files the run writes, never by time."""

    def kill_when(self, p, condition):
        while p.poll() is None:
            if condition():
                p.send_signal(signal.SIGKILL)
                p.wait()
                return True
            time.sleep(0.0005)
        return False

    def bytes_in(self, folder):
        total = 0
        for n in os.listdir(folder):
            try:
                total += os.path.getsize(os.path.join(folder, n))
            except OSError:
                pass  # renamed or removed meanwhile
        return total

    def test_installed_dll_is_old_or_new(self):
        cases = [
            ("refresh", "while expanding into the destination", "dest", 1),
            ("refresh", "as the system directory's copy starts", "sys", 1),
            ("refresh", "a quarter into the system directory's copy", "sys", BIG // 4),
            ("refresh", "near the end of the system directory's copy", "sys", BIG - (16 << 20)),
            ("sweep", "a quarter into the system directory's copy", "sys", BIG // 4),
            ("sweep", "near the end of the system directory's copy", "sys", BIG - (16 << 20)),
        ]
        reached = 0
        need_space(self, 4 * BIG)
        for what, point, where, size in cases:
            with self.subTest(what=what, point=point), Install(self) as inst:
                name = "MFC30.DLL" if what == "refresh" else "MFCBIG.DLL"
                old = os.path.join(inst.base, "old.dll")
                make_pe(old, "3.0.0.0")
                shutil.copy2(old, os.path.join(inst.sysdir, name))
                # Plain on the medium, copied as it is; made there, so it
                # stays sparse.
                packed = "MFC30.DL_" if what == "refresh" else "MFCBIG.DL_"
                new = os.path.join(inst.medium, packed)
                make_pe(new, "3.1.0.0", overlay=BIG)
                lst = "[Files]\n" if what == "refresh" else "[MFCDLL]\nMFCBIG.DL_=1 MFCBIG.DLL\n"
                inst.write(inst.medium, "SETUP.LST", lst)
                folder = inst.dest if where == "dest" else inst.sysdir

                # How far the copy has come: what the folder holds beyond
                # what it held before the run.
                start = self.bytes_in(folder)
                p = inst.start()
                if self.kill_when(p, lambda: self.bytes_in(folder) - start >= size):
                    reached += 1
                else:
                    self.assertEqual(p.returncode, 0)
                installed = os.path.join(inst.sysdir, name)
                self.assertTrue(same_file(installed, old) or same_file(installed, new),
                                "%s is neither the old nor the new DLL" % name)

                # The next run finds a whole DLL and finishes the job.
                self.assertEqual(inst.run(self), [])
                self.assertTrue(same_file(installed, new))
        sys.stderr.write("(stopped at %d of %d points) " % (reached, len(cases)))
        self.assertGreater(reached, 0, "no run was stopped at any of the points")

    def test_files_entry_is_old_or_new(self):
        """A [Files] entry of 100 MB written over an installed copy of 1 MB,
        killed at byte counts: the file of that name is the old copy or the
        new one, byte for byte; the next run installs the new one."""
        size = 100 << 20
        reached = 0
        points = [1, size // 4, size * 9 // 10]
        need_space(self, 4 * size)
        for point in points:
            with self.subTest(point=point), Install(self) as inst:
                old = os.path.join(inst.base, "old.bin")
                new = os.path.join(inst.medium, "DATA.BIN")
                with open(old, "wb") as f:
                    f.write(b"old copy" * (1 << 17))
                with open(new, "wb") as f:
                    f.write(b"new!" * (size // 4))
                shutil.copy2(old, os.path.join(inst.dest, "DATA.BIN"))
                inst.write(inst.medium, "SETUP.LST", "[Files]\nDATA.BIN 1 DATA.BIN\n")
                start = self.bytes_in(inst.dest)
                p = inst.start()
                if self.kill_when(p, lambda: self.bytes_in(inst.dest) - start >= point):
                    reached += 1
                else:
                    self.assertEqual(p.returncode, 0)
                installed = os.path.join(inst.dest, "DATA.BIN")
                self.assertTrue(same_file(installed, old) or same_file(installed, new),
                                "DATA.BIN is neither the old nor the new copy")
                for n in temp_files(inst.dest):
                    os.remove(os.path.join(inst.dest, n))  # what the killed run left
                self.assertEqual(inst.run(self), [])
                self.assertTrue(same_file(installed, new))
        sys.stderr.write("(stopped at %d of %d points) " % (reached, len(points)))
        self.assertGreater(reached, 0, "no run was stopped at any of the points")


class TwoRuns(unittest.TestCase):
    def test_two_runs_on_one_destination(self):
        """Each run expands into a scratch file of its own: the system
        directory gets the whole new DLLs, and neither run leaves a file."""
        need_space(self, 12 * (24 << 20))
        for round_ in range(3):
            with self.subTest(round=round_), Install(self) as inst:
                make_pe(os.path.join(inst.sysdir, "MFC30.DLL"), "3.0.0.0")
                mfc = os.path.join(inst.base, "mfc.dll")
                crt = os.path.join(inst.base, "crt.dll")
                make_pe(mfc, "3.1.0.0", overlay=24 << 20)
                make_pe(crt, "2.5.0.0", overlay=24 << 20)
                shutil.copy2(mfc, os.path.join(inst.medium, "MFC30.DL_"))
                shutil.copy2(crt, os.path.join(inst.medium, "MSVCRT20.DL_"))
                inst.write(inst.medium, "SETUP.LST", "[Files]\n")
                first, second = inst.start(), inst.start()
                self.assertEqual(inst.finish(self, first), [])
                self.assertEqual(inst.finish(self, second), [])
                self.assertTrue(same_file(os.path.join(inst.sysdir, "MFC30.DLL"), mfc))
                self.assertTrue(same_file(os.path.join(inst.sysdir, "MSVCRT20.DLL"), crt))
                self.assertEqual(os.listdir(inst.dest), [])
                inst.assert_no_temp_files(self)


    def test_two_runs_on_one_target(self):
        """Two media with different content for one [Files] target, run at
        once, several rounds: the file is one run's whole, never a mix."""
        size = 48 << 20
        need_space(self, 6 * size)
        for round_ in range(4):
            with self.subTest(round=round_), Install(self) as inst:
                media = [inst.medium, inst.second_medium()]
                contents = []
                for medium, fill in zip(media, (b"first", b"2nd.")):
                    data = os.path.join(medium, "DATA.BIN")
                    with open(data, "wb") as f:
                        f.write(fill * (size // len(fill)))
                    contents.append(data)
                    inst.write(medium, "SETUP.LST", "[Files]\nDATA.BIN 1 DATA.BIN\n")
                runs = [inst.start(m) for m in media]
                for p in runs:
                    self.assertEqual(inst.finish(self, p), [])
                installed = os.path.join(inst.dest, "DATA.BIN")
                self.assertTrue(any(same_file(installed, c) for c in contents),
                                "DATA.BIN is a mix of both runs")
                self.assertEqual(os.listdir(inst.dest), ["DATA.BIN"])

    def test_two_versions_at_once(self):
        """Two runs offering MFC30.DLL 3.1 and 3.5 at once, several rounds:
        the system directory ends at 3.5, whichever run starts first."""
        need_space(self, 8 * (16 << 20))
        for round_ in range(6):
            with self.subTest(round=round_), Install(self) as inst:
                older, newer = inst.medium, inst.second_medium()
                for medium, version in ((older, "3.1.0.0"), (newer, "3.5.0.0")):
                    make_pe(os.path.join(medium, "MFC30.DL_"), version, overlay=16 << 20)
                    inst.write(medium, "SETUP.LST", "[Files]\n")
                make_pe(os.path.join(inst.sysdir, "MFC30.DLL"), "3.0.0.0")
                order = [older, newer] if round_ % 2 else [newer, older]
                runs = [inst.start(m) for m in order]
                for p in runs:
                    self.assertEqual(inst.finish(self, p), [])
                self.assertTrue(same_file(os.path.join(inst.sysdir, "MFC30.DLL"),
                                          os.path.join(newer, "MFC30.DL_")),
                                "the system directory does not hold 3.5")
                inst.assert_no_temp_files(self)


class OrdinaryUser(unittest.TestCase):
    """Faults only an ordinary user meets. As root the tool is started as
    the account lstinst-test (tests/support/ordinary_user.py) on files root
    prepared; run by an ordinary user, the tool runs as that user, folders
    are made unwritable by their mode, and the case that needs a file of
    another owner is skipped."""

    def install_for_user(self):
        try:
            self.user = ordinary_user.command([])
        except ordinary_user.Unavailable as e:
            self.skipTest("no ordinary user: %s" % e)
        why = ordinary_user.unreachable(tool("lstinst"))
        if why:
            self.skipTest(why)
        inst = Install(self)
        # Everything readable by the user; the destination and the box log
        # writable too; the system directory stays root's.
        for top, dirs, files in os.walk(inst.base):
            for n in dirs:
                os.chmod(os.path.join(top, n), 0o755)
        os.chmod(inst.base, 0o777)
        os.chmod(inst.dest, 0o777)
        return inst

    def test_read_only_system_directory(self):
        """A system directory the user cannot write: the version rule says
        replace, the replacement fails, and the box names the DLL, for the
        refresh and the sweep alike; the installed DLLs stay."""
        inst = self.install_for_user()
        make_pe(os.path.join(inst.sysdir, "MFC30.DLL"), "3.0.0.0")
        make_pe(os.path.join(inst.sysdir, "MFCX.DLL"), "1.0.0.0")
        old = {n: read(os.path.join(inst.sysdir, n)) for n in os.listdir(inst.sysdir)}
        make_pe(os.path.join(inst.medium, "MFC30.DL_"), "3.1.0.0")
        make_pe(os.path.join(inst.medium, "MFCX.DL_"), "1.5.0.0")
        inst.write(inst.medium, "SETUP.LST", "[MFCDLL]\nMFCX.DL_=1 MFCX.DLL\n")
        for n in os.listdir(inst.medium):
            os.chmod(os.path.join(inst.medium, n), 0o755)
        if os.geteuid() != 0:  # the user's own: unwritable by its mode
            os.chmod(inst.sysdir, 0o555)
        boxes = inst.finish(self, inst.start(user=self.user))
        self.assertEqual(boxes, [not_updated("MFC30.DLL"), not_updated("MFCX.DLL")])
        self.assertEqual({n: read(os.path.join(inst.sysdir, n))
                          for n in os.listdir(inst.sysdir)}, old)

    def test_read_only_target(self):
        """A read-only [Files] target: "Invalid destination file handle.",
        the file kept, and nothing written under another name."""
        inst = self.install_for_user()
        inst.write(inst.dest, "A.TXT", "installed a\r\n")
        os.chmod(os.path.join(inst.dest, "A.TXT"), 0o444)
        inst.write(inst.medium, "A.TXT", "new a\r\n")
        inst.write(inst.medium, "SETUP.LST", "[Files]\nA.TXT 1 A.TXT\n")
        boxes = inst.finish(self, inst.start(user=self.user))
        self.assertEqual(boxes, [("Decompression Error", "Invalid destination file handle."),
                                 LIST_FAILED])
        self.assertEqual(os.listdir(inst.dest), ["A.TXT"])
        self.assertEqual(read(os.path.join(inst.dest, "A.TXT")), b"installed a\r\n")

    def test_root_owned_target(self):
        """A [Files] target another user owns, writable by its owner only, in
        a folder the user may write: the new copy, expanded beside it, is
        renamed over it whole (a rename needs the folder's permission, not
        the file's), with no box and no temporary file left."""
        if os.geteuid() != 0:
            self.skipTest("not root: cannot make a file that another user owns")
        inst = self.install_for_user()
        inst.write(inst.dest, "A.TXT", "root's a\r\n")  # root's, mode 644
        inst.write(inst.medium, "A.TXT", "new a\r\n")
        inst.write(inst.medium, "SETUP.LST", "[Files]\nA.TXT 1 A.TXT\n")
        boxes = inst.finish(self, inst.start(user=self.user))
        self.assertEqual(boxes, [])
        self.assertEqual(os.listdir(inst.dest), ["A.TXT"])
        self.assertEqual(read(os.path.join(inst.dest, "A.TXT")), b"new a\r\n")
        inst.assert_no_temp_files(self)

    def test_unwritable_destination(self):
        """A destination folder the user cannot create files in: the box of a
        destination that would not open, and nothing left there."""
        inst = self.install_for_user()
        os.chmod(inst.dest, 0o555)
        inst.write(inst.medium, "A.TXT", "new a\r\n")
        inst.write(inst.medium, "SETUP.LST", "[Files]\nA.TXT 1 A.TXT\n")
        boxes = inst.finish(self, inst.start(user=self.user))
        self.assertEqual(boxes, [("Decompression Error", "Invalid destination file handle."),
                                 LIST_FAILED])
        self.assertEqual(os.listdir(inst.dest), [])


class ClosedOutput(unittest.TestCase):
    def test_boxes_on_a_pipe_nobody_reads(self):
        """Standard error, where the native build draws its boxes, is a pipe
        whose reader has gone: no box can be drawn, and the run goes on as
        after each box: the MFCDLL pass's failure, then the Files pass
        installs its entry, and the exit code is 0."""
        inst = Install(self)
        inst.write(inst.medium, "SETUP.LST",
                   "[Files]\nA.TXT 1 A.TXT\n[MFCDLL]\nGONE.DL_ 1 GONE.DLL\n")
        inst.write(inst.medium, "A.TXT", "file a\r\n")
        reader, writer = os.pipe()
        os.close(reader)
        try:
            p = inst.start(stderr=writer)
        finally:
            os.close(writer)
        self.assertEqual(inst.finish(self, p),
                         [("Decompression Error", "The source file handle is not valid."),
                          ("Error", "Failed to copy MFC DLLs")])
        self.assertEqual(read(os.path.join(inst.dest, "A.TXT")), b"file a\r\n")


class ReadOnlyMedium(unittest.TestCase):
    def test_installed_twice(self):
        """A CD: every file read-only. The second run copies the extractor
        over the first run's copy and extracts again."""
        inst = Install(self)
        shutil.copy(tool("ZADIVEVU.DLL"), inst.medium)
        plain = os.path.join(inst.base, "plain")
        os.makedirs(plain)
        inst.write(plain, "INNER.TXT", "inner\r\n")
        subprocess.run([tool("lstpack"), "lsz", os.path.join(inst.medium, "DATA.LSZ"),
                        os.path.join(plain, "INNER.TXT")], check=True, capture_output=True)
        inst.write(inst.medium, "SETUP.LST", "[Files]\nDATA.LSZ=1\n")
        for n in os.listdir(inst.medium):
            os.chmod(os.path.join(inst.medium, n), 0o555)
        for run in range(2):
            with self.subTest(run=run + 1):
                self.assertEqual(inst.run(self), [])
                self.assertEqual(read(os.path.join(inst.dest, "INNER.TXT")), b"inner\r\n")
                copy = os.path.join(inst.dest, "ZADIVEVU.DLL")
                self.assertTrue(os.stat(copy).st_mode & stat.S_IWUSR, "the copy is read-only")
                inst.assert_no_temp_files(self)


def main(use_build_dir=None):
    """Runs the tests of the program started (this one, or another runner
    that imports it and takes the build directory through use_build_dir)."""
    global BUILD_DIR
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args, rest = parser.parse_known_args()
    BUILD_DIR = os.path.abspath(args.build_dir)
    if use_build_dir:
        use_build_dir(BUILD_DIR)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
