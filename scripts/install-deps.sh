#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing, then builds Bullet
# from Debian's source into build/bullet/prefix unless it is there (scripts/bullet-deps.sh).
# Runs as root (or through sudo when it is there). With --web, also those of the web build and
# its browser tests (scripts/install-web-deps.sh).
set -euo pipefail
if [ "${1:-}" = "--web" ]; then
  "$(dirname "$0")/install-web-deps.sh"
fi

packages=(
  build-essential cmake ninja-build pkg-config git dpkg-dev
  libglm-dev nlohmann-json3-dev libbullet-dev
  libsdl2-dev libepoxy-dev libegl-dev libgles-dev libgl-dev
  libegl-mesa0 libgl1-mesa-dri
  libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  clang libclang-rt-14-dev
)

. "$(dirname "$0")/install-missing.sh"
install_missing install-deps "${packages[@]}"
"$(dirname "$0")/bullet-deps.sh"
