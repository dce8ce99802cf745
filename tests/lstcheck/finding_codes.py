"""lstcheck's finding codes as tools/lstcheck/finding_codes.def lists them:
[(code, severity, summary)] in the list's order."""
import os
import re

DEF = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "lstcheck",
                   "finding_codes.def")
_ROW = re.compile(r'^LSTCHECK_FINDING\(\s*\w+\s*,\s*"([^"]+)"\s*,\s*FINDING_(ERROR|WARNING|INFO)\s*,\s*"([^"]*)"\s*\)',
                  re.M)


def read_codes(path=DEF):
    with open(path) as f:
        return [(code, severity.lower(), summary) for code, severity, summary
                in _ROW.findall(f.read())]


SEVERITY = {code: severity for code, severity, _ in read_codes()}
