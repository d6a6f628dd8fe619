#!/usr/bin/env bash
# The window's own figures under Xvfb with the software renderer: time from launch to the first
# presented frame of the start menu (the first launch, with no pictures kept from an earlier one,
# and the median of the later ones), peak resident memory, and CPU use while the menu sits idle.
# Usage: bench/window_bench.sh [ONEMORE_EXE] [RUNS]
set -euo pipefail

exe=$(realpath "${1:-build/release/onemore}")
runs=${2:-5}
idle=10

if [[ -z "${BENCH_INSIDE:-}" ]]; then
  for tool in xvfb-run xauth xdotool; do
    command -v "$tool" >/dev/null || { echo "window bench: $tool is not installed" >&2; exit 1; }
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  mkdir -p "$HOME"
  export BENCH_INSIDE=1 BENCH_WORK="$work"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$exe" "$runs"
fi

export SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER-software} SDL_AUDIODRIVER=dummy ONEMORE_FRAME_STATS=1
tick=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

starts=()
for i in $(seq "$runs"); do
  log="$BENCH_WORK/log$i"
  t0=$(date +%s%3N)
  "$exe" --store :memory: 2>"$log" &
  pid=$!
  for _ in $(seq 200); do
    grep -q "first frame presented" "$log" && break
    sleep 0.02
  done
  t1=$(sed -n 's/.*first frame presented at \([0-9]*\) ms.*/\1/p' "$log")
  [[ -n "$t1" ]] || { echo "window bench: no frame in run $i" >&2; cat "$log" >&2; exit 1; }
  starts+=($((t1 - t0)))
  if [[ $i -eq $runs ]]; then
    # The last run stays up: let it settle, then measure the idle menu.
    sleep 1
    c0=$(cpu_ticks "$pid")
    sleep "$idle"
    c1=$(cpu_ticks "$pid")
    hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
    threads=$(awk '/Threads/ { print $2 }' "/proc/$pid/status")
  fi
  kill -TERM "$pid"
  wait "$pid" || true
done

# The first launch finds no kept pictures and rasterises them; the later ones are how a player
# starts the game every other time.
later=("${starts[@]:1}")
[[ ${#later[@]} -gt 0 ]] || later=("${starts[@]}")
sorted=$(printf '%s\n' "${later[@]}" | sort -n | tr '\n' ' ')
median=$(printf '%s\n' "${later[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "first launch, no kept pictures: ${starts[0]} ms"
echo "start to first presented frame: median ${median} ms (runs: ${sorted% })"
echo "peak resident memory: $((hwm / 1024)) MB"
awk -v c="$((c1 - c0))" -v t="$tick" -v s="$idle" \
  'BEGIN { printf "idle menu CPU: %.2f %% of one core over %d s\n", 100 * c / t / s, s }'
echo "threads while idle: $threads"
grep -h "^onemore: frames" "$BENCH_WORK/log$runs" | sed 's/^onemore: /last run: /'
