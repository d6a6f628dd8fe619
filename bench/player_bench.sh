#!/usr/bin/env bash
# What a player sees, timed from the X server's side (bench/xwatch.c: DAMAGE for every drawing,
# XTest for every click, memory every 50 ms), for each of SDL's renderers as a player gets it:
# SDL's default (the game then picks its own), the software one, and OpenGL forced. For each,
# under its own Xvfb with the game and the X server pinned to two cores (xwatch on a core
# beside them):
#   - launches, one harness for both programs, interleaved: a bare SDL program (bench/bare_window.c),
#     the game's first launch (nothing kept) and a later one, ROUNDS times;
#   - the whole game (the walkthrough's inputs) replayed through the window twice, as a first
#     launch and as the next one, each press a click through the X server on the game's clock.
# The renderers run side by side on their own cores where the machine has enough, else in turn.
# Usage: bench/player_bench.sh ONEMORE_EXE BENCH_EXE [ROUNDS]   (BENCH_EXE writes the replay;
#   BENCH_RENDERERS="default software opengl" picks the runs; BENCH_REPLAY=SCRIPT replays that
#   instead of the whole game; BENCH_KEEP=DIR keeps the logs)
set -euo pipefail

exe=$(realpath "${1:?usage: player_bench.sh ONEMORE_EXE BENCH_EXE [ROUNDS]}")
bench=$(realpath "${2:?usage: player_bench.sh ONEMORE_EXE BENCH_EXE [ROUNDS]}")
rounds=${3:-10}
screen=${BENCH_SCREEN:-1200x2000x24}
here=$(dirname "$(realpath "$0")")

if [[ -z "${PLAYER_INSIDE:-}" ]]; then
  for tool in xvfb-run xauth cc pkg-config taskset; do
    command -v "$tool" >/dev/null || { echo "player bench: $tool is not installed" >&2; exit 1; }
  done
  pkg-config --exists x11 xdamage xtst sdl2 ||
    { echo "player bench: needs libx11-dev libxdamage-dev libxtst-dev libsdl2-dev" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # shellcheck disable=SC2046  # pkg-config prints several words on purpose
  cc -O2 -o "$work/xwatch" "$here/xwatch.c" $(pkg-config --cflags --libs x11 xdamage xtst)
  # shellcheck disable=SC2046
  cc -O2 -o "$work/bare" "$here/bare_window.c" $(pkg-config --cflags --libs sdl2)
  if [[ -n "${BENCH_REPLAY:-}" ]]; then
    cp "$BENCH_REPLAY" "$work/game.txt"  # another input script, for a shorter look
  else
    "$bench" --write-replay "$work/game.txt"
  fi
  read -r -a renderers <<<"${BENCH_RENDERERS:-default software opengl}"
  # Two cores for each run and one beside them for its watcher.
  cores=$(nproc)
  parallel=$((cores >= 3 * ${#renderers[@]} ? 1 : 0))
  pids=()
  for i in "${!renderers[@]}"; do
    r=${renderers[$i]}
    base=$((parallel ? 3 * i : 0))
    pair="$base,$((base + 1))"
    watch=$((cores > 2 ? base + 2 : 0))
    mkdir -p "$work/$r"
    run=(env PLAYER_INSIDE=1 PLAYER_WORK="$work/$r" PLAYER_RENDERER="$r" PLAYER_PAIR="$pair"
      PLAYER_WATCH="$watch" PLAYER_XWATCH="$work/xwatch" PLAYER_BARE="$work/bare"
      PLAYER_GAME="$work/game.txt" taskset -c "$pair" xvfb-run -a -s "-screen 0 $screen"
      "$0" "$exe" "$bench" "$rounds")
    if [[ $parallel == 1 ]]; then
      "${run[@]}" >"$work/$r/out" 2>"$work/$r/err" &
      pids+=($!)
    else
      "${run[@]}" >"$work/$r/out" 2>"$work/$r/err" || { cat "$work/$r/err" >&2; exit 1; }
    fi
  done
  for p in "${pids[@]+"${pids[@]}"}"; do
    wait "$p" || { cat "$work"/*/err >&2; exit 1; }
  done
  for r in "${renderers[@]}"; do
    echo "== renderer $r"
    cat "$work/$r/out"
  done
  echo "== machine: $cores cores; runs side by side: $([[ $parallel == 1 ]] && echo yes || echo no)"
  if [[ -n "${BENCH_KEEP:-}" ]]; then
    mkdir -p "$BENCH_KEEP"
    cp -r "$work"/. "$BENCH_KEEP"/
  fi
  exit 0
fi

# Inside one run's Xvfb.
w=$PLAYER_WORK
export SDL_AUDIODRIVER=dummy ONEMORE_FRAME_STATS=1
if [[ $PLAYER_RENDERER == default ]]; then
  unset SDL_RENDER_DRIVER
else
  export SDL_RENDER_DRIVER=$PLAYER_RENDERER
fi
watch() {  # OUT PROGRAM ARGS...: the program under xwatch, on the run's two cores
  taskset -c "$PLAYER_WATCH" "$PLAYER_XWATCH" -p "$PLAYER_PAIR" "$@"
}
home() {  # a player's folders, by name
  export HOME="$w/$1" XDG_DATA_HOME="$w/$1/data" XDG_CACHE_HOME="$w/$1/cache"
  mkdir -p "$HOME"
}
first_shown() { python3 "$here/xframes.py" "$1" | sed -n 's/first frame shown: \([0-9.]*\) ms.*/\1/p'; }

# Launches: the later ones find what the one before them kept (pictures, the renderer's choice).
home warm
watch -t 0.5 "$w/prime" "$exe" --store :memory: 2>/dev/null || true
: >"$w/launches"
for i in $(seq "$rounds"); do
  home bare
  watch -t 0.2 "$w/l" "$PLAYER_BARE" 2>/dev/null || true
  echo "bare $(first_shown "$w/l")" >>"$w/launches"
  rm -rf "$w/cold"
  home cold
  watch -t 0.2 "$w/l" "$exe" --store :memory: 2>"$w/cold.log" || true
  echo "first $(first_shown "$w/l")" >>"$w/launches"
  home warm
  watch -t 0.2 "$w/l" "$exe" --store :memory: 2>"$w/warm.log" || true
  echo "later $(first_shown "$w/l")" >>"$w/launches"
done
sed -n 's/^onemore: \(renderer .*\)/\1/p' "$w/cold.log" | head -1 | sed 's/^/first launch: /'
sed -n 's/^onemore: \(renderer .*\)/\1/p' "$w/warm.log" | head -1 | sed 's/^/later launches: /'
python3 - "$w/launches" <<'EOF'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    k, v = line.split()
    runs.setdefault(k, []).append(float(v))
m = {k: statistics.median(v) for k, v in runs.items()}
for k, what in (("bare", "bare SDL program"), ("first", "game, first launch"),
                ("later", "game, later launch")):
    v = runs.get(k, [])
    print(f"launch to first frame shown, {what}: median {m[k]:.1f} ms "
          f"(n={len(v)}, {min(v):.1f}-{max(v):.1f})")
# Each round's game launch against the bare one launched just before it.
for k, what in (("first", "first launch"), ("later", "later launch")):
    r = [g / b for g, b in zip(runs[k], runs["bare"])]
    print(f"{what} against the bare program: {m[k] / m['bare']:.2f} x "
          f"(rounds {min(r):.2f}-{max(r):.2f})")
EOF

# The whole game, twice: as a first launch, then as the next one, with what the first kept.
home play
for pass in first later; do
  ONEMORE_WINDOW_INPUT="$PLAYER_GAME" ONEMORE_FRAME_LOG="$w/frames-$pass" \
    watch "$w/x-$pass" "$exe" --store :memory: --trace "$w/trace-$pass" 2>"$w/log-$pass" ||
    { echo "player bench: the replay failed" >&2; cat "$w/log-$pass" >&2; exit 1; }
  echo "-- whole game, $pass launch"
  python3 "$here/xframes.py" "$w/x-$pass" "$w/frames-$pass" | grep -v '^first frame'
  sed -n 's/^onemore: \(frames .*\)/game: \1/p' "$w/log-$pass"
  python3 "$here/frames.py" "$w/frames-$pass" | sed -n 's/^/game: /; /held for pictures\|longest step\|tap to/p'
done
"$exe" --headless --store :memory: --input "$PLAYER_GAME" --trace "$w/headless"
if cmp -s "$w/trace-first" "$w/headless" && cmp -s "$w/trace-later" "$w/headless"; then
  echo "traces identical to the headless driver's: yes"
else
  echo "traces identical to the headless driver's: NO"
fi
