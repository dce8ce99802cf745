#!/bin/sh
# SZDD both ways between our tools and others': lstpack's files expand to
# the original bytes with Debian's msexpand, with 7-Zip, with our LZ32 and (when
# WINE_LZ_COPY is given) with Wine's LZ32; mscompress's files expand to the
# original bytes with our LZ32.
# Usage: crosscheck.sh LSTPACK LZ_COPY [WINE_LZ_COPY.EXE]
set -eu
lstpack=$1 lz_copy=$2 wine_lz_copy=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lz32-crosscheck.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/ours" "$work/theirs" "$work/out" "$work/prefix"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
# The native LZ32's prefix: one per group of checks below.
prefix="$work/prefix"
native_copy() { WINEPREFIX="$prefix" "$lz_copy" "$(winpath "$1")" "$(winpath "$2")" >/dev/null; }
wine_copy() { "$here/../wine/run-exe" "$wine_lz_copy" "$(winpath "$1")" "$(winpath "$2")" >/dev/null; }

# Fixtures: empty, tiny, text, leading blanks (matches into the initial
# window of spaces), long runs (overlapping matches), incompressible bytes,
# random bytes with repeats as far apart as lstpack's matches reach, and a
# real program larger than one expansion block.
: > "$work/in/EMPTY.TXT"
printf 'x' > "$work/in/ONE.BIN"
for i in $(seq 1 400); do echo "line $i of the readme, line $i"; done > "$work/in/README.TXT"
{ printf '%64s' ''; echo 'after blanks'; printf '%300s|\n' ''; } > "$work/in/BLANKS.TXT"
awk 'BEGIN { for (i = 0; i < 5000; i++) printf "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab" }' > "$work/in/RUNS.DAT"
LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 70000; i++) printf "%c", int(rand() * 256) }' \
  > "$work/in/NOISE.BIN"
sh "$here/far_repeats.sh" > "$work/in/FAR.BIN"
big=$(ls -S /usr/lib/x86_64-linux-gnu/*.so* 2>/dev/null | head -1)
[ -n "$big" ] && head -c 3000000 "$big" > "$work/in/LIBRARY.DLL"
cp "$lstpack" "$work/in/LSTPACK.EXE"

"$lstpack" szdd "$work"/in/* -o "$work/ours"

# The checks come in three groups that read the fixtures and write files of
# their own, so they run at once (msexpand and mscompress take tens of
# seconds on the largest fixture); a group's FAIL lines are printed in order
# when all have ended. The Windows program runs in one group only, so that
# two Wine clients never start together on a prefix with no wineserver.

# lstpack's files expanded by Debian's msexpand and by 7-Zip.
by_others() {
  for original in "$work"/in/*; do
    name=$(basename "$original")
    packed="$work/ours/${name%?}_"  # every fixture has a three-letter extension
    msexpand < "$packed" | cmp -s - "$original" || fail "msexpand of lstpack's $name"
    if command -v 7z >/dev/null && [ -s "$original" ]; then
      7z x -so "$packed" 2>/dev/null | cmp -s - "$original" || fail "7-Zip on lstpack's $name"
    fi
  done
}

# lstpack's files expanded by our LZ32 and Wine's; damaged files: our LZ32
# must answer as Wine's (which answers as Windows' LZ32 here): decode until
# the data ends whatever the header's length, copy a header cut short as
# plain bytes. For a mode other than 'A' both write nothing; Wine answers 0,
# ours LZERROR_READ (-3).
by_lz32() {
  for original in "$work"/in/*; do
    name=$(basename "$original")
    packed="$work/ours/${name%?}_"
    native_copy "$packed" "$work/out/$name.native" &&
      cmp -s "$work/out/$name.native" "$original" || fail "our LZ32 on lstpack's $name"
    if [ -n "$wine_lz_copy" ]; then
      wine_copy "$packed" "$work/out/$name.wine" &&
        cmp -s "$work/out/$name.wine" "$original" || fail "Wine's LZ32 on lstpack's $name"
    fi
  done
  [ -n "$wine_lz_copy" ] || return 0
  mkdir "$work/damaged"
  good="$work/ours/README.TX_"
  size=$(wc -c < "$good")
  for cut in 8 11 13 14 15 16 17 30 31 $((size / 2)) $((size - 1)); do
    head -c "$cut" "$good" > "$work/damaged/CUT$cut.TX_"
  done
  patch_byte() {  # patch_byte NAME OFFSET OCTAL-BYTE
    cp "$good" "$work/damaged/$1"
    printf "\\$3" | dd of="$work/damaged/$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
  }
  patch_byte MODEB.TX_ 8 102
  patch_byte LONG.TX_ 12 020
  patch_byte SHORT.TX_ 11 000
  { cat "$good"; printf '\001z\000\101'; } > "$work/damaged/TRAIL.TX_"
  for damaged in "$work"/damaged/*; do
    name=$(basename "$damaged")
    ours=$(WINEPREFIX="$prefix" "$lz_copy" "$(winpath "$damaged")" \
             "$(winpath "$work/out/$name.native")" || true)
    theirs=$("$here/../wine/run-exe" "$wine_lz_copy" "$(winpath "$damaged")" \
               "$(winpath "$work/out/$name.wine")" | tr -d '\r' || true)
    [ "$name" = MODEB.TX_ ] && [ "$ours" = -3 ] && [ "$theirs" = 0 ] && ours=0
    [ "$ours" = "$theirs" ] || fail "LZCopy of damaged $name: ours $ours, Wine's $theirs"
    cmp -s "$work/out/$name.native" "$work/out/$name.wine" || fail "output of damaged $name"
  done
}

# mscompress's files expanded by our LZ32. mscompress mangles files of fewer
# than two bytes (msexpand cannot read them back either), so those are left
# out of this direction.
from_mscompress() {
  prefix="$work/prefix-mscompress" && mkdir "$prefix"
  cp "$work"/in/* "$work/theirs/"
  (cd "$work/theirs" && for f in *; do big_enough "$f" && mscompress "$f" >/dev/null; done)
  for original in "$work"/in/*; do
    name=$(basename "$original")
    big_enough "$original" || continue
    native_copy "$work/theirs/${name}_" "$work/out/$name.from-mscompress" &&
      cmp -s "$work/out/$name.from-mscompress" "$original" || fail "our LZ32 on mscompress's $name"
  done
}
big_enough() { [ "$(wc -c < "$1")" -ge 2 ]; }

groups="by_others by_lz32 from_mscompress"
for group in $groups; do
  $group > "$work/$group.report" 2>&1 &
  eval "pid_$group=\$!"
done
for group in $groups; do
  status=0
  eval "wait \$pid_$group" || status=$?
  cat "$work/$group.report"
  failures=$((failures + $(grep -c '^FAIL: ' "$work/$group.report" || true)))
  [ "$status" -eq 0 ] || fail "$group ended early (exit $status)"
done

[ "$failures" -eq 0 ] && echo "all SZDD cross-checks passed"
exit "$failures"
