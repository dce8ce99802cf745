#!/usr/bin/env python3
"""docs/lstcheck.md against tools/lstcheck/finding_codes.def: its table of
codes has one row per code, in the list's order, with the list's severity
and summary, and every code has a section of its own with that severity.
Exit status 1 on a difference."""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from finding_codes import read_codes  # noqa: E402

DOC = os.path.join(HERE, "..", "..", "docs", "lstcheck.md")


def main():
    codes = read_codes()
    text = open(DOC).read()
    problems = []
    if not codes:
        problems.append("finding_codes.def lists no code")
    rows = re.findall(r"^\| `([a-z-]+)` \| (error|warning|info) \| (.*?) \|$", text, re.M)
    if rows != codes:
        problems.append("the table of codes differs from finding_codes.def:\n  doc:  %s\n  list: %s"
                        % (rows, codes))
    sections = dict(re.findall(r"^### ([a-z-]+) \((error|warning|info)\)$", text, re.M))
    for code, severity, _ in codes:
        if sections.get(code) != severity:
            problems.append("no section '### %s (%s)'" % (code, severity))
    for code in sections:
        if code not in [c for c, _, _ in codes]:
            problems.append("section %s is not in finding_codes.def" % code)
    for p in problems:
        print(p)
    print("codes_doc_test: %d codes, %s" % (len(codes), "FAIL" if problems else "ok"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
