#!/bin/sh
# The Windows build's lstpack.exe packs, Wine's LZ32 (through lz_copy.exe)
# expands, and the result must be the original bytes; both run under Wine.
# Usage: wine_roundtrip.sh LSTPACK.EXE LZ_COPY.EXE
set -eu
lstpack=$1 lz_copy=$2
run_exe="$(cd "$(dirname "$0")" && pwd)/../wine/run-exe"
work=$(mktemp -d "${TMPDIR:-/tmp}/lz32-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/packed" "$work/out"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
failures=0

for i in $(seq 1 300); do echo "line $i of the readme, line $i"; done > "$work/in/README.TXT"
printf '%80s|\n' '' > "$work/in/BLANKS.TXT"
: > "$work/in/EMPTY.DAT"
cp "$lstpack" "$work/in/LSTPACK.EXE"

"$run_exe" "$lstpack" szdd "$(winpath "$work/in/README.TXT")" "$(winpath "$work/in/BLANKS.TXT")" \
  "$(winpath "$work/in/EMPTY.DAT")" "$(winpath "$work/in/LSTPACK.EXE")" -o "$(winpath "$work/packed")"
for original in "$work"/in/*; do
  name=$(basename "$original")
  "$run_exe" "$lz_copy" "$(winpath "$work/packed/${name%?}_")" "$(winpath "$work/out/$name")" \
    >/dev/null && cmp -s "$work/out/$name" "$original" || {
    echo "FAIL: Wine's LZ32 on lstpack.exe's $name"
    failures=$((failures + 1))
  }
done
[ "$failures" -eq 0 ] && echo "lstpack.exe's files expand with Wine's LZ32"
exit "$failures"
