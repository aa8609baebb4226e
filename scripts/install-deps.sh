#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those missing.
# Runs as root (or through sudo when it is there). With --web, also those of the web build and
# its browser tests (scripts/install-web-deps.sh).
set -euo pipefail
if [ "${1:-}" = "--web" ]; then
  "$(dirname "$0")/install-web-deps.sh"
fi

packages=(
  build-essential cmake ninja-build pkg-config git
  libglm-dev nlohmann-json3-dev libbullet-dev
  libsdl2-dev libepoxy-dev libegl-dev libgles-dev libgl-dev
  libegl-mesa0 libgl1-mesa-dri
  libstb-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); else
    echo "install-deps: missing packages (${missing[*]}) and not root; run as root" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
