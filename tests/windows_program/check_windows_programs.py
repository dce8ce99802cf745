#!/usr/bin/env python3
"""The Windows build's programs as they ship: LSTINST.EXE and ZADIVEVU.DLL
import only KERNEL32, USER32, LZ32 and VERSION (no C run-time), enter at
their own entry points, hold no global constructors (nothing would run
them), are marked for Windows 3.10 subsystems (Windows 95
and NT 3.51 load them), and carry a VERSIONINFO of product lstinst with the
version of the file VERSION; LSTINST.EXE stripped is at most 24 KB.

  check_windows_programs.py --bin DIR --version-file VERSION --objdump OBJDUMP --strip STRIP

Exit status 1 when a check fails."""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ALLOWED = {"KERNEL32.DLL", "USER32.DLL", "LZ32.DLL", "VERSION.DLL"}
# (file, the DLLs it must import, largest stripped size or None, file type)
PROGRAMS = [
    ("LSTINST.EXE", ALLOWED, 24 * 1024, 1),  # VFT_APP
    ("ZADIVEVU.DLL", {"KERNEL32.DLL", "USER32.DLL"}, None, 2),  # VFT_DLL
]


def headers(objdump, path):
    text = subprocess.run([objdump, "-p", path], check=True, capture_output=True,
                          text=True).stdout
    fields = dict(re.findall(r"^(\w+)\s+([0-9a-fA-F]+)\b", text, re.M))
    dlls = {name.upper() for name in re.findall(r"DLL Name: (\S+)", text)}
    return fields, dlls


def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


def version_info(data):
    """(file version, product version, file type, strings) of the VERSIONINFO
    found in `data`, or None."""
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    fixed = struct.unpack_from("<13I", data, at)
    numbers = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for key in ("ProductName", "ProductVersion", "FileVersion", "OriginalFilename"):
        found = data.find(utf16(key), at)
        if found < 0:
            continue
        start = found + len(utf16(key))
        start += (-start) % 4  # values start on a 32-bit boundary
        end = data.find(b"\0\0", start)
        while end >= 0 and (end - start) % 2:
            end = data.find(b"\0\0", end + 1)
        strings[key] = data[start:end].decode("utf-16-le")
    return numbers(fixed[2], fixed[3]), numbers(fixed[4], fixed[5]), fixed[9], strings


def check(args, name, must_import, largest, file_type, version, problems):
    path = os.path.join(args.bin, name)
    if os.path.islink(path) or not os.path.isfile(path):
        problems.append("%s is not a plain file" % name)
    fields, dlls = headers(args.objdump, path)
    if dlls - ALLOWED:
        problems.append("%s imports %s" % (name, ", ".join(sorted(dlls - ALLOWED))))
    if must_import - dlls:
        problems.append("%s lacks the imports of %s" % (name, ", ".join(sorted(must_import - dlls))))
    subsystem = (fields.get("MajorSubsystemVersion"), fields.get("MinorSubsystemVersion"))
    if subsystem != ("3", "10"):
        problems.append("%s: subsystem version %s.%s, want 3.10" % ((name,) + subsystem))
    if int(fields.get("AddressOfEntryPoint", "0"), 16) == 0:
        problems.append("%s has no entry point" % name)
    # Without a C run-time nothing runs constructors of namespace-scope
    # objects: such an object would silently stay unconstructed.
    symbols = subprocess.run([args.objdump, "-t", path], check=True, capture_output=True,
                             text=True).stdout
    constructors = sorted(set(re.findall(r"\b(_GLOBAL__sub_I_\S+)", symbols)))
    if constructors:
        problems.append("%s has global constructors: %s" % (name, ", ".join(constructors)))
    with tempfile.TemporaryDirectory() as work:
        stripped = os.path.join(work, name)
        subprocess.run([args.strip, "-o", stripped, path], check=True)
        size = os.path.getsize(stripped)
        with open(stripped, "rb") as f:
            data = f.read()
    if largest is not None and size > largest:
        problems.append("%s stripped is %d bytes, more than %d" % (name, size, largest))
    info = version_info(data)
    want = version + ".0"
    if info is None:
        problems.append("%s has no VERSIONINFO" % name)
        return size
    file_version, product_version, kind, strings = info
    if (file_version, product_version) != (want, want):
        problems.append("%s: versions %s/%s, want %s" % (name, file_version, product_version, want))
    if kind != file_type:
        problems.append("%s: file type %d, want %d" % (name, kind, file_type))
    want_strings = {"ProductName": "lstinst", "ProductVersion": version, "FileVersion": version,
                    "OriginalFilename": name}
    if strings != want_strings:
        problems.append("%s: version strings %r, want %r" % (name, strings, want_strings))
    return size


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--version-file", required=True)
    ap.add_argument("--objdump", required=True)
    ap.add_argument("--strip", required=True)
    args = ap.parse_args()
    with open(args.version_file) as f:
        version = f.readline().strip()
    problems = []
    for name, must_import, largest, file_type in PROGRAMS:
        size = check(args, name, must_import, largest, file_type, version, problems)
        print("%s: %d bytes stripped" % (name, size))
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
