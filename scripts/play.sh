#!/usr/bin/env bash
# Installs what is missing, builds the game in Release and runs it. With no display it runs
# the headless demo instead. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQR_BUILD_TESTS=OFF -DQR_BUILD_BENCH=OFF
cmake --build build/release -j "$jobs"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display, running the headless demo (the bot plays); its last frame goes to build/demo.png"
  exec build/release/bin/quarry-rally --headless --autoplay --seconds 30 --screenshot build/demo.png "$@"
fi
exec build/release/bin/quarry-rally "$@"
