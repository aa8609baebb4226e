#!/usr/bin/env bash
# Builds the Bullet libraries the game links (LinearMath, BulletCollision, BulletDynamics) from
# Debian's own source of the packaged version, static, into PREFIX (default build/bullet/prefix),
# where cmake/Bullet.cmake finds them. Does nothing when PREFIX holds them built by this recipe.
#
#   scripts/bullet-deps.sh [--web] [PREFIX]
#
# Native: -O3 like the game's Release code, without -fPIC or hardening flags, so the game calls
# into Bullet directly rather than through a shared library's PLT; Debian's precision and
# defines: the same source, the same results bit for bit. --web: with emcmake, for the web
# build (scripts/web-deps.sh). Fails, naming the step, when the source cannot be fetched.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
web=0
if [ "${1:-}" = "--web" ]; then web=1; shift; fi
if [ "$web" = 1 ]; then
  prefix=${1:-$root/build/web-deps/prefix}
  wrap=(emcmake)
  flags=()
  build_type=Release
else
  prefix=${1:-$root/build/bullet/prefix}
  wrap=()
  # No -ffast-math and nothing that brings FMA (-march): both change results. Bullet never
  # reads errno, so square roots need not call the library to set it.
  opt="-O3 -fno-math-errno"
  flags=(-DCMAKE_C_FLAGS="$opt" -DCMAKE_CXX_FLAGS="$opt")
  build_type=None
fi
work=$(dirname "$prefix")
build=$work/build-bullet
jobs=${QR_JOBS:-$(nproc 2>/dev/null || echo 2)}
libs=(BulletDynamics BulletCollision LinearMath)
mkdir -p "$work"
# Two set-ups running at once (a test run and a play) build it once.
exec 9>"$work/.bullet-deps.lock"
flock 9

recipe="${wrap[*]} $build_type ${flags[*]}"

complete=1
for lib in "${libs[@]}"; do [ -f "$prefix/lib/lib$lib.a" ] || complete=0; done
if [ "$complete" = 1 ] && [ "$(cat "$prefix/bullet.recipe" 2>/dev/null)" = "$recipe" ]; then
  echo "bullet-deps: $prefix is complete ($recipe)"
  exit 0
fi

# shellcheck source=scripts/debian-source.sh
source scripts/debian-source.sh
src=$(debian_source bullet-deps bullet)
echo "bullet-deps: building $(basename "$src") into $prefix"
for lib in "${libs[@]}"; do rm -f "$prefix/lib/lib$lib.a"; done
rm -rf "$prefix/include/bullet"
# Float precision, as Debian's package (its headers have no define for it).
"${wrap[@]}" cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${flags[@]}" \
  -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBULLET2_MULTITHREADING=OFF \
  -DBUILD_BULLET3=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
  -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF \
  -DBUILD_CLSOCKET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF >"$work/bullet-configure.log" 2>&1 ||
  { tail -40 "$work/bullet-configure.log"; echo "bullet-deps: configuring Bullet failed" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target "${libs[@]}" ||
  { echo "bullet-deps: building Bullet failed" >&2; exit 1; }
mkdir -p "$prefix/lib" "$prefix/include/bullet"
for lib in "${libs[@]}"; do find "$build/src" -name "lib$lib.a" -exec cp {} "$prefix/lib/" \;; done
(cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
echo "$recipe" >"$prefix/bullet.recipe"
basename "$src" >"$prefix/bullet.source"
echo "bullet-deps: done, $prefix"
