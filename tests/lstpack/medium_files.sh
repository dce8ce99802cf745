#!/bin/sh
# lstpack medium on a small source folder: the medium's exact files and
# list, lstcheck clean on it, the native tool installing it with every file
# equal to its source; the refusals (nothing written); the Windows tool
# found through LSTPACK_WIN32_DIR; a 1.44 MB disk set, its images read back
# with mdir and mcopy, and a native install across its disks (LSTINST_DISKS).
# Usage: medium_files.sh BIN_DIR (lstpack, lstinst, lstcheck, mkpe)
set -eu
bin=$1
. "$(dirname "$0")/../support/test_lib.sh"
export WINEPREFIX="$work/prefix" MTOOLS_SKIP_CHECK=1
mkdir -p "$work/src/help" "$WINEPREFIX/dosdevices"
src=$work/src

echo "read me" >"$src/README.TXT"
head -c 20000 /dev/urandom >"$src/App.exe"
echo "intro" >"$src/help/INTRO.TXT"
echo "usage" >"$src/help/usage.txt"
"$bin/mkpe" "$src/MFCDEMO.DLL" --file-version 1.0.0.0
"$bin/mkpe" "$src/MFC30.DLL" --file-version 3.1.0.0
options="--plain README.TXT --lsz HELP.LSZ=help/* --mfcdll MFC*.DLL --title Demo"

# Installs MEDIUM_DIR (on drive A:, the disks of LSTINST_DISKS if set) into
# a new destination DEST, checks that it holds the files NAMES and compares
# every installed file with its source.
install_and_compare() {
  ln -sfn "$1" "$WINEPREFIX/dosdevices/a:"
  rm -rf "$work/$2" && mkdir "$work/$2"
  ln -sfn "$work/$2" "$WINEPREFIX/dosdevices/d:"
  LSTINST_BOXLOG="$work/$2.log" "$1/lstinst" '/LA:\SETUP.LST' '/DD:\' </dev/null 2>"$work/$2.screen"
  if [ -e "$work/$2.log" ] && grep -q '"kind":"box"' "$work/$2.log"; then
    fail "$2: the install showed boxes: $(cat "$work/$2.log")"
  fi
  [ "$(ls "$work/$2" | tr '\n' ' ')" = "$3" ] || fail "$2: installed $(ls "$work/$2" | tr '\n' ' '), not $3"
  for f in App.exe README.TXT MFCDEMO.DLL help/INTRO.TXT help/usage.txt BIG1.BIN BIG2.BIN; do
    [ -e "$src/$f" ] || continue
    name=$(basename "$f")
    [ "$name" = usage.txt ] && name=USAGE.TXT  # an archive member's name is upper-cased
    cmp -s "$src/$f" "$work/$2/$name" || fail "$2: $name differs from its source"
  done
  cmp -s "$src/MFC30.DLL" "$WINEPREFIX/drive_c/windows/system32/MFC30.DLL" || fail "$2: MFC30.DLL in the system directory"
}

# ---- One medium ------------------------------------------------------------
# shellcheck disable=SC2086 # the options' words
"$bin/lstpack" medium "$src" -o "$work/out" $options --tool native >"$work/stdout" 2>"$work/stderr" ||
  fail "lstpack medium: exit $?: $(cat "$work/stderr")"
[ "$(ls "$work/out" | tr '\n' ' ')" = "APP.EX_ HELP.LSZ MFC30.DL_ MFCDEMO.DL_ README.TXT SETUP.LST ZADIVEVU.DLL lstinst " ] ||
  fail "the medium's files: $(ls "$work/out" | tr '\n' ' ')"
printf '[Params]\r\nTitle=Demo\r\n[Files]\r\nAPP.EX_=1 App.exe\r\nREADME.TXT=1 README.TXT\r\nHELP.LSZ=1\r\n[MFCDLL]\r\nMFCDEMO.DL_=1 MFCDEMO.DLL\r\n' >"$work/expected.lst"
cmp -s "$work/expected.lst" "$work/out/SETUP.LST" || fail "SETUP.LST: $(od -c "$work/out/SETUP.LST" | head)"
cmp -s "$src/README.TXT" "$work/out/README.TXT" || fail "the plain file"
[ "$(head -c 4 "$work/out/APP.EX_")" = SZDD ] && [ "$(head -c 4 "$work/out/MFC30.DL_")" = SZDD ] || fail "the packed files"
cmp -s "$bin/ZADIVEVU.DLL" "$work/out/ZADIVEVU.DLL" || fail "the extractor is not the native build's"
[ "$(wc -c <"$work/out/lstinst")" -lt "$(wc -c <"$bin/lstinst")" ] || fail "the tool is not stripped"
grep -v "info: runtime-dll-missing: MSVCRT20.DL_" "$work/stdout" >"$work/other" || true
[ ! -s "$work/other" ] || fail "findings: $(cat "$work/other")"
"$bin/lstcheck" "$work/out/SETUP.LST" >"$work/lstcheck" || fail "lstcheck on the medium: $(cat "$work/lstcheck")"
[ -z "$(ls -d "$work"/out.* 2>/dev/null)" ] || fail "scratch folders left: $(ls -d "$work"/out.*)"
installed="App.exe INTRO.TXT MFCDEMO.DLL README.TXT USAGE.TXT ZADIVEVU.DLL "
install_and_compare "$work/out" DEST "$installed"

# ---- Refusals: one line each, exit 1, nothing written -------------------------
refused() {
  what=$1 expected=$2 folder=$3
  shift 3
  status=0
  "$bin/lstpack" medium "$folder" -o "$work/refused" --tool native "$@" >/dev/null 2>"$work/stderr" || status=$?
  [ "$status" -eq 1 ] || fail "$what: exit $status"
  [ "$(wc -l <"$work/stderr")" -eq 1 ] && grep -q -- "$expected" "$work/stderr" || fail "$what: $(cat "$work/stderr")"
  [ -z "$(ls -d "$work"/refused* 2>/dev/null)" ] || fail "$what: wrote $(ls -d "$work"/refused*)"
}
case_folder() { rm -rf "$work/case" && mkdir -p "$work/case" && echo x >"$work/case/README.TXT"; }
case_folder && echo a >"$work/case/A.EXE" && echo b >"$work/case/A.EXT"
refused "a name collision" "A.EXE and .*A.EXT both give A.EX_" "$work/case"
case_folder && echo a >"$work/case/SETUP.LST"
refused "the list's own name" "both give SETUP.LS_\|both give SETUP.LST" "$work/case" --plain SETUP.LST
case_folder && echo c >"$work/case/CON.TXT"
refused "a device name" "CON.TXT: Windows cannot hold this name: a device name" "$work/case"
case_folder && echo c >"$work/case/a<b.txt"
refused "a forbidden character" "a<b.txt: Windows cannot hold this name" "$work/case"
case_folder && cp "$work/out/APP.EX_" "$work/case/OLD.EXE"
refused "an SZDD input" "OLD.EXE is already compressed (SZDD)" "$work/case"
case_folder && mkdir "$work/case/sub" && echo s >"$work/case/sub/S.TXT"
refused "a folder no archive takes" "case/sub is a folder" "$work/case"
mkdir "$work/refused" && echo old >"$work/refused/OLD"
status=0
"$bin/lstpack" medium "$src" -o "$work/refused" --tool native $options >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -eq 1 ] && grep -q "refused exists and is not empty" "$work/stderr" || fail "an existing OUT_DIR: $(cat "$work/stderr")"
[ "$(ls "$work/refused")" = OLD ] || fail "an existing OUT_DIR was changed"
"$bin/lstpack" medium "$src" -o "$work/refused" --tool native --force $options >/dev/null ||
  fail "--force over an existing OUT_DIR"
cmp -s "$work/out/SETUP.LST" "$work/refused/SETUP.LST" && [ ! -e "$work/refused/OLD" ] || fail "--force did not replace OUT_DIR"
rm -rf "$work/refused"

# ---- The Windows tool, found through LSTPACK_WIN32_DIR --------------------------
mkdir "$work/win32"
printf 'MZ the Windows tool' >"$work/win32/LSTINST.EXE"
printf 'MZ the Windows extractor' >"$work/win32/ZADIVEVU.DLL"
LSTPACK_WIN32_DIR="$work/win32" "$bin/lstpack" medium "$src" -o "$work/w32" $options >/dev/null 2>"$work/stderr" ||
  fail "a Windows medium: $(cat "$work/stderr")"
cmp -s "$work/win32/LSTINST.EXE" "$work/w32/LSTINST.EXE" && cmp -s "$work/win32/ZADIVEVU.DLL" "$work/w32/ZADIVEVU.DLL" ||
  fail "the Windows medium's tool and extractor"

# Without LSTPACK_WIN32_DIR, a build tree's Windows build (build/win32/bin
# beside build/native/bin); lstcheck reads its archives itself, so the check
# is clean.
if [ -f "$bin/../../win32/bin/LSTINST.EXE" ]; then
  "$bin/lstpack" medium "$src" -o "$work/tree" $options >"$work/stdout" 2>"$work/stderr" ||
    fail "a medium of the build tree's Windows build: $(cat "$work/stdout" "$work/stderr")"
  cmp -s "$bin/../../win32/bin/LSTINST.EXE" "$work/tree/LSTINST.EXE" &&
    cmp -s "$bin/../../win32/bin/ZADIVEVU.DLL" "$work/tree/ZADIVEVU.DLL" || fail "the build tree's Windows programs"
else
  echo "skipped the build tree's Windows programs: $bin/../../win32/bin has no LSTINST.EXE"
fi

# ---- A 1.44 MB disk set -------------------------------------------------------
# A build with sanitizers makes a tool larger than any floppy.
if [ "$(wc -c <"$work/out/lstinst")" -gt 1000000 ]; then
  echo "skipped the disk sets: this build's tool, stripped, is larger than a floppy ($(wc -c <"$work/out/lstinst") bytes)"
  [ "$failures" -eq 0 ] && echo "lstpack medium built and refused every medium"
  exit "$failures"
fi
head -c 700000 /dev/urandom >"$src/BIG1.BIN"
head -c 900000 /dev/urandom >"$src/BIG2.BIN"
"$bin/lstpack" medium "$src" -o "$work/disks" $options --tool native --disk-size 1.44M --images >/dev/null 2>"$work/stderr" ||
  fail "a disk set: $(cat "$work/stderr")"
[ "$(ls "$work/disks" | tr '\n' ' ')" = "DISK1 DISK1.IMG DISK2 DISK2.IMG " ] || fail "the disk set: $(ls "$work/disks" | tr '\n' ' ')"
for f in lstinst SETUP.LST ZADIVEVU.DLL MFC30.DL_ MFCDEMO.DL_; do
  [ -f "$work/disks/DISK1/$f" ] || fail "$f is not on disk 1"
done
[ -f "$work/disks/DISK2/BIG2.BI_" ] || fail "BIG2.BI_ is not on disk 2"
for n in 1 2; do
  used=0
  for f in "$work/disks/DISK$n"/*; do used=$((used + ($(wc -c <"$f") + 511) / 512)); done
  [ "$used" -le 2847 ] || fail "disk $n holds $used clusters"
  mdir -b -i "$work/disks/DISK$n.IMG" :: | sed 's|^::/||' | sort >"$work/mdir"
  (cd "$work/disks/DISK$n" && ls | sort) >"$work/ls"
  cmp -s "$work/mdir" "$work/ls" || fail "image $n lists $(cat "$work/mdir" | tr '\n' ' ')"
  mlabel -s -i "$work/disks/DISK$n.IMG" :: | grep -q "DISK$n" || fail "image $n's label"
  for f in "$work/disks/DISK$n"/*; do
    rm -f "$work/back"
    mcopy -i "$work/disks/DISK$n.IMG" "::$(basename "$f")" "$work/back" && cmp -s "$f" "$work/back" ||
      fail "image $n: $(basename "$f") reads back otherwise"
  done
done
LSTINST_DISKS="$work/disks/DISK1:$work/disks/DISK2" LSTINST_ANSWERS=r \
  install_and_compare "$work/disks/DISK1" DISKS "App.exe BIG1.BIN BIG2.BIN ${installed#App.exe }"
grep -q '"kind":"disk","drive":"A:","disk":2' "$work/DISKS.log" || fail "no disk change in the box log"

# Retry after the last disk inserts the first again; a drive that is a
# folder of its own, or a link outside the set (z: to /), is never changed.
mkdir -p "$work/ring/ONE" "$work/ring/TWO" "$work/RING"
cp "$work/disks/DISK1/lstinst" "$work/ring/ONE/"
printf '[Files]\r\nNONE.TX_=1 NONE.TXT\r\n' >"$work/ring/ONE/SETUP.LST"
ln -sfn "$work/ring/ONE" "$WINEPREFIX/dosdevices/a:"
ln -sfn "$work/RING" "$WINEPREFIX/dosdevices/d:"
LSTINST_DISKS="$work/ring/ONE:$work/ring/TWO" LSTINST_ANSWERS=rrc LSTINST_BOXLOG="$work/ring.log" \
  "$work/ring/ONE/lstinst" '/LA:\SETUP.LST' '/DD:\' </dev/null 2>/dev/null
[ "$(grep -o '"disk":[0-9]' "$work/ring.log" | tr '\n' ' ')" = '"disk":2 "disk":1 ' ] ||
  fail "the disks after the last: $(cat "$work/ring.log")"
mkdir "$WINEPREFIX/dosdevices/b:" && cp "$work/ring/ONE/lstinst" "$work/ring/ONE/SETUP.LST" "$WINEPREFIX/dosdevices/b:/"
mkdir "$work/zonly" && cp "$work/ring/ONE/lstinst" "$work/ring/ONE/SETUP.LST" "$work/zonly/"
for drive in 'b:' 'z:'; do
  program="$WINEPREFIX/dosdevices/b:/lstinst" list='B:\SETUP.LST'
  [ "$drive" = 'z:' ] && program="$work/zonly/lstinst" list="Z:$(printf '%s' "$work/zonly/SETUP.LST" | tr / '\\')"
  rm -f "$work/drive.log"
  LSTINST_DISKS="$work/ring/ONE:$work/ring/TWO" LSTINST_ANSWERS=rc LSTINST_BOXLOG="$work/drive.log" \
    "$program" "/L$list" '/DD:\' </dev/null 2>/dev/null
  grep -q '"kind":"prompt"' "$work/drive.log" && ! grep -q '"kind":"disk"' "$work/drive.log" ||
    fail "drive $drive: $(cat "$work/drive.log")"
done
[ -d "$WINEPREFIX/dosdevices/b:" ] && [ ! -L "$WINEPREFIX/dosdevices/b:" ] &&
  [ "$(readlink "$WINEPREFIX/dosdevices/z:")" = / ] || fail "a drive outside the set was changed"

# An archive that does not fit where it stands waits for a file LZ32 opens,
# which starts the next disk: the tool asks for a disk only for those.
mkdir -p "$work/src3/pack"
head -c 800000 /dev/urandom >"$work/src3/BIG.DLL"
head -c 800000 /dev/urandom >"$work/src3/MID.BIN"
echo small >"$work/src3/SMALL.TXT"
head -c 600000 /dev/urandom >"$work/src3/pack/PART.BIN"
"$bin/lstpack" medium "$work/src3" -o "$work/set3" --tool native --disk-size 1.44M --mfcdll BIG.DLL \
  --lsz 'PARTS.LSZ=pack/*' >/dev/null 2>"$work/stderr" || fail "a disk set with an archive: $(cat "$work/stderr")"
for disk in "DISK1 BIG.DL_ SETUP.LST ZADIVEVU.DLL lstinst" "DISK2 MID.BI_" "DISK3 PARTS.LSZ SMALL.TX_"; do
  # shellcheck disable=SC2086 # the words of the case
  set -- $disk
  [ "$(ls "$work/set3/$1" | tr '\n' ' ')" = "$(shift && echo "$*") " ] || fail "$1 holds $(ls "$work/set3/$1" | tr '\n' ' ')"
done
tr -d '\r\n' <"$work/set3/DISK1/SETUP.LST" | grep -q 'MID.BI_=1 MID.BINSMALL.TX_=1 SMALL.TXTPARTS.LSZ=1' ||
  fail "the list's order: $(cat "$work/set3/DISK1/SETUP.LST")"
ln -sfn "$work/set3/DISK1" "$WINEPREFIX/dosdevices/a:"
rm -rf "$work/DEST3" && mkdir "$work/DEST3" && ln -sfn "$work/DEST3" "$WINEPREFIX/dosdevices/d:"
LSTINST_DISKS="$work/set3/DISK1:$work/set3/DISK2:$work/set3/DISK3" LSTINST_ANSWERS=rr \
  "$work/set3/DISK1/lstinst" '/LA:\SETUP.LST' '/DD:\' </dev/null 2>/dev/null
for f in BIG.DLL MID.BIN SMALL.TXT pack/PART.BIN; do
  cmp -s "$work/src3/$f" "$work/DEST3/$(basename "$f")" || fail "$f installed from three disks differs"
done

# The root folder's 224 entries: the volume label, lstinst (a long name: two)
# and SETUP.LST leave 220 for 8.3 names on disk 1; its image takes them all.
mkdir "$work/many"
for i in $(seq 1 230); do echo "$i" >"$work/many/F$i.TXT"; done
"$bin/lstpack" medium "$work/many" -o "$work/manyset" --tool native --disk-size 1.44M --images >/dev/null 2>"$work/stderr" ||
  fail "230 small files: $(cat "$work/stderr")"
[ "$(ls "$work/manyset/DISK1" | wc -l)" -eq 222 ] && [ "$(ls "$work/manyset/DISK2" | wc -l)" -eq 10 ] ||
  fail "230 small files laid out as $(ls "$work/manyset/DISK1" | wc -l) and $(ls "$work/manyset/DISK2" | wc -l)"
[ "$(mdir -b -i "$work/manyset/DISK1.IMG" :: | wc -l)" -eq 222 ] || fail "the full root folder's image"

# A file larger than one disk: refused by name, nothing written.
head -c 1500000 /dev/urandom >"$src/HUGE.BIN"
status=0
"$bin/lstpack" medium "$src" -o "$work/huge" $options --tool native --disk-size 1.44M >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -eq 1 ] && grep -q "HUGE.BI_ .* is larger than one disk" "$work/stderr" || fail "a file larger than a disk: $(cat "$work/stderr")"
[ -z "$(ls -d "$work"/huge* 2>/dev/null)" ] || fail "a file larger than a disk: wrote $(ls -d "$work"/huge*)"

[ "$failures" -eq 0 ] && echo "lstpack medium built, refused and laid out every medium"
exit "$failures"
