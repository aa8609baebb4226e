#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2, Bullet) from Debian's own sources with
# emcmake, static, into PREFIX (default build/web-deps/prefix). Does nothing when PREFIX
# already holds them. Needs the packages of scripts/install-web-deps.sh.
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

sudo_cmd=()
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); fi

# Debian's sources of the same suite the binary packages come from.
if ! apt-get source --print-uris libsdl2 >/dev/null 2>&1; then
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "web-deps: adding a deb-src entry for $suite"
  "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quarry-rally-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  "${sudo_cmd[@]}" apt-get update
fi

mkdir -p "$work/src"
(
  cd "$work/src"
  ls -d libsdl2-*/ >/dev/null 2>&1 || apt-get source --only-source libsdl2
  ls -d bullet-*/ >/dev/null 2>&1 || apt-get source --only-source bullet
)
sdl_src=$(ls -d "$work"/src/libsdl2-*/ | head -1)
bullet_src=$(ls -d "$work"/src/bullet-*/ | head -1)

echo "web-deps: SDL2 from $sdl_src"
emcmake cmake -S "$sdl_src" -B "$work/build-sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >"$work/sdl2-configure.log" 2>&1 ||
  { tail -40 "$work/sdl2-configure.log"; exit 1; }
cmake --build "$work/build-sdl2" -j "$jobs"
cmake --install "$work/build-sdl2" >/dev/null

echo "web-deps: Bullet from $bullet_src"
# Same precision and parts as Debian's native package.
emcmake cmake -S "$bullet_src" -B "$work/build-bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DINSTALL_LIBS=ON \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DBULLET2_MULTITHREADING=OFF >"$work/bullet-configure.log" 2>&1 ||
  { tail -40 "$work/bullet-configure.log"; exit 1; }
cmake --build "$work/build-bullet" -j "$jobs" --target BulletSoftBody BulletDynamics BulletCollision LinearMath
cmake --install "$work/build-bullet" >/dev/null 2>&1 || true
# The install step wants every target built; copy what was built when it gives up.
mkdir -p "$prefix/lib" "$prefix/include/bullet"
find "$work/build-bullet" -name 'lib*.a' -exec cp {} "$prefix/lib/" \;
(cd "$bullet_src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
echo "web-deps: done, $prefix"
