#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer, ASan + UBSan, only the libraries they need) and
# runs each on seeds from the shipped content for a while. A finding (crash, sanitizer
# report, leak, uncaught exception, timeout, a loader breaking its promise) is kept under
# build/fuzz/findings/ and makes the script fail.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target, 60 when not given; TARGET one of the names below (all when none).
# Inputs that reach new code are kept in build/fuzz/corpus/TARGET and used again next time.
# To run one target by hand: build/fuzz/fuzz/fuzz_scene -dict=fuzz/json.dict build/fuzz/corpus/scene
set -euo pipefail
cd "$(dirname "$0")/.."

all=(save settings scene template build_list layers recipe)
seconds=${1:-60}
if [ $# -gt 0 ]; then shift; fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
case "$seconds" in (*[!0-9]*|'') echo "fuzz: SECONDS must be a whole number, not \"$seconds\"" >&2; exit 2;; esac

scripts/install-deps.sh >/dev/null
build=build/fuzz
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQR_FUZZ=ON -DQR_BUILD_TESTS=OFF -DQR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz

hostile=tests/app/fixtures/hostile
seeds() {
  local dir=$build/seeds/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  case "$1" in
    save)
      printf '{"CurrentLevel":3}' >"$dir/save_3.json"
      printf '{"CurrentLevel":0}' >"$dir/save_0.json"
      printf '\xEF\xBB\xBF{ "CurrentLevel" : 12 }\n' >"$dir/save_bom.json";;
    settings)
      printf '{"Quality":"high","Sound":true,"Vibration":true}' >"$dir/settings_default.json"
      printf '{"Quality":"low","Sound":false}' >"$dir/settings_low.json";;
    scene) cp content/scenes/*.json content/templates/*.json "$hostile"/count_*.json "$hostile"/template_*.json \
             "$hostile"/number_overflow.json "$hostile"/cut_short.json "$dir/";;
    template) cp content/templates/*.json "$hostile"/templates/*.json "$dir/";;
    build_list) cp content/build.json "$dir/"; cp "$hostile"/build_*.json "$dir/";;
    layers) cp content/physics/layers.json "$dir/"; cp "$hostile"/layers_*.json "$dir/";;
    recipe) cp content/levels/*.json "$hostile"/recipe_*.json "$dir/";;
    *) echo "fuzz: no target \"$1\" (targets: ${all[*]})" >&2; exit 2;;
  esac
}

failed=0
report=()
for t in "${targets[@]}"; do
  seeds "$t"
  mkdir -p "$build/corpus/$t" "$build/findings" "$build/logs"
  log=$build/logs/$t.log
  status=0
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -dict=fuzz/json.dict \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$build/corpus/$t" "$build/seeds/$t" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(find "$build/corpus/$t" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    result="no finding"
  else
    result="FINDING (exit $status, see $log and $build/findings/)"
    failed=1
  fi
  report+=("$(printf '%-11s %5s s  %10s inputs  %5s in corpus  %s' "$t" "$seconds" "${runs:-?}" "$corpus" "$result")")
  echo "fuzz: ${report[-1]}"
done

echo
echo "fuzz: summary"
printf '  %s\n' "${report[@]}"
exit $failed
