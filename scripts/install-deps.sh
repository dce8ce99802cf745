#!/bin/sh
# Installs what building and testing lstinst needs on Debian 12, or, when not
# root, prints the one line that does. With --check it only tells whether
# anything is missing (exit 1 if so).
set -eu

packages="cmake make g++ python3 libgtest-dev libbenchmark-dev g++-mingw-w64-i686-posix
wine wine32:i386 p7zip-full mscompress hyperfine clang-format strace mtools time
clang llvm libclang-rt-14-dev help2man dpkg-dev"

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done

[ -z "$missing" ] && exit 0
if [ "${1:-}" = "--check" ]; then
  echo "missing:$missing" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing:$missing. Install with: sudo $0" >&2
  exit 1
fi

# Never waits for an answer: no terminal in CI, and none is needed.
echo "Installing:$missing" >&2
export DEBIAN_FRONTEND=noninteractive
dpkg --add-architecture i386
apt-get update -qq </dev/null
apt-get install -y -qq --no-install-recommends $missing </dev/null >/dev/null
