# Sourced by the tools' shell tests: a scratch folder $work removed at the
# end (with the tmpfs $mounted, if one is mounted there), and fail(), which
# counts what went wrong in $failures.
work=$(mktemp -d "${TMPDIR:-/tmp}/lstinst-test.XXXXXX")
mounted=
cleanup() {
  [ -z "$mounted" ] || umount "$mounted"
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
