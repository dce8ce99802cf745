#!/usr/bin/env python3
"""Runs the end-to-end scenarios (scenarios/*.py) on one build.

  run_e2e.py --build native --build-dir build/native
  run_e2e.py --build wine   --build-dir build/win32 [--tools-dir build/native/bin]
  -k TEXT runs only the scenarios whose name holds TEXT; --list lists them;
  --shard K/N runs the K-th of N equal shares (CTest runs the Wine build's
  scenarios so, side by side, each share in a Wine prefix of its own).

A scenario whose fixtures need a tool that is not built is skipped with the
reason. Exit status 1 when a scenario fails."""
import argparse
import importlib
import os
import pkgutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness.fixtures import Tools  # noqa: E402
from harness.native import NativeBackend  # noqa: E402
from harness.runner import run_scenario  # noqa: E402
from harness.wine import WineBackend  # noqa: E402


def load_scenarios():
    import scenarios
    found = []
    for info in sorted(pkgutil.iter_modules(scenarios.__path__), key=lambda m: m.name):
        module = importlib.import_module("scenarios." + info.name)
        for s in module.SCENARIOS:
            found.append((info.name, s))
    names = [s.name for _, s in found]
    duplicates = {n for n in names if names.count(n) > 1}
    if duplicates:
        sys.exit("duplicate scenario names: %s" % ", ".join(sorted(duplicates)))
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", choices=["native", "wine"], required=True)
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--tools-dir", action="append", default=[],
                    help="another folder of host tools (lstpack, mkpe)")
    ap.add_argument("-k", dest="filter", default="")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--shard", default="1/1", help="K/N: the K-th of N shares")
    args = ap.parse_args()

    all_scenarios = [(g, s) for g, s in load_scenarios() if args.filter in s.name]
    k, n = (int(x) for x in args.shard.split("/"))
    all_scenarios = all_scenarios[k - 1::n]
    if args.list:
        try:
            for group, s in all_scenarios:
                print("%-14s %-34s %s" % (group, s.name, s.about))
            sys.stdout.flush()
        except BrokenPipeError:  # a reader such as head has had enough
            os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 0

    build_dir = os.path.abspath(args.build_dir)
    backend = (NativeBackend if args.build == "native" else WineBackend)(build_dir)
    why_not = backend.available()
    if why_not:
        print("e2e %s: cannot run: %s" % (args.build, why_not))
        return 1
    extra = [os.path.abspath(d) for d in args.tools_dir]
    extra += [p for p in os.environ.get("LSTINST_HOST_TOOLS", "").split(os.pathsep) if p]
    tools = Tools(args.build, build_dir, extra,
                  backend.run_exe if args.build == "wine" else None)

    counts = {"pass": 0, "fail": 0, "skip": 0}
    differences = []
    try:
        for i, (group, s) in enumerate(all_scenarios, 1):
            started = time.monotonic()
            outcome = run_scenario(s, backend, tools)
            counts[outcome.status] += 1
            print("[%d/%d] %-4s %s/%s (%.1f s)" % (i, len(all_scenarios), outcome.status.upper(),
                                                   group, s.name, time.monotonic() - started),
                  flush=True)
            for p in outcome.problems:
                print("      " + p.replace("\n", "\n      "))
            if args.build == "wine" and s.on_wine and outcome.status != "skip":
                differences.append((s.name, s.on_wine.note))
    finally:
        tools.close()
        backend.close()

    if differences:
        print("\nPlatform differences recorded for Wine (the scenario checks Wine's result):")
        for name, note in differences:
            print("  %s: %s" % (name, note))
    print("\ne2e %s: %d passed, %d failed, %d skipped" % (
        args.build, counts["pass"], counts["fail"], counts["skip"]))
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
