#!/usr/bin/env bash
# Rewrites the stored copy of the fixed-seed headless run (tests/app/fixtures/golden/) from the
# current code. Run it only when a change alters play on purpose, and commit the copy with it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_WERROR=ON >/dev/null
cmake --build build/test -j "${JOBS:-4}" --target app_tests
QR_UPDATE_GOLDEN=1 build/test/tests/app/app_tests --gtest_filter='GoldenRun.*' >/dev/null
git --no-pager diff --stat -- tests/app/fixtures/golden
