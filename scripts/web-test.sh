#!/usr/bin/env bash
# Builds the web version against the levels of NATIVE_BUILD_DIR (default build/test) and runs
# its browser tests in Debian's Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web-build.sh "${1:-build/test}"
cd tests/web
npm ci --no-audit --no-fund --loglevel=error
node --test
