#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2, Bullet) from Debian's own sources with
# emcmake, static, into PREFIX (default build/web-deps/prefix); Bullet through
# scripts/bullet-deps.sh --web. Does nothing when PREFIX already holds them. Needs the packages
# of scripts/install-web-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=${1:-$root/build/web-deps/prefix}
work=$(dirname "$prefix")
jobs=${QR_JOBS:-$(nproc 2>/dev/null || echo 2)}

if [ -f "$prefix/lib/libSDL2.a" ] && [ -f "$prefix/lib/libBulletDynamics.a" ]; then
  echo "web-deps: $prefix is complete"
  exit 0
fi

# shellcheck source=scripts/web-env.sh
source scripts/web-env.sh

mkdir -p "$work"
# shellcheck source=scripts/debian-source.sh
source scripts/debian-source.sh
sdl_src=$(debian_source web-deps libsdl2)

echo "web-deps: SDL2 from $sdl_src"
emcmake cmake -S "$sdl_src" -B "$work/build-sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >"$work/sdl2-configure.log" 2>&1 ||
  { tail -40 "$work/sdl2-configure.log"; exit 1; }
cmake --build "$work/build-sdl2" -j "$jobs"
cmake --install "$work/build-sdl2" >/dev/null

scripts/bullet-deps.sh --web "$prefix"
echo "web-deps: done, $prefix"
