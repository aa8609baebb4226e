#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors) and runs every test: the
# native tests, the web version's browser tests, then every fuzz target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --web
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_WERROR=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"
scripts/web-test.sh build/test
# The fuzz targets (clang's libFuzzer under ASan + UBSan) on the shipped content's seeds, a few
# seconds each; scripts/fuzz.sh SECONDS runs them longer.
scripts/fuzz.sh "${QR_FUZZ_SECONDS:-5}"
