#!/bin/sh
# lstpack lsz on what can go wrong: a folder or an unreadable member (a
# clear line, exit 1), a 300 MB member (streamed, little memory), a full or
# read-only disk and a SIGKILL (the earlier archive stays, no partial one
# under the final name); and lstpack szdd refusing an SZDD input without
# --force.
# Usage: lsz_files.sh LSTPACK
set -eu
lstpack=$1
. "$(dirname "$0")/../support/test_lib.sh"
mkdir "$work/in" "$work/out"

echo "alpha" >"$work/in/A.TXT"
mkdir "$work/in/SUB"

# Refusals: one line naming the culprit, exit 1, the earlier archive kept.
check_refusal() {
  what=$1 expected=$2
  shift 2
  echo earlier >"$work/out/OLD.LSZ"
  status=0
  "$lstpack" lsz "$work/out/OLD.LSZ" "$@" 2>"$work/stderr" || status=$?
  [ "$status" -eq 1 ] || fail "$what: exit code $status"
  [ "$(wc -l <"$work/stderr")" -eq 1 ] && grep -q "$expected" "$work/stderr" ||
    fail "$what: the message: $(cat "$work/stderr")"
  [ "$(cat "$work/out/OLD.LSZ")" = earlier ] || fail "$what: the earlier archive was lost"
  [ "$(ls "$work/out")" = OLD.LSZ ] || fail "$what: files left: $(ls "$work/out")"
}
check_refusal "a folder" "$work/in/SUB is a folder" "$work/in/A.TXT" "$work/in/SUB"
check_refusal "a missing member" "cannot read $work/in/NONE.TXT" "$work/in/A.TXT" "$work/in/NONE.TXT"
if [ "$(id -u)" -ne 0 ]; then
  echo secret >"$work/in/LOCKED.TXT" && chmod 000 "$work/in/LOCKED.TXT"
  check_refusal "an unreadable member" "cannot read $work/in/LOCKED.TXT" "$work/in/LOCKED.TXT"
else
  echo "skipped the unreadable member: root reads every file"
fi

# A 300 MB member streams: the peak memory (GNU time's, as that of a small
# member) stays under 16 MB and does not grow with the member, and the
# archive holds it whole.
truncate -s 300M "$work/in/BIG.BIN"
peak() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/peak" "$lstpack" lsz "$@" && cat "$work/peak"
  else
    python3 - "$lstpack" "$@" <<'PY'
import resource, subprocess, sys
subprocess.check_call(sys.argv[1:2] + ["lsz"] + sys.argv[2:])
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
  fi
}
small=$(peak "$work/out/SMALL.LSZ" "$work/in/A.TXT") || fail "packing a small member"
big=$(peak "$work/out/BIG.LSZ" "$work/in/BIG.BIN") || fail "packing a 300 MB member"
[ "$big" -le $((small + 4096)) ] || fail "peak memory of $big KiB for a 300 MB member, $small KiB for a small one"
# AddressSanitizer's own memory grows with the work done, whatever the
# program holds, so its builds are judged by the growth alone.
if ! ldd "$lstpack" 2>/dev/null | grep -q libasan; then
  [ "$big" -le 16384 ] || fail "peak memory of $big KiB for a 300 MB member"
fi
[ "$(wc -c <"$work/out/BIG.LSZ")" -eq $((12 + 72 + 314572800)) ] || fail "the 300 MB archive's size"
rm -f "$work/out/BIG.LSZ" "$work/out/SMALL.LSZ"

# SIGKILL while it writes: the final name holds the earlier archive or the
# complete new one, never a part.
echo earlier >"$work/out/KILLED.LSZ"
"$lstpack" lsz "$work/out/KILLED.LSZ" "$work/in/BIG.BIN" &
pid=$!
python3 - "$work/out/KILLED.LSZ.tmp" "$pid" <<'PY'
import os, signal, sys, time
end = time.time() + 20
while time.time() < end and not os.path.exists(sys.argv[1]):
    time.sleep(0.001)
os.kill(int(sys.argv[2]), signal.SIGKILL)
PY
wait "$pid" 2>/dev/null || true
size=$(wc -c <"$work/out/KILLED.LSZ")
[ "$(head -c 7 "$work/out/KILLED.LSZ")" = earlier ] || [ "$size" -eq $((12 + 72 + 314572800)) ] ||
  fail "a killed run left $size bytes under the final name"
rm -f "$work/out/KILLED.LSZ" "$work/out/KILLED.LSZ.tmp" "$work/in/BIG.BIN"

# A full disk and a read-only one (a 1 MB tmpfs): the earlier archive stays.
mkdir "$work/small"
if mount -t tmpfs -o size=1m tmpfs "$work/small" 2>/dev/null; then
  mounted="$work/small"
  head -c 700000 /dev/urandom >"$work/in/NOISE1.BIN"
  head -c 700000 /dev/urandom >"$work/in/NOISE2.BIN"
  for state in full read-only; do
    echo earlier >"$work/small/OLD.LSZ"
    [ "$state" = full ] || mount -o remount,ro "$work/small"
    if "$lstpack" lsz "$work/small/OLD.LSZ" "$work/in/NOISE1.BIN" "$work/in/NOISE2.BIN" 2>"$work/stderr"; then
      fail "a $state disk reported as success"
    fi
    grep -q "cannot write $work/small/OLD.LSZ" "$work/stderr" || fail "the $state disk's message: $(cat "$work/stderr")"
    [ "$(cat "$work/small/OLD.LSZ")" = earlier ] || fail "a $state disk lost the earlier archive"
    [ "$(ls "$work/small")" = OLD.LSZ ] || fail "files left on the $state disk: $(ls "$work/small")"
  done
  umount "$work/small"
  mounted=
else
  echo "skipped the full and read-only disks: mounting a tmpfs was refused"
fi

# lstpack szdd refuses an input that is already SZDD, unless --force.
"$lstpack" szdd -o "$work/in" "$work/in/A.TXT" >/dev/null
mv "$work/in/A.TX_" "$work/in/PACKED.TXT"
status=0
"$lstpack" szdd -o "$work/out" "$work/in/PACKED.TXT" 2>"$work/stderr" || status=$?
[ "$status" -eq 1 ] && grep -q "PACKED.TXT is already packed" "$work/stderr" || fail "SZDD input without --force"
[ ! -e "$work/out/PACKED.TX_" ] || fail "SZDD input packed without --force"
"$lstpack" szdd --force -o "$work/out" "$work/in/PACKED.TXT" || fail "SZDD input with --force"
[ "$(head -c 4 "$work/out/PACKED.TX_")" = SZDD ] || fail "the file packed with --force"

[ "$failures" -eq 0 ] && echo "lstpack lsz and szdd handled every failure"
exit "$failures"
