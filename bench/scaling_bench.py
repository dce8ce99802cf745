#!/usr/bin/env python3
"""Scaling benchmark: installs of 1k, 10k and 30k entries (files of 1-4 KB,
half of them SZDD), "flat" (every entry in one folder) and "nested" (100
entries per folder), by the native build and `cp -r` of the same files in
turn, and by the Windows build under Wine, in one run. Prints the
time per entry, the 10k/1k growth, the ratios against the goals, and the
system calls per entry of the native build (strace -c over 1,000 entries).

Usage: scaling_bench.py NATIVE_BIN_DIR [WIN32_BIN_DIR] [WORK_DIR]
       scaling_bench.py --syscalls LIMIT NATIVE_BIN_DIR WORK_DIR
The second form only counts the system calls per entry and fails when a
plain install needs more than LIMIT (a test: it times nothing).

Environment:
  LSTINST_BENCH_SIZES  entry counts, blank-separated (default "1000 10000 30000");
                       "1000 3000" gives a quick run
  LSTINST_BENCH_WINE   0 skips the Windows build under Wine (at 30k flat it
                       takes minutes); skipped anyway when Wine or the
                       Windows build is missing
  LSTINST_BENCH_RUNS   pairs of native and cp runs, made in turn, each after a
                       sync (default 7): the times shown are medians, and
                       native / cp is the median of each pair's ratio, so that
                       a load from other work that comes and goes weighs on
                       both alike
  LSTINST_BENCH_WINE_RUNS  runs per Wine measurement (default 1)
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

ENTRIES_PER_FOLDER = 100


def log(text):
    print(text, flush=True)


def file_bytes(rng, index):
    """1-4 KB of text-like data that compresses about as a program's files do."""
    size = 1024 + rng.randrange(3 * 1024 + 1)
    words = [b"entry", b"setup", b"%05d" % index, b"data", b"\r\n", b"value", b"0x%04X" % index]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words)
        out += bytes([rng.randrange(32, 127)])
    return bytes(out[:size])


def make_medium(root, count, nested, lstpack):
    """The medium for `count` entries: source files, half packed with lstpack,
    and SETUP.LST naming each. Returns the list of source folder names
    ("" for flat) so the destination can be given the same folders."""
    rng = random.Random(count * 2 + nested)
    files = os.path.join(root, "files")
    os.makedirs(files)
    folders = []
    lines = ["[Params]", "Title=Scaling", "[Files]"]
    to_pack = {}
    for i in range(count):
        folder = "D%03d" % (i // ENTRIES_PER_FOLDER) if nested else ""
        if folder and (not folders or folders[-1] != folder):
            folders.append(folder)
            os.makedirs(os.path.join(files, folder))
        name = "File%05d.txt" % i
        path = os.path.join(files, folder, name)
        with open(path, "wb") as f:
            f.write(file_bytes(rng, i))
        prefix = "FILES\\" + (folder + "\\" if folder else "")
        target = (folder + "\\" if folder else "") + name
        if i % 2:
            to_pack.setdefault(folder, []).append(path)
            lines.append("%s%s=1 %s" % (prefix, name[:-1] + "_", target))
        else:
            lines.append("%s%s 1 %s" % (prefix, name, target))
    for folder, paths in to_pack.items():
        out = os.path.join(files, folder)
        for start in range(0, len(paths), 1000):
            subprocess.run([lstpack, "szdd"] + paths[start:start + 1000] + ["-o", out],
                           check=True, stdout=subprocess.DEVNULL)
        for path in paths:
            os.remove(path)
    with open(os.path.join(root, "SETUP.LST"), "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    return folders


def fresh_dest(dest, folders):
    if os.path.exists(dest):
        shutil.rmtree(dest)
    os.makedirs(dest)
    for folder in folders:
        os.makedirs(os.path.join(dest, folder))


def read_all(root):
    """Reads every file below `root` into the page cache."""
    for folder, _, names in os.walk(root):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                while f.read(1 << 20):
                    pass


def timed_run(prepare, command, warm=None, **kwargs):
    """One run's wall time, after `prepare`, a sync and `warm`: the run
    before's writes are not left to be written back during this one, and
    `warm` (read_all of the medium) puts back in the page cache the sources
    it has let go since they were last read. The kernel drops small files
    here even with memory free, a few hundred of 10,000 within seconds, so
    without it the first program of a pair waited for the disk (hundreds of
    voluntary context switches, 95% of a processor busy) while the second
    found them read (one or two, 99%)."""
    prepare()
    os.sync()
    if warm is not None:
        warm()
    start = time.perf_counter()
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def best_time(runs, prepare, command, warm=None, **kwargs):
    return min(timed_run(prepare, command, warm, **kwargs) for _ in range(runs))


def paired_times(runs, first, second, warm=None):
    """Runs `first` and `second` (each a prepare, a command and its keyword
    arguments) in turn, `runs` times, each after `warm`: the median time of
    each, and the median of the pairs' ratios first / second."""
    pairs = []
    for _ in range(runs):
        a = timed_run(first[0], first[1], warm, **first[2])
        b = timed_run(second[0], second[1], warm, **second[2])
        pairs.append((a, b))
    return (statistics.median(a for a, _ in pairs), statistics.median(b for _, b in pairs),
            statistics.median(a / b for a, b in pairs))


def count_entries(dest):
    return sum(len(names) for _, _, names in os.walk(dest))


class Native:
    def __init__(self, bin_dir, work):
        self.exe = os.path.join(bin_dir, "lstinst")
        self.prefix = os.path.join(work, "native-prefix")

    def setup(self, medium):
        if os.path.exists(self.prefix):
            shutil.rmtree(self.prefix)
        os.makedirs(os.path.join(self.prefix, "dosdevices"))
        os.symlink(medium, os.path.join(self.prefix, "dosdevices", "m:"))
        shutil.copy(self.exe, os.path.join(medium, "lstinst"))
        self.dest = os.path.join(self.prefix, "drive_c", "APP")

    def command(self, medium):
        return [os.path.join(medium, "lstinst"), "/LM:\\SETUP.LST /DC:\\APP"]

    def env(self, prefix_as=None):
        """The run's environment; `prefix_as` names the prefix another way."""
        env = dict(os.environ)
        env.pop("LSTINST_BOXLOG", None)
        env.update(WINEPREFIX=prefix_as or self.prefix, LSTINST_ANSWERS="c")
        return env


class Wine:
    def __init__(self, bin_dir, here):
        self.exe = os.path.join(bin_dir, "LSTINST.EXE") if bin_dir else ""
        script = os.path.join(here, "..", "tests", "wine", "prefix.sh")
        self.env_vars = None
        if os.path.isfile(self.exe) and shutil.which("wine"):
            out = subprocess.run(["sh", "-c", '. "$0"; lstinst_wine_prefix; env', script],
                                 check=True, capture_output=True, text=True).stdout
            self.env_vars = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def available(self):
        return self.env_vars is not None

    def setup(self, medium, work):
        shutil.copy(self.exe, os.path.join(medium, "LSTINST.EXE"))
        self.dest = os.path.join(work, "wine-dest")
        # A wineserver that outlasts each run by half a minute, and a first
        # run that starts the prefix's services: no timed run pays for them.
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, env=self.env_vars, check=False)
        subprocess.run(["wineserver", "-p30"], **quiet)
        subprocess.run(["wine", "cmd", "/c", "exit"], **quiet)

    def command(self, medium):
        return ["wine", os.path.join(medium, "LSTINST.EXE"),
                "/LZ:" + os.path.join(medium, "SETUP.LST").replace("/", "\\"),
                "/DZ:" + self.dest.replace("/", "\\")]


def strace_calls(command, env, cwd=None):
    """Total system calls of a run, children included, as strace -c counts them."""
    out = subprocess.run(["strace", "-f", "-c", "-o", "/dev/stderr"] + command, env=env,
                         cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True).stderr
    for line in out.splitlines():
        fields = line.split()
        if fields and fields[-1] == "total":
            return int(fields[3])
    raise RuntimeError("strace printed no total:\n" + out)


def syscalls_per_entry(native, work, lstpack, nested, linked_prefix=False):
    """System calls per entry: a 1,000-entry install less an empty one.
    With `linked_prefix`, WINEPREFIX names the prefix through a link, relative
    to the current directory and with a trailing slash, as a user may."""
    results = []
    for count in (0, 1000):
        medium = os.path.join(work, "strace-medium")
        if os.path.exists(medium):
            shutil.rmtree(medium)
        os.makedirs(medium)
        folders = make_medium(medium, count, nested, lstpack)
        native.setup(medium)
        fresh_dest(native.dest, folders)
        env = native.env()
        if linked_prefix:
            link = os.path.join(work, "prefix-link")
            if not os.path.islink(link):
                os.symlink(native.prefix, link)
            env = native.env(prefix_as="prefix-link/")
        results.append(strace_calls(native.command(medium), env, cwd=work))
    shutil.rmtree(medium)
    return (results[1] - results[0]) / 1000.0


def check_syscalls(limit, native_bin, work):
    if not shutil.which("strace"):
        log("strace is missing: system calls not counted")
        return 77
    native = Native(native_bin, work)
    lstpack = os.path.join(native_bin, "lstpack")
    failed = False
    for layout in ("flat", "nested", "flat, prefix named through a link"):
        if os.path.exists(work):
            shutil.rmtree(work)
        os.makedirs(work)
        per_entry = syscalls_per_entry(native, work, lstpack, layout.startswith("nested"),
                                       linked_prefix="link" in layout)
        log("system calls per entry, %s: %.1f (at most %d)" % (layout, per_entry, limit))
        failed = failed or per_entry > limit
    shutil.rmtree(work)
    return 1 if failed else 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--syscalls":
        sys.exit(check_syscalls(int(sys.argv[2]), os.path.abspath(sys.argv[3]),
                                os.path.abspath(sys.argv[4])))
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    here = os.path.dirname(os.path.abspath(__file__))
    native_bin = os.path.abspath(sys.argv[1])
    win_bin = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else ""
    work = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else os.path.join(native_bin, "..",
                                                                             "scaling-work"))
    sizes = [int(s) for s in os.environ.get("LSTINST_BENCH_SIZES", "1000 10000 30000").split()]
    runs = int(os.environ.get("LSTINST_BENCH_RUNS", "7"))
    wine_runs = int(os.environ.get("LSTINST_BENCH_WINE_RUNS", "1"))
    lstpack = os.path.join(native_bin, "lstpack")

    native = Native(native_bin, work)
    wine = Wine(win_bin, here) if os.environ.get("LSTINST_BENCH_WINE", "1") != "0" else None
    if wine is not None and not wine.available():
        log("Wine column skipped: Wine or %s is missing" % (win_bin or "the Windows build"))
        wine = None
    elif wine is None:
        log("Wine column skipped (LSTINST_BENCH_WINE=0)")

    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    table = {}
    for layout in ("flat", "nested"):
        for count in sizes:
            medium = os.path.join(work, "medium")
            if os.path.exists(medium):
                shutil.rmtree(medium)
            os.makedirs(medium)
            folders = make_medium(medium, count, layout == "nested", lstpack)
            row = {}
            native.setup(medium)
            copy_dest = os.path.join(work, "cp-dest")
            row["native"], row["cp"], row["ratio"] = paired_times(
                runs,
                (lambda: fresh_dest(native.dest, folders), native.command(medium),
                 dict(env=native.env())),
                (lambda: shutil.rmtree(copy_dest, ignore_errors=True),
                 ["cp", "-r", os.path.join(medium, "files"), copy_dest], {}),
                warm=lambda: read_all(medium))
            if count_entries(native.dest) != count:
                sys.exit("native %s %d: %d files installed" % (layout, count,
                                                              count_entries(native.dest)))
            if wine is not None:
                wine.setup(medium, work)
                row["wine"] = best_time(wine_runs, lambda: fresh_dest(wine.dest, folders),
                                        wine.command(medium), lambda: read_all(medium),
                                        env=wine.env_vars)
                if count_entries(wine.dest) != count:
                    sys.exit("wine %s %d: %d files installed" % (layout, count,
                                                                count_entries(wine.dest)))
            table[layout, count] = row
            shown = "  ".join("%s %.3f s (%.1f us/entry)" % (k, v, v / count * 1e6)
                              for k, v in row.items() if k != "ratio")
            log("%-6s %6d entries: %s" % (layout, count, shown))
    shutil.rmtree(work)
    report(table, sizes, wine is not None)

    if shutil.which("strace"):
        os.makedirs(work)
        for layout in ("flat", "nested"):
            per_entry = syscalls_per_entry(native, work, lstpack, layout == "nested")
            log("system calls per entry, native %s (strace -c, 1,000 entries): %.1f"
                " (goal about 8)" % (layout, per_entry))
        shutil.rmtree(work)
    else:
        log("system calls per entry: skipped, strace is missing")


def report(table, sizes, with_wine):
    def verdict(ok):
        return "met" if ok else "MISSED"

    log("")
    log("%-6s %7s %12s %12s %12s %10s %10s" % ("layout", "entries", "native us/e", "cp us/e",
                                               "wine us/e", "native/cp", "wine/native"))
    for (layout, count), row in sorted(table.items()):
        wine = row.get("wine")
        log("%-6s %7d %12.1f %12.1f %12s %10.2f %10s" % (
            layout, count, row["native"] / count * 1e6, row["cp"] / count * 1e6,
            "%.1f" % (wine / count * 1e6) if wine else "-", row["ratio"],
            "%.1f" % (wine / row["native"]) if wine else "-"))
    log("")
    big = 10000 if 10000 in sizes else max(sizes)
    small = 1000 if 1000 in sizes else min(sizes)
    for layout in ("flat", "nested"):
        if big != small:
            growth = table[layout, big]["native"] / table[layout, small]["native"]
            linear = big / small
            goal = " (goal <= %.0f: %s)" % (linear * 1.1, verdict(growth <= linear * 1.1)) \
                if layout == "flat" else ""
            log("%s native %dk/%dk growth: %.1f, linear is %.0f%s" % (
                layout, big // 1000, small // 1000, growth, linear, goal))
        ratio = table[layout, big]["ratio"]
        log("%s %dk native / cp -r: %.2f (goal <= 1.3: %s)" % (layout, big // 1000, ratio,
                                                               verdict(ratio <= 1.3)))
    if with_wine:
        ratio = table["flat", big]["wine"] / table["flat", big]["native"]
        log("flat %dk Windows build under Wine / native: %.1f (goal >= 20: %s)" % (
            big // 1000, ratio, verdict(ratio >= 20)))


if __name__ == "__main__":
    main()
