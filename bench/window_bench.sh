#!/usr/bin/env bash
# The window's own figures under Xvfb with the software renderer, the game and its X server pinned
# to two cores: launch to the first presented frame of the start menu beside a bare SDL2 program's
# (bench/bare_window.c) launched in turn with it; peak memory and CPU while the menu sits idle;
# then the whole game (the walkthrough's inputs) replayed through the real window, with the
# longest frames, peak memory and the trace compared with the headless driver's.
# Usage: bench/window_bench.sh ONEMORE_EXE BENCH_EXE [RUNS]   (BENCH_EXE writes the replay;
#   BENCH_KEEP=DIR keeps the replay's logs)
set -euo pipefail

exe=$(realpath "${1:?usage: window_bench.sh ONEMORE_EXE BENCH_EXE [RUNS]}")
bench=$(realpath "${2:?usage: window_bench.sh ONEMORE_EXE BENCH_EXE [RUNS]}")
runs=${3:-7}
idle=10
cores=${BENCH_CORES:-0,1}
# A phone-shaped window of 1012 x 1800, as on a tall screen.
screen=${BENCH_SCREEN:-1200x2000x24}

if [[ -z "${BENCH_INSIDE:-}" ]]; then
  for tool in xvfb-run xauth xdotool cc pkg-config; do
    command -v "$tool" >/dev/null || { echo "window bench: $tool is not installed" >&2; exit 1; }
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  here=$(dirname "$(realpath "$0")")
  # shellcheck disable=SC2046  # pkg-config prints several words on purpose
  cc -O2 -o "$work/bare" "$here/bare_window.c" $(pkg-config --cflags --libs sdl2)
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  mkdir -p "$HOME"
  export BENCH_INSIDE=1 BENCH_WORK="$work" BENCH_HERE="$here"
  # The X server runs on the same two cores as the game, as on a small machine.
  exec taskset -c "$cores" xvfb-run -a -s "-screen 0 $screen" "$0" "$exe" "$bench" "$runs"
fi

export SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER-software} SDL_AUDIODRIVER=dummy ONEMORE_FRAME_STATS=1
tick=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Milliseconds from the launch of "$@" to its first presented frame, in $ms; the program is left
# running with its pid in $pid.
launch() {
  local log=$1
  shift
  local t0
  t0=$(date +%s%3N)
  "$@" >/dev/null 2>"$log" &
  pid=$!
  for _ in $(seq 400); do
    grep -q "first frame presented" "$log" && break
    sleep 0.005
  done
  local t1
  t1=$(sed -n 's/.*first frame presented at \([0-9]*\) ms.*/\1/p' "$log")
  [[ -n "$t1" ]] || { echo "window bench: no frame from $1" >&2; cat "$log" >&2; exit 1; }
  ms=$((t1 - t0))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

starts=()
bares=()
for i in $(seq "$runs"); do
  launch "$BENCH_WORK/bare$i" "$BENCH_WORK/bare"
  bares+=("$ms")
  kill -TERM "$pid"
  wait "$pid" || true
  launch "$BENCH_WORK/log$i" "$exe" --store :memory:
  starts+=("$ms")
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
m=$(median "${later[@]}")
b=$(median "${bares[@]}")
echo "first launch, no kept pictures: ${starts[0]} ms"
echo "start to first presented frame: median $m ms (runs: $(printf '%s ' "${later[@]}"))"
echo "bare SDL program, start to first presented frame: median $b ms (runs: $(printf '%s ' "${bares[@]}"))"
awk -v m="$m" -v b="$b" 'BEGIN { printf "start against the bare program: %.2f x\n", m / b }'
echo "peak resident memory: $((hwm / 1024)) MB"
awk -v c="$((c1 - c0))" -v t="$tick" -v s="$idle" \
  'BEGIN { printf "idle menu CPU: %.2f %% of one core over %d s\n", 100 * c / t / s, s }'
echo "threads while idle: $threads"
grep -h "^onemore: frames" "$BENCH_WORK/log$runs" | sed 's/^onemore: /last run: /'

# The whole game through the window, from an empty store; the menu's pictures are kept from the
# launches above, every other scene's are made as a first play-through makes them.
"$bench" --write-replay "$BENCH_WORK/game.txt"
r="$BENCH_WORK/replay"
mkdir -p "$r"
t0=$(date +%s%3N)
ONEMORE_WINDOW_INPUT="$BENCH_WORK/game.txt" ONEMORE_FRAME_LOG="$r/frames" \
  "$exe" --store :memory: --trace "$r/trace" 2>"$r/log" &
pid=$!
c0=$(cpu_ticks "$pid")
c1=$c0
while kill -0 "$pid" 2>/dev/null; do
  c1=$(cpu_ticks "$pid" 2>/dev/null || echo "$c1")
  sleep 1
done
wait "$pid" || { echo "window bench: the replay failed" >&2; cat "$r/log" >&2; exit 1; }
t1=$(date +%s%3N)
"$exe" --headless --store :memory: --input "$BENCH_WORK/game.txt" --trace "$r/headless"
echo "replay of the whole game: $(((t1 - t0) / 1000)) s"
if cmp -s "$r/trace" "$r/headless"; then
  echo "replay trace identical to the headless driver's: yes"
else
  echo "replay trace identical to the headless driver's: NO"
fi
awk -v c="$((c1 - c0))" -v t="$tick" -v s="$(((t1 - t0) / 1000))" \
  'BEGIN { printf "replay CPU: %.1f %% of one core on average\n", 100 * c / t / s }'
sed -n 's/.*peak memory \([0-9]*\) MB.*/replay peak resident memory: \1 MB/p' "$r/log"
loads=$(sed -n 's/.*"ev":"load","name":"\([^"]*\)".*/\1/p' "$r/trace" | tail -n +2 | paste -sd,)
python3 "$BENCH_HERE/frames.py" "$r/frames" "$loads" | sed 's/^/replay: /'
# BENCH_KEEP=DIR keeps the replay's frame log, trace and log for a closer look.
if [[ -n "${BENCH_KEEP:-}" ]]; then
  mkdir -p "$BENCH_KEEP"
  cp -r "$r"/. "$BENCH_KEEP"/
fi

# "Marro2" through the window twice: read by hand at every moment a tap is taken, then with every
# line read, fast-forwarded. Wall time from launch to the end of the chapter.
ff="$BENCH_WORK/ff"
mkdir -p "$ff"
"$bench" --write-read-replays "$ff"
timed_replay() {  # script store: wall milliseconds in $ms
  local t0
  t0=$(date +%s%3N)
  ONEMORE_WINDOW_INPUT="$1" "$exe" --store "$2" --scene Marro2 --trace "$ff/trace" 2>"$ff/log" ||
    { echo "window bench: the replay of $1 failed" >&2; cat "$ff/log" >&2; exit 1; }
  ms=$(($(date +%s%3N) - t0))
  grep -q '"ev":"load","name":"Start"' "$ff/trace" ||
    { echo "window bench: $1 did not reach the end of Marro2" >&2; exit 1; }
}
timed_replay "$ff/read.txt" :memory:
read_ms=$ms
cp "$ff/read.db" "$ff/skip.db"
timed_replay "$ff/skip.txt" "$ff/skip.db"
skip_ms=$ms
echo "Marro2 read by hand through the window: $read_ms ms"
echo "Marro2 read, fast-forwarded through the window: $skip_ms ms"
awk -v s="$skip_ms" -v r="$read_ms" 'BEGIN { printf "fast-forward against reading by hand: %.3f\n", s / r }'
