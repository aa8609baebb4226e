#!/usr/bin/env bash
# Soaks the game under AddressSanitizer and UndefinedBehaviorSanitizer: hundreds of levels
# headless, first with the bot playing (wins, so the levels move on past the build), then with
# nobody steering (the computer wins, the finish panel's button restarts the level), then the
# kill test many times over. Last, the bot's run again in a Release build without sanitizers,
# whose resident memory is the game's own (the sanitizers' bookkeeping grows on its own). Prints
# levels played, sanitizer reports and resident memory at intervals, and a summary at the end.
# Exits 1 when a sanitizer reported anything or a phase failed.
#
#   scripts/soak.sh [--bot-seconds S] [--idle-seconds S] [--kills N] [--interval S] [--seed N]
#
# The seconds are game time (the headless frame loop runs far faster than real time). Builds
# into build/asan (RelWithDebInfo, QR_SANITIZE=ON) with JOBS jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."

bot_seconds=12000
idle_seconds=12000
kills=1000
interval=10
seed=1
while [ $# -gt 0 ]; do
  case "$1" in
    --bot-seconds) bot_seconds=$2; shift 2 ;;
    --idle-seconds) idle_seconds=$2; shift 2 ;;
    --kills) kills=$2; shift 2 ;;
    --interval) interval=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak: unknown option $1" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQR_SANITIZE=ON -DQR_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j "${JOBS:-4}" --target quarry-rally kill_tests save_kill_child
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQR_BUILD_TESTS=OFF -DQR_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "${JOBS:-4}" --target quarry-rally

work=$(mktemp -d /tmp/qr-soak.XXXXXX)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=0

reports() { grep -cE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$1" || true; }
# Resident memory of a process in MB: now (VmRSS) or its peak (VmHWM).
mem_mb() { awk -v k="$2:" '$1 == k { printf "%.1f", $2 / 1024; found = 1 } END { if (!found) print "-" }' "/proc/$1/status" 2>/dev/null || echo "-"; }

# Runs one phase of play in the background and samples it until it ends.
play() {
  local name=$1 game=$2; shift 2
  local out=$work/$name.out err=$work/$name.err
  local start=$SECONDS first_rss="" last_rss="" peak="" rss="" levels=0
  rm -rf "$work/data.$name"
  [ -d "$work/data" ] && cp -r "$work/data" "$work/data.$name"
  "$game" --headless --data-dir "$work/data.$name" --seed "$seed" "$@" >"$out" 2>"$err" &
  local pid=$!
  echo "soak: $name: $game --headless --data-dir DIR --seed $seed $*"
  printf '%8s %8s %6s %6s %10s %9s %9s\n' "wall s" "levels" "won" "lost" "sanitizer" "RSS MB" "peak MB"
  while kill -0 "$pid" 2>/dev/null; do
    sleep "$interval"
    rss=$(mem_mb "$pid" VmRSS)
    [ "$rss" = "-" ] && break
    local now_peak
    now_peak=$(mem_mb "$pid" VmHWM)
    # The leak check at exit runs in a task of its own, whose figures are not the game's.
    if [ -n "$peak" ] && awk -v a="$now_peak" -v b="$peak" 'BEGIN { exit !(a < b) }'; then
      echo "    (exiting: leak check)"
      break
    fi
    peak=$now_peak
    [ -z "$first_rss" ] && first_rss=$rss
    last_rss=$rss
    levels=$(grep -c '^EVENT: FINISHED' "$out" || true)
    printf '%8d %8d %6d %6d %10d %9s %9s\n' $((SECONDS - start)) "$levels" \
      "$(grep -c 'result: win' "$out" || true)" "$(grep -c 'result: lose' "$out" || true)" "$(reports "$err")" \
      "$rss" "$peak"
  done
  local code=0
  wait "$pid" || code=$?
  levels=$(grep -c '^EVENT: FINISHED' "$out" || true)
  local found
  found=$(reports "$err")
  echo "soak: $name: $levels levels ($(grep -c 'result: win' "$out" || true) won), last level" \
    "$(grep -o 'level_[0-9]*' "$out" | tail -1), exit code $code, sanitizer reports $found," \
    "resident memory ${first_rss:-?} MB at the first sample, ${last_rss:-?} MB at the last (peak ${peak:-?} MB)," \
    "$((SECONDS - start)) s"
  if [ "$found" != 0 ] || [ "$code" != 0 ]; then
    failed=1
    grep -E -A20 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$err" | head -60 || true
  fi
}

play bot build/asan/bin/quarry-rally --autoplay --seconds "$bot_seconds" --frames 1000000000
# Nobody steers from where the bot left the progress: the same level again and again.
cp -r "$work/data.bot" "$work/data"
play idle build/asan/bin/quarry-rally --idle-player --seconds "$idle_seconds" --frames 1000000000

echo "soak: kill test, $kills kills: build/asan/tests/app/kill_tests"
kill_out=$work/kill.out
if QR_KILLS=$kills build/asan/tests/app/kill_tests >"$kill_out" 2>&1; then
  grep '^kills:' "$kill_out" | sed 's/^/soak: /'
else
  failed=1
  tail -40 "$kill_out"
fi
[ "$(reports "$kill_out")" = 0 ] || failed=1

rm -rf "$work/data"
interval=$(( interval > 2 ? 2 : interval ))
play memory build/release/bin/quarry-rally --autoplay --seconds "$bot_seconds" --frames 1000000000
exit $failed
