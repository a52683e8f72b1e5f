#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian (no error, no warning allowed).
#   scripts/package.sh              build the release tree (cmake --preset release), package it
#   scripts/package.sh BUILD_DIR    package a tree already built (the test suite packages its own)
# The .deb is left in BUILD_DIR/package/ (or build/release/package/).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ge 1 ]; then
  tree=$1
else
  tree=build/release
  cmake --preset release >/dev/null
  cmake --build --preset release -j "${JOBS:-$(nproc)}"
fi
command -v lintian >/dev/null || { echo "package: lintian is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
out="$tree/package"
rm -rf "$out"
mkdir -p "$out"
# cpack logs every installed file; only a failure needs them.
if ! cpack --config "$tree/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  tail -30 "$out/cpack.log" >&2
  exit 1
fi
deb=$(ls "$out"/*.deb)
echo "package: $deb"
# Overrides of nothing: every tag at warning level or above fails the package.
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
echo "package: lintian reports no error and no warning"
