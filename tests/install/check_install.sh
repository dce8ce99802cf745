#!/bin/sh
# What `make install` and `make deb` put where: the native tools in bin/
# (each answering --version with the tree's version), the native extractor
# in lib/lstinst/, the Windows programs in share/lstinst/win32/ (when the
# build has them), a man page per program in share/man/man1/.
#   check_install.sh install BUILD_DIR VERSION_FILE   cmake --install into a DESTDIR
#   check_install.sh deb BUILD_DIR VERSION_FILE       cpack's package, unpacked with dpkg-deb
set -eu
mode=$1 build=$2 version=$(head -n 1 "$3")
. "$(dirname "$0")/../support/test_lib.sh"

case $mode in
install)
  DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >/dev/null
  root="$work/root/usr/local"
  ;;
deb)
  if ! command -v dpkg-deb >/dev/null; then
    echo "SKIP: dpkg-deb is missing"
    exit 77
  fi
  (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; exit 1; }
  deb=$(ls "$work"/package/lstinst_"$version"_*.deb)
  [ "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = "Package: lstinst Version: $version " ] ||
    fail "the package's name and version: $(dpkg-deb -f "$deb" Package Version)"
  dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no libc6 among the dependencies"
  dpkg-deb -x "$deb" "$work/root"
  root="$work/root/usr"
  ;;
esac

for tool in lstinst lstpack lstcheck mkpe; do
  [ -x "$root/bin/$tool" ] || fail "bin/$tool is missing"
  [ -s "$root/share/man/man1/$tool.1" ] || fail "share/man/man1/$tool.1 is missing"
  if command -v man >/dev/null && [ -s "$root/share/man/man1/$tool.1" ]; then
    man -l "$root/share/man/man1/$tool.1" 2>/dev/null | grep -q "NAME" || fail "$tool.1 does not render"
  fi
done
# help2man makes an item of a help line only where two blanks follow its
# word, so lstpack's commands must all stand at one indent.
if command -v man >/dev/null && [ -s "$root/share/man/man1/lstpack.1" ]; then
  indents=$(MANWIDTH=80 man -l "$root/share/man/man1/lstpack.1" 2>/dev/null |
    grep -E '^ +(szdd|lsz|medium) +(compresses|builds)' | sed -E 's/[^ ].*//' | awk '{ print length }')
  [ "$(echo "$indents" | wc -l) $(echo "$indents" | sort -u | wc -l)" = "3 1" ] ||
    fail "lstpack.1 does not list its three commands at one indent:" $indents
fi
for tool in lstpack lstcheck mkpe; do
  [ "$("$root/bin/$tool" --version)" = "$tool (lstinst) $version" ] || fail "$tool --version"
done
[ -s "$root/lib/lstinst/ZADIVEVU.DLL" ] || fail "lib/lstinst/ZADIVEVU.DLL is missing"
if [ -f "$root/share/lstinst/win32/LSTINST.EXE" ]; then
  for file in LSTINST.EXE ZADIVEVU.DLL LSTCHECK.EXE; do
    [ -s "$root/share/lstinst/win32/$file" ] || fail "share/lstinst/win32/$file is missing"
  done
else
  echo "note: no Windows programs installed (make dist fills dist/win32 from the Windows build)"
fi
# The installed native tool runs from its new place.
WINEPREFIX="$work/prefix" LSTINST_BOXLOG="$work/boxes" "$root/bin/lstinst" >/dev/null 2>&1 </dev/null
grep -q "No LST file specified" "$work/boxes" || fail "the installed lstinst did not run"

# The installed lstpack finds the installed programs: a native trial medium
# with an archive (the native ZADIVEVU.DLL from lib/lstinst checks it).
mkdir "$work/src"
printf 'read me\r\n' > "$work/src/README.TXT"
printf 'intro\r\n' > "$work/src/INTRO.HLP"
if "$root/bin/lstpack" medium "$work/src" -o "$work/medium" --tool native --plain README.TXT \
  --lsz HELP.LSZ=*.HLP > "$work/medium.log" 2>&1; then
  for file in lstinst ZADIVEVU.DLL SETUP.LST HELP.LSZ README.TXT; do
    [ -f "$work/medium/$file" ] || fail "the installed lstpack medium wrote no $file"
  done
else
  fail "the installed lstpack medium: $(cat "$work/medium.log")"
fi

[ "$failures" -eq 0 ] && echo "$mode: every file in its place"
[ "$failures" -eq 0 ]
