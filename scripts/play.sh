#!/usr/bin/env bash
# Sets up the machine, builds the release build and starts the game in a window
# (or headless when there is no display; pass --headless yourself to force it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ ! " ${args[*]:-} " =~ " --headless " ]]; then
  echo "play: no display found; running headless for 600 frames (set DISPLAY to play in a window)"
  args=(--headless --frames 600 --dump-state - "${args[@]}")
fi
exec ./build/release/app/paintbot/paintbot "${args[@]}"
