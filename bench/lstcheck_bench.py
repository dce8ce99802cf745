#!/usr/bin/env python3
"""lstcheck against the tool: one medium of N entries (files of 1-4 KB, half
of them SZDD, 100 entries per folder), installed by the native tool and
checked by the native lstcheck with --dest, side by side, best of
LSTINST_BENCH_RUNS runs each. Prints both times, the ratio and whether it
is within the goal: lstcheck takes at most five times as long as the
install.

Usage: lstcheck_bench.py NATIVE_BIN_DIR WORK_DIR
Environment: LSTCHECK_BENCH_ENTRIES (default 100000), LSTINST_BENCH_RUNS
(default 1)."""
import os
import shutil
import subprocess
import sys
import time

from scaling_bench import Native, fresh_dest, log, make_medium

GOAL = 5.0


def timed(command, env, prepare):
    prepare()
    start = time.perf_counter()
    p = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if p.returncode not in (0, 1):
        raise RuntimeError("%s: exit %d: %s" % (command[0], p.returncode, p.stderr[-500:]))
    return elapsed


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    bin_dir, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    count = int(os.environ.get("LSTCHECK_BENCH_ENTRIES", "100000"))
    runs = int(os.environ.get("LSTINST_BENCH_RUNS", "1"))
    if os.path.exists(work):
        shutil.rmtree(work)
    medium = os.path.join(work, "medium")
    os.makedirs(medium)
    log("lstcheck bench: making a medium of %d entries ..." % count)
    folders = make_medium(medium, count, True, os.path.join(bin_dir, "lstpack"))
    native = Native(bin_dir, work)
    native.setup(medium)
    env = native.env()

    install = min(timed(native.command(medium), env, lambda: fresh_dest(native.dest, folders))
                  for _ in range(runs))
    check_cmd = [os.path.join(bin_dir, "lstcheck"), "--dest", native.dest,
                 os.path.join(medium, "SETUP.LST")]
    check = min(timed(check_cmd, env, lambda: fresh_dest(native.dest, folders))
                for _ in range(runs))
    ratio = check / install if install else float("inf")
    log("%d entries: the tool installs in %.2f s, lstcheck checks in %.2f s: %.2fx (goal: at "
        "most %.0fx) %s" % (count, install, check, ratio, GOAL,
                            "ok" if ratio <= GOAL else "OVER THE GOAL"))
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
