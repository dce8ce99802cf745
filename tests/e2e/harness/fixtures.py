"""File contents of the scenarios. Plain bytes or str stand for themselves;
the classes here make packed files, DLLs and archives with the project's
tools (found in the build directory) and are turned into bytes on demand."""
import fcntl
import hashlib
import os
import shutil
import subprocess
import tempfile


class ToolMissing(Exception):
    """A fixture needs a tool that is not built (yet)."""


class Fixture:
    def needs(self):
        return set()

    def make(self, tools):
        raise NotImplementedError


def needs_of(content):
    return content.needs() if isinstance(content, Fixture) else set()


def materialise(content, tools):
    """The bytes a scenario file holds."""
    if isinstance(content, Fixture):
        return tools.cached(content)
    if isinstance(content, str):
        return content.encode("latin-1")
    return bytes(content)


class Szdd(Fixture):
    """`content` packed in the SZDD format (lstpack, else Debian's mscompress)."""

    def __init__(self, content):
        self.content = content

    def needs(self):
        return needs_of(self.content)

    def make(self, tools):
        return tools.szdd(materialise(self.content, tools))

    def __repr__(self):
        return "Szdd(%r)" % (self.content,)


class Pe(Fixture):
    """A minimal DLL with the file version "a.b.c.d", or none (mkpe)."""

    def __init__(self, version=None):
        self.version = version

    def needs(self):
        return {"mkpe"}

    def make(self, tools):
        return tools.pe(self.version)

    def __repr__(self):
        return "Pe(%r)" % (self.version,)


class Lsz(Fixture):
    """An LSZ archive of named members (lstpack lsz)."""

    def __init__(self, members):
        self.members = members

    def needs(self):
        out = {"lstpack"}
        for content in self.members.values():
            out |= needs_of(content)
        return out

    def make(self, tools):
        return tools.lsz({k: materialise(v, tools) for k, v in self.members.items()})

    def __repr__(self):
        # The members' contents too: the cache tells fixtures apart by this.
        return "Lsz(%r)" % (sorted((k, repr(v)) for k, v in self.members.items()),)


class Extractor(Fixture):
    """The sample ZADIVEVU.DLL of the build under test, or another library of
    that build's test libraries by file name (TESTNOEP.DLL: no ZKExtractFile)."""

    def __init__(self, library="ZADIVEVU.DLL"):
        self.library = library

    def needs(self):
        return {"library:" + self.library}

    def make(self, tools):
        return tools.extractor(self.library)

    def __repr__(self):
        return "Extractor(%r)" % self.library


class Cut(Fixture):
    """The first `keep` bytes of `content`: a damaged file."""

    def __init__(self, content, keep):
        self.content, self.keep = content, keep

    def needs(self):
        return needs_of(self.content)

    def make(self, tools):
        return materialise(self.content, tools)[: self.keep]

    def __repr__(self):
        return "Cut(%r, %d)" % (self.content, self.keep)


class Patch(Fixture):
    """`content` with one byte replaced: a damaged header."""

    def __init__(self, content, offset, value):
        self.content, self.offset, self.value = content, offset, value

    def needs(self):
        return needs_of(self.content)

    def make(self, tools):
        data = bytearray(materialise(self.content, tools))
        data[self.offset] = self.value
        return bytes(data)

    def __repr__(self):
        return "Patch(%r, %d, %r)" % (self.content, self.offset, self.value)


class Folder:
    """A folder of that name where a file is expected (empty). A folder with
    files in it is a nested dict of them, or names below it ("SUB/A.TXT")."""

    def __repr__(self):
        return "Folder()"


FOLDER = Folder()


class ReadOnly:
    """A file written with the read-only attribute."""

    def __init__(self, content):
        self.content = content

    def __repr__(self):
        return "ReadOnly(%r)" % (self.content,)


def split_attributes(content):
    """(content, read_only) of a scenario file."""
    if isinstance(content, ReadOnly):
        return content.content, True
    return content, False


def all_needs(files):
    out = set()
    for content in files.values():
        content = split_attributes(content)[0]
        out |= all_needs(content) if isinstance(content, dict) else needs_of(content)
    return out


# ---- finding and running the project's tools -------------------------------

def _magic(path, prefix):
    try:
        with open(path, "rb") as f:
            return f.read(len(prefix)) == prefix
    except OSError:
        return False


class Tools:
    """The tools of one build directory (and optional extra directories of
    host tools). A tool built only as a Windows program runs under Wine."""

    def __init__(self, build, build_dir, extra_dirs, wine_exe_runner):
        self.build = build
        self.dirs = [os.path.join(build_dir, "bin")] + list(extra_dirs)
        self.build_dir = build_dir
        self.run_exe = wine_exe_runner  # callable(list of argv) or None
        self._cache = {}
        self._scratch = tempfile.mkdtemp(prefix="lstinst-e2e-fixtures-")
        # Packed files and DLLs, kept in the build directory for every run
        # and every process (the Windows build's tools run under Wine, a
        # second or more a file); the tools' sizes and times are in the key.
        self._store = os.path.join(build_dir, "fixture-cache")
        stamps = []
        for d in self.dirs:
            for n in sorted(os.listdir(d)) if os.path.isdir(d) else []:
                st = os.stat(os.path.join(d, n))
                stamps.append("%s/%s %d %d" % (d, n, st.st_size, st.st_mtime_ns))
        self._stamp = "\n".join(stamps)

    def close(self):
        shutil.rmtree(self._scratch, ignore_errors=True)

    # A host command for a tool: [path] natively, or a Wine call for an .exe.
    def _command(self, name):
        for d in self.dirs:
            host = os.path.join(d, name)
            if os.path.isfile(host) and os.access(host, os.X_OK) and not _magic(host, b"MZ"):
                return [host], False
        for d in self.dirs:
            for candidate in (name + ".exe", name.upper() + ".EXE"):
                exe = os.path.join(d, candidate)
                if os.path.isfile(exe) and self.run_exe is not None:
                    return [exe], True
        return None, False

    def have(self, need):
        if need.startswith("library:"):
            return self._extractor_path(need[len("library:"):]) is not None
        if need == "szdd":
            return self._command("lstpack")[0] is not None or shutil.which("mscompress")
        return self._command(need)[0] is not None

    def missing(self, needs):
        return sorted(n for n in needs if not self.have(n))

    def cached(self, fixture):
        key = repr(fixture)
        if key not in self._cache:
            self._cache[key] = fixture.make(self)
        return self._cache[key]

    def _run(self, name, args):
        """Runs tool `name`; `args` holds str or ("path", host path)."""
        cmd, under_wine = self._command(name)
        if cmd is None:
            raise ToolMissing(name)
        argv = list(cmd)
        for a in args:
            if isinstance(a, tuple):
                path = os.path.abspath(a[1])
                argv.append("Z:" + path.replace("/", "\\") if under_wine else path)
            else:
                argv.append(a)
        if under_wine:
            result = self.run_exe(argv)
        else:
            result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        if result.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(argv), result.returncode,
                                                      result.stderr.decode(errors="replace")))

    def _fresh(self):
        return tempfile.mkdtemp(dir=self._scratch)

    def _stored(self, key, make):
        """The bytes `make()` gives for `key`, made once for all processes
        (the first to need them makes them while the others wait)."""
        digest = hashlib.sha256((self.build + "\n" + self._stamp + "\n" + key).encode(
            "utf-8", "surrogateescape")).hexdigest()
        path = os.path.join(self._store, digest)
        os.makedirs(self._store, exist_ok=True)
        with open(path + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    return f.read()
            data = make()
            with open(path + ".part", "wb") as f:
                f.write(data)
            os.replace(path + ".part", path)
            return data

    def szdd(self, data):
        return self._stored("szdd " + hashlib.sha256(data).hexdigest(),
                            lambda: self._make_szdd(data))

    def _make_szdd(self, data):
        d = self._fresh()
        plain = os.path.join(d, "FILE.BIN")
        with open(plain, "wb") as f:
            f.write(data)
        packed = os.path.join(d, "FILE.BI_")
        if self._command("lstpack")[0] is not None:
            self._run("lstpack", ["szdd", ("path", plain)])  # writes FILE.BI_ beside it
        elif shutil.which("mscompress"):
            subprocess.run(["mscompress", plain], check=True, capture_output=True)
            packed = plain + "_"
        else:
            raise ToolMissing("szdd")
        with open(packed, "rb") as f:
            return f.read()

    def pe(self, version):
        return self._stored("pe %r" % (version,), lambda: self._make_pe(version))

    def _make_pe(self, version):
        d = self._fresh()
        out = os.path.join(d, "OUT.DLL")
        args = [("path", out)] + (["--file-version", version] if version else ["--no-version"])
        self._run("mkpe", args)
        with open(out, "rb") as f:
            return f.read()

    def lsz(self, members):
        key = "lsz " + " ".join("%s=%s" % (name, hashlib.sha256(data).hexdigest())
                                for name, data in members.items())
        return self._stored(key, lambda: self._make_lsz(members))

    def _make_lsz(self, members):
        d = self._fresh()
        paths = []
        for name, data in members.items():
            p = os.path.join(d, name)
            with open(p, "wb") as f:
                f.write(data)
            paths.append(("path", p))
        out = os.path.join(d, "OUT.LSZ")
        self._run("lstpack", ["lsz", ("path", out)] + paths)
        with open(out, "rb") as f:
            return f.read()

    def _extractor_path(self, library="ZADIVEVU.DLL"):
        magic = b"MZ" if self.build == "wine" else b"\x7fELF"
        names = {library.lower()}
        for top in self.dirs + [self.build_dir]:
            for root, _dirs, files in os.walk(top):
                if "CMakeFiles" in root:
                    continue
                for f in files:
                    p = os.path.join(root, f)
                    if f.lower() in names and _magic(p, magic):
                        return p
        return None

    def extractor(self, library="ZADIVEVU.DLL"):
        p = self._extractor_path(library)
        if p is None:
            raise ToolMissing(library)
        with open(p, "rb") as f:
            return f.read()
