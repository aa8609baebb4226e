#!/usr/bin/env bash
# Installs what is missing, builds the game in Release and runs it. With no display it runs
# the headless demo instead. Extra arguments go to the game.
#   scripts/play.sh --web [--host ADDR] [--port N]   builds the web version and serves it
#   (on 127.0.0.1 unless --host says otherwise, e.g. --host 0.0.0.0 to reach it from a phone)
set -euo pipefail
cd "$(dirname "$0")/.."
web=0
host=127.0.0.1
port=8080
if [ "${1:-}" = "--web" ]; then
  web=1
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --host) host=${2:?--host needs an address}; shift 2 ;;
      --port) port=${2:?--port needs a number}; shift 2 ;;
      *) echo "play: unknown option $1 (with --web: --host ADDR, --port N)" >&2; exit 2 ;;
    esac
  done
fi
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQR_BUILD_TESTS=OFF -DQR_BUILD_BENCH=OFF
cmake --build build/release -j "$jobs"
if [ "$web" = 1 ]; then
  scripts/web-build.sh build/release
  if [ "$host" != 127.0.0.1 ] && [ "$host" != localhost ]; then
    echo "play: serving on $host: other devices on this network can open the game (http only: the"
    echo "      browser's tab lock falls back to a lease, and home-screen install needs https)"
  fi
  exec node web/serve.mjs --root build/web/site --host "$host" --port "$port"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: no display, running the headless demo (the bot plays); its last frame goes to build/demo.png"
  exec build/release/bin/quarry-rally --headless --autoplay --seconds 30 --screenshot build/demo.png "$@"
fi
exec build/release/bin/quarry-rally "$@"
