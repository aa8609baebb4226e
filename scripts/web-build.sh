#!/usr/bin/env bash
# Builds the web version into build/web/site: installs what is missing, builds SDL2 and Bullet
# for the web when their prefix is missing, then the game with the levels of the native build
# NATIVE_BUILD_DIR (default build/release, which must have been built).
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "${1:-build/release}")
jobs=${QR_JOBS:-$(nproc 2>/dev/null || echo 2)}
scripts/install-web-deps.sh
# shellcheck source=scripts/web-env.sh
source scripts/web-env.sh
QR_JOBS=$jobs scripts/web-deps.sh
cmake --preset web -DQR_NATIVE_BUILD_DIR="$native" >/dev/null
cmake --build build/web -j "$jobs"
echo "web-build: the page is in build/web/site"
