# Sourced by the Wine test scripts: selects and, on first use, creates the
# tests' 32-bit Wine prefix ($LSTINST_TEST_WINEPREFIX, else
# $TMPDIR/lstinst-wine-$USER). Creation is serialised with a lock, as CTest
# runs tests in parallel.
lstinst_wine_prefix() {
  # No display: a box returns at once instead of waiting for a click.
  unset DISPLAY WAYLAND_DISPLAY
  : "${LSTINST_TEST_WINEPREFIX:=${TMPDIR:-/tmp}/lstinst-wine-$(id -u)}"
  export WINEPREFIX="$LSTINST_TEST_WINEPREFIX" WINEARCH=win32
  : "${WINEDEBUG:=-all}"
  export WINEDEBUG
  if [ ! -f "$WINEPREFIX/.lstinst-ready" ]; then
    mkdir -p "$WINEPREFIX"
    (
      flock 9
      if [ ! -f "$WINEPREFIX/.lstinst-ready" ]; then
        WINEDEBUG=-all wineboot -i >/dev/null 2>&1
        touch "$WINEPREFIX/.lstinst-ready"
      fi
    ) 9>"$WINEPREFIX.lock"
  fi
}
