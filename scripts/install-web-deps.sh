#!/usr/bin/env bash
# Installs the Debian 12 packages the web build and its browser tests need, only those missing:
# emscripten, the node modules its linker loads, the tools to fetch Debian's sources, Chromium
# for the tests, node and npm. Runs as root (or through sudo when it is there).
set -euo pipefail

packages=(emscripten node-acorn dpkg-dev chromium python3)
# node and npm may come from elsewhere (a newer node bundles its own npm).
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

. "$(dirname "$0")/install-missing.sh"
install_missing install-web-deps "${packages[@]}"
