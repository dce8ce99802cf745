#!/bin/sh
# lstpack szdd on the files a setup author may hand it: a pipe (no size to
# stat, the header's length comes from the bytes read), a file packed onto
# its own name, a full disk (the target stays as it was and nothing is left
# behind), a file past the format's 4 GiB, and a folder in place of a file.
# Usage: szdd_files.sh LSTPACK LZ_COPY
set -eu
lstpack=$1 lz_copy=$2
. "$(dirname "$0")/../support/test_lib.sh"
mkdir "$work/in" "$work/out" "$work/prefix"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
# The header's length field, as a decimal number.
header_length() { od -An -tu4 -j10 -N4 "$1" | tr -d ' '; }
# Our LZ32 expands PACKED to exactly the bytes of ORIGINAL.
expands_to() {
  rm -f "$work/expanded"
  WINEPREFIX="$work/prefix" "$lz_copy" "$(winpath "$1")" "$(winpath "$work/expanded")" >/dev/null &&
    cmp -s "$work/expanded" "$2"
}

for i in $(seq 1 3000); do echo "line $i of the sample text, line $i"; done > "$work/text"
size=$(wc -c < "$work/text")

# A pipe: read to its end, then the length goes into the header.
mkfifo "$work/in/PIPE.DAT"
cat "$work/text" > "$work/in/PIPE.DAT" &
"$lstpack" szdd "$work/in/PIPE.DAT" -o "$work/out" || fail "packing a pipe"
wait
[ "$(header_length "$work/out/PIPE.DA_")" = "$size" ] || fail "the header's length for a pipe"
expands_to "$work/out/PIPE.DA_" "$work/text" || fail "a pipe's packed file"

# A name that packs onto itself (SETUP.EX_ keeps its name): the input is
# read whole before the packed file takes its place.
mkdir "$work/self"
cp "$work/text" "$work/self/SETUP.EX_"
"$lstpack" szdd "$work/self/SETUP.EX_" || fail "packing a file onto its own name"
expands_to "$work/self/SETUP.EX_" "$work/text" || fail "a file packed onto its own name"
[ "$(ls "$work/self")" = "SETUP.EX_" ] || fail "files left beside SETUP.EX_: $(ls "$work/self")"

# A full disk: the earlier packed file is kept and no scratch file is left.
mkdir "$work/full"
if mount -t tmpfs -o size=1m tmpfs "$work/full" 2>/dev/null; then
  mounted="$work/full"
  head -c 3000000 /dev/urandom > "$work/in/NOISE.BIN"
  echo "earlier" > "$work/full/NOISE.BI_"
  if "$lstpack" szdd "$work/in/NOISE.BIN" -o "$work/full" 2> "$work/stderr"; then
    fail "a full disk reported as success"
  fi
  grep -q "cannot write $work/full/NOISE.BI_" "$work/stderr" || fail "the full disk's message: $(cat "$work/stderr")"
  [ "$(cat "$work/full/NOISE.BI_")" = "earlier" ] || fail "the earlier packed file was lost"
  [ "$(ls "$work/full")" = "NOISE.BI_" ] || fail "files left on the full disk: $(ls "$work/full")"
  umount "$work/full"
  mounted=
else
  echo "skipped the full disk: mounting a tmpfs was refused"
fi

# Past 4 GiB (a sparse file) and a folder: refused with a message, nothing
# written, and the other files of the same run are still packed.
truncate -s 4294967296 "$work/in/HUGE.DAT"
mkdir "$work/in/FOLDER.DAT"
cp "$work/text" "$work/in/AFTER.TXT"
if "$lstpack" szdd "$work/in/HUGE.DAT" "$work/in/FOLDER.DAT" "$work/in/AFTER.TXT" \
  -o "$work/out" 2> "$work/stderr"; then
  fail "refused files reported as success"
fi
grep -q "HUGE.DAT is too large for SZDD" "$work/stderr" || fail "the message for 4 GiB: $(cat "$work/stderr")"
grep -q "cannot read $work/in/FOLDER.DAT" "$work/stderr" || fail "the message for a folder: $(cat "$work/stderr")"
[ ! -e "$work/out/HUGE.DA_" ] && [ ! -e "$work/out/FOLDER.DA_" ] || fail "output for a refused file"
expands_to "$work/out/AFTER.TX_" "$work/text" || fail "the file after the refused ones"
[ "$(ls "$work/out" | sort | tr '\n' ' ')" = "AFTER.TX_ PIPE.DA_ " ] ||
  fail "files left in the output folder: $(ls "$work/out")"

[ "$failures" -eq 0 ] && echo "lstpack handled every kind of file"
exit "$failures"
