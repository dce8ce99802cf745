# Sourced by the Wine test scripts: selects and, on first use, makes the
# tests' 32-bit Wine prefix ($LSTINST_TEST_WINEPREFIX, else
# $TMPDIR/lstinst-wine-<uid>). CTest gives each Wine test a prefix of its own
# (cmake/wine_tests.cmake), a copy of the build's template prefix
# ($LSTINST_WINE_TEMPLATE): copying takes a second, wineboot many. Making a
# prefix is serialised with a lock, as CTest runs tests in parallel.
lstinst_wine_prefix() {
  # No display: a box returns at once instead of waiting for a click.
  unset DISPLAY WAYLAND_DISPLAY
  : "${LSTINST_TEST_WINEPREFIX:=${TMPDIR:-/tmp}/lstinst-wine-$(id -u)}"
  export WINEPREFIX="$LSTINST_TEST_WINEPREFIX" WINEARCH=win32
  : "${WINEDEBUG:=-all}"
  export WINEDEBUG
  lstinst_make_wine_prefix "$WINEPREFIX"
}

# lstinst_make_wine_prefix DIR: DIR becomes a ready 32-bit prefix, a copy of
# $LSTINST_WINE_TEMPLATE when that is set (made first if need be), else made
# with wineboot. Nothing to do once DIR is ready.
lstinst_make_wine_prefix() {
  [ -f "$1/.lstinst-ready" ] && return 0
  mkdir -p "$(dirname "$1")" || return 1
  (
    flock 9
    [ -f "$1/.lstinst-ready" ] && exit 0
    rm -rf "$1" "$1.part"
    template=${LSTINST_WINE_TEMPLATE:-}
    if [ -n "$template" ] && [ "$template" != "$1" ]; then
      lstinst_make_wine_prefix "$template" && lstinst_copy_wine_prefix "$template" "$1.part" ||
        exit 1
    else
      mkdir -p "$1.part" &&
        WINEPREFIX="$1.part" WINEARCH=win32 WINEDEBUG=-all wineboot -i >/dev/null 2>&1 &&
        # The registry is written out when the server ends.
        WINEPREFIX="$1.part" wineserver -w || exit 1
      # The name of the folder of this prefix's server, readable by its owner
      # only: each copy makes its own.
      rm -f "$1.part/wineserver"
    fi
    rm -f "$1.part/.lstinst-ready" && mv "$1.part" "$1" && touch "$1/.lstinst-ready"
  ) 9>"$1.lock"
}

# lstinst_copy_wine_prefix FROM TO: a copy of the prefix FROM whose large
# system files (half a gigabyte of DLLs, never written in place: a test that
# replaces one deletes it first) are hard links to FROM's where the system
# allows it (not for another user's files). The registry, small files and
# the MFC and C run-time DLLs, which the tests replace, are copies of their
# own. FROM's server folder name (file wineserver) is not copied.
lstinst_copy_wine_prefix() {
  if ! cp -a --link "$1" "$2" 2>/dev/null; then
    rm -rf "$2" && mkdir -p "$2" || return 1
    for f in "$1"/* "$1"/.[!.]*; do
      [ -e "$f" ] && [ "${f##*/}" != wineserver ] || continue
      cp -a "$f" "$2/" || return 1
    done
    return 0
  fi
  rm -f "$2/wineserver"
  find "$2" -type f \( ! -path "$2/drive_c/windows/*" -o -size -64k -o -iname 'mfc*' \
    -o -iname 'msvcr*' \) -exec sh -c 'for f; do cp -p "$f" "$f.copy" && mv -f "$f.copy" "$f" || exit 1; done' sh {} +
}
