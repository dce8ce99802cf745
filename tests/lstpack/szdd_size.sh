#!/bin/sh
# lstpack's SZDD files are no larger than Debian's mscompress's for the same
# input, on libraries (the C library whole, and the first 3 MB of the
# largest library, machine code and its tables) and on text (the licence
# texts every Debian system carries), and on random bytes with three-byte
# repeats 4,079 and 4,080 bytes apart, the farthest mscompress reaches and
# one more. Exits 77 (skipped) without mscompress.
# Usage: szdd_size.sh LSTPACK
set -eu
lstpack=$1
command -v mscompress >/dev/null || { echo "skipped: mscompress is missing"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/lstpack-size.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/ours" "$work/theirs"
libs=/usr/lib/x86_64-linux-gnu

cp "$libs/libc.so.6" "$work/in/LIBC.DLL"
largest=$(ls -S "$libs"/*.so* | head -1)
head -c 3000000 "$largest" > "$work/in/CODE.DLL"
cat /usr/share/common-licenses/* > "$work/in/LICENSES.TXT"
sh "$(dirname "$0")/../lz32/far_repeats.sh" > "$work/in/FAR.BIN"

failures=0
for original in "$work"/in/*; do
  name=$(basename "$original")
  "$lstpack" szdd "$original" -o "$work/ours"
  cp "$original" "$work/theirs/$name"
  (cd "$work/theirs" && mscompress "$name" >/dev/null)
  ours=$(wc -c < "$work/ours/${name%?}_")
  theirs=$(wc -c < "$work/theirs/${name}_")
  echo "$name: $(wc -c < "$original") bytes, lstpack $ours, mscompress $theirs"
  [ "$ours" -le "$theirs" ] || { echo "FAIL: lstpack's $name is larger"; failures=$((failures + 1)); }
done
exit "$failures"
