#!/bin/sh
# mkpe writes whole or nothing: on a full disk (a 1 MiB tmpfs) it fails,
# the earlier DLL stays as it was and no scratch file is left; a good run
# replaces the earlier DLL. Usage: mkpe_files.sh MKPE
set -eu
mkpe=$1
. "$(dirname "$0")/../support/test_lib.sh"

# Replacing an earlier file: the new one is whole, nothing is left beside it.
mkdir "$work/ok"
echo "earlier" > "$work/ok/A.DLL"
"$mkpe" --file-version 1.2.3.4 "$work/ok/A.DLL" || fail "replacing an earlier DLL"
[ "$(head -c 2 "$work/ok/A.DLL")" = "MZ" ] || fail "the replaced DLL is not a PE file"
[ "$(ls "$work/ok")" = "A.DLL" ] || fail "files left beside A.DLL: $(ls "$work/ok")"

mkdir "$work/full"
if ! mount -t tmpfs -o size=1m tmpfs "$work/full" 2>/dev/null; then
  echo "SKIP: the full-disk case needs a 1 MiB tmpfs, and mounting one was refused (run as root)"
  [ "$failures" -eq 0 ] || exit 1
  exit 77
fi
mounted="$work/full"
echo "earlier" > "$work/full/A.DLL"
head -c 2000000 /dev/zero > "$work/full/FILLER" 2>/dev/null || true
if "$mkpe" --file-version 1.2.3.4 "$work/full/A.DLL" 2> "$work/stderr"; then
  fail "a full disk reported as success"
fi
grep -q "mkpe: cannot write $work/full/A.DLL" "$work/stderr" || fail "the full disk's message: $(cat "$work/stderr")"
[ "$(cat "$work/full/A.DLL")" = "earlier" ] || fail "the earlier DLL was lost"
[ "$(ls "$work/full" | tr '\n' ' ')" = "A.DLL FILLER " ] || fail "files left on the full disk: $(ls "$work/full")"

[ "$failures" -eq 0 ] && echo "mkpe writes whole or nothing"
[ "$failures" -eq 0 ]
