#!/bin/sh
# The layer's version reader and Wine's version library must read the same
# fixed version record from the same files, and agree on which have none:
# DLLs that Debian's Wine ships (nobody here wrote them), mkpe's DLLs, and a
# file that is no PE image at all.
# Usage: crosscheck.sh VERINFO VERINFO.EXE MKPE RUN-EXE
set -eu
native=$1 windows=$2 mkpe=$3 runexe=$4
work=$(mktemp -d /tmp/lstinst-vercheck-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$mkpe" "$work/v3105.dll" --file-version 3.1.0.5
"$mkpe" "$work/vtop.dll" --file-version 32768.65535.1.2 --product 9.8.7.6
"$mkpe" "$work/v64.dll" --file-version 4.0.1.2 --pe32plus
"$mkpe" "$work/none.dll" --no-version
"$mkpe" "$work/none64.dll" --no-version --pe32plus
echo "not a PE file" >"$work/text.dll"

# mkpe's 3.1.0.5 with one field of its version block changed: the record's
# signature (to 0 and by one bit), a letter of the key, and a value length
# past the root's length. Both read the record where the block's layout
# puts it. (A root length that ends before the record is not among them:
# Wine reads the record past it, the layer has no other bound on the block.)
python3 - "$work/v3105.dll" "$work" <<'PY'
import struct, sys
image = open(sys.argv[1], "rb").read()
root = image.find("VS_VERSION_INFO".encode("utf-16-le")) - 6
record = image.find(struct.pack("<I", 0xFEEF04BD))
assert root > 0 and record == root + 40
for name, offset, pack, value in [("sig0", record, "<I", 0), ("sig1", record, "<B", 0xBC),
                                  ("key", root + 6 + 2 * 14, "<B", ord("X")),
                                  ("vlen", root + 2, "<H", 0xFFFF)]:
    damaged = bytearray(image)
    struct.pack_into(pack, damaged, offset, value)
    open("%s/damaged-%s.dll" % (sys.argv[2], name), "wb").write(damaged)
PY

# A few dozen real DLLs, spread over the whole set, with and without records.
dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
set --
for f in "$work"/*.dll $(ls "$dlls"/*.dll 2>/dev/null | awk 'NR % 4 == 1'); do
  set -- "$@" "Z:$(printf '%s' "$f" | tr / '\\')"
done

# The native build keeps its drives in a prefix of its own.
WINEPREFIX=$work/native-prefix "$native" "$@" >"$work/native.txt"
"$runexe" "$windows" "$@" | tr -d '\r' >"$work/wine.txt"

if ! diff -u "$work/wine.txt" "$work/native.txt"; then
  echo "the native reader disagrees with Wine's (lines with - are Wine's)" >&2
  exit 1
fi
records=$(grep -vc ' none$' "$work/native.txt" || true)
total=$(wc -l <"$work/native.txt")
echo "agreed on $total files, $records of them with a fixed version record"
[ "$records" -ge 24 ] && [ "$records" -lt "$total" ]
