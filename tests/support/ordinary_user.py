#!/usr/bin/env python3
"""An ordinary user for the tests that need one: root writes where the
system forbids an ordinary user to (a read-only file, a root-owned folder,
the system directory), so those refusals are met only without root.

When the tests run as root, the user is the account `lstinst-test`, made
with useradd on first use; otherwise it is the current user, already
ordinary. As a program:

    ordinary_user.py COMMAND [ARG...]

runs COMMAND as that user, with HOME and TMPDIR in a scratch folder the
user owns (removed afterwards) and LSTINST_TEST_WINEPREFIX in it (Wine
refuses a prefix another user owns; tests/wine/prefix.sh makes it there from
the build's template). Where that cannot be done (no useradd, setpriv
refused, the build out of the user's reach) it prints the reason and exits
77, the tests' "skipped" code. As a module: account(), scratch_dir(),
give(), command() and environment() for a harness that prepares files as
root and runs only the program under test as the user."""
import fcntl
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile

NAME = "lstinst-test"
SKIPPED = 77


class Unavailable(Exception):
    """No ordinary user can run the tests here; the text says why."""


def _is_root():
    return os.geteuid() == 0


def account():
    """(uid, gid) of the ordinary user; as root, lstinst-test, made if
    missing. Raises Unavailable."""
    if not _is_root():
        return os.getuid(), os.getgid()
    try:
        entry = pwd.getpwnam(NAME)
    except KeyError:
        if shutil.which("useradd") is None:
            raise Unavailable("no useradd to make the user %s" % NAME)
        # Two test runs may ask at once: one makes the user.
        with open(os.path.join(tempfile.gettempdir(), "lstinst-test-user.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                entry = pwd.getpwnam(NAME)
            except KeyError:
                made = subprocess.run(
                    ["useradd", "--system", "--no-create-home", "--user-group",
                     "--shell", "/usr/sbin/nologin", NAME],
                    capture_output=True, text=True)
                if made.returncode != 0:
                    raise Unavailable("useradd %s failed: %s" % (NAME, made.stderr.strip()))
                entry = pwd.getpwnam(NAME)
    if shutil.which("setpriv") is None:
        raise Unavailable("no setpriv to run programs as %s" % NAME)
    return entry.pw_uid, entry.pw_gid


def command(argv):
    """`argv` run as the ordinary user (as root: through setpriv, with no
    supplementary groups and no capabilities left)."""
    if not _is_root():
        return list(argv)
    uid, gid = account()
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups",
            "--inh-caps=-all", "--"] + list(argv)


def give(path):
    """Makes `path` and everything below it the ordinary user's."""
    uid, gid = account()
    if not _is_root():
        return
    os.lchown(path, uid, gid)
    for top, dirs, files in os.walk(path):
        for n in dirs + files:
            os.lchown(os.path.join(top, n), uid, gid)


def scratch_dir(prefix="lstinst-user-"):
    """A new folder under the temporary directory that the user owns."""
    path = tempfile.mkdtemp(prefix=prefix)
    os.chmod(path, 0o755)
    give(path)
    return path


def search_path(path=None):
    """The folders of PATH the user can enter (root's own, such as a Python
    under /root, are left out)."""
    folders = (os.environ.get("PATH", "") if path is None else path).split(os.pathsep)
    return os.pathsep.join(f for f in folders if f and unreachable(f) is None)


def environment(scratch, base=None):
    """The environment of a program run as the user: its home and temporary
    folder in `scratch`, a Wine prefix of its own there, and a PATH of the
    folders it can reach."""
    env = dict(os.environ if base is None else base)
    name = pwd.getpwuid(account()[0]).pw_name
    env.update(HOME=scratch, TMPDIR=scratch, USER=name, LOGNAME=name,
               PATH=search_path(env.get("PATH", "")),
               LSTINST_TEST_WINEPREFIX=os.path.join(scratch, "wine-prefix"))
    return env


def unreachable(path):
    """Why the user cannot reach `path` (a folder on the way it may not
    enter), or None."""
    if not _is_root():
        return None
    probe = subprocess.run(command(["test", "-r", path]), capture_output=True)
    if probe.returncode == 0:
        return None
    folder = os.path.abspath(path)
    while folder != "/":
        folder = os.path.dirname(folder)
        mode = os.stat(folder).st_mode
        if not mode & stat.S_IXOTH:
            return "%s cannot enter %s (mode %o)" % (NAME, folder, stat.S_IMODE(mode))
    return "%s cannot read %s" % (NAME, path)


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__)
        return 0 if argv else 2
    try:
        account()
        program = shutil.which(argv[0], path=search_path()) or argv[0]
        why = unreachable(program) or unreachable(os.getcwd())
        if why:
            raise Unavailable(why)
        if _is_root():
            check = subprocess.run(command(["true"]), capture_output=True, text=True)
            if check.returncode != 0:
                raise Unavailable("setpriv refused: %s" % check.stderr.strip())
    except Unavailable as e:
        print("skipped: no ordinary user: %s" % e, flush=True)
        return SKIPPED
    scratch = scratch_dir()
    try:
        return subprocess.run(command([program] + argv[1:]), env=environment(scratch)).returncode
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
