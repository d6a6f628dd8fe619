#!/usr/bin/env bash
# The real window under Xvfb: click the "loadgame" button, click a letterbox bar after a resize,
# press Space, press Escape twice, take a screenshot, close the window, and read it all back from
# the trace. Then launch again: the menu drawn from the pictures kept by the first launch must be
# the same.
# Last, an input script replayed through the window must leave the headless driver's trace.
# Usage: tests/platform/sdl/window_smoke.sh ONEMORE_EXE [LSAN_SUPPRESSIONS]
set -euo pipefail

exe=${1:?usage: window_smoke.sh ONEMORE_EXE [LSAN_SUPPRESSIONS]}
supp=${2:-}

if [[ -z "${SMOKE_INSIDE:-}" ]]; then
  for tool in xvfb-run xauth xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "window smoke test skipped: $tool is not installed (tools/setup.sh --test installs it)"
      exit 0
    fi
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  export SMOKE_INSIDE=1 SMOKE_WORK="$work"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

fail() {
  echo "window smoke test FAILED: $*" >&2
  [[ -f "$SMOKE_WORK/trace" ]] && sed 's/^/  trace: /' "$SMOKE_WORK/trace" >&2
  [[ -f "$SMOKE_WORK/log" ]] && sed 's/^/  log: /' "$SMOKE_WORK/log" >&2
  # A game still running where it should have got on: where each of its threads stands.
  if [[ -n "${pid:-}" ]] && kill -0 "$pid" 2>/dev/null && command -v gdb >/dev/null; then
    timeout 60 gdb -batch -p "$pid" -ex 'thread apply all bt' 2>&1 | grep '^#\|^Thread' |
      head -200 | sed 's/^/  stack: /' >&2
  fi
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null
  exit 1
}

trace="$SMOKE_WORK/trace"
[[ -n "$supp" ]] && export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
  "$exe" --store :memory: --trace "$trace" --shot 0 "$SMOKE_WORK/first.png" \
  --shot 0.2 "$SMOKE_WORK/shot.png" 2>"$SMOKE_WORK/log" &
pid=$!

wid=$(timeout 30 xdotool search --sync --name "One More Time" | head -1) || true
[[ -n "$wid" ]] || fail "no window titled \"One More Time\" appeared"

# Waits until the trace has at least $2 lines matching $1.
await() {
  for _ in $(seq 100); do
    [[ $(grep -c -- "$1" "$trace" 2>/dev/null || true) -ge $2 ]] && return 0
    sleep 0.1
  done
  fail "the trace never had $2 of $1"
}

# Clicks canvas point ($1, $2), mapped through the letterbox of the window's current size.
click_canvas() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  read -r x y < <(awk -v w="$WIDTH" -v h="$HEIGHT" -v cx="$1" -v cy="$2" 'BEGIN {
    s = w / 1080; if (h / 1920 < s) s = h / 1920
    printf "%d %d\n", (w - 1080 * s) / 2 + cx * s, (h - 1920 * s) / 2 + cy * s }')
  xdotool mousemove --window "$wid" "$x" "$y" click 1
}

await '"ev":"load"' 1
# "loadgame" is the rectangle 240,620 600x120 on the canvas.
click_canvas 540 680
await '"ev":"press","obj":"loadgame"' 1

# Wide window: the canvas sits in the middle with bars left and right.
xdotool windowsize "$wid" 1000 600
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [[ "$WIDTH" == 1000 ]] && break
  sleep 0.1
done
sleep 0.3
xdotool mousemove --window "$wid" 40 300 click 1  # in the left bar: nothing
click_canvas 540 680
await '"ev":"press","obj":"loadgame"' 2
pointer='"ev":"\(press\|tap\)"'
[[ $(grep -c "$pointer" "$trace") -eq 2 ]] || fail "the click in the bar reached the game"

# Space reads on like a tap at the canvas centre, but presses no button: on the menu it is a tap,
# though the Vesk-route button lies there.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" space
await "$pointer" 3
last=$(grep "$pointer" "$trace" | tail -1)
case "$last" in
  *'"ev":"tap","x":540,"y":960'*) ;;
  *) fail "Space gave $last" ;;
esac
# Escape presses the button the game names for it: the settings, and with them open, their close.
xdotool key --window "$wid" Escape
await '"ev":"press","obj":"settings"' 1
xdotool key --window "$wid" Escape
await '"ev":"press","obj":"close"' 1

kill -TERM "$pid"  # SDL turns this into the same quit as closing the window
rc=0
wait "$pid" || rc=$?
pid=
[[ $rc -eq 0 ]] || fail "the game exited with $rc"
grep -q '"ev":"quit"' "$trace" || fail "no quit in the trace"
[[ $(grep -c "$pointer" "$trace") -eq 5 ]] || fail "expected exactly five presses"
# The window's screenshot is the whole canvas: a PNG of 1080 x 1920.
size=$(od -An -tu1 -j16 -N8 "$SMOKE_WORK/shot.png" 2>/dev/null | awk '{ print $3 * 256 + $4, $7 * 256 + $8 }')
[[ "$size" == "1080 1920" ]] || fail "the screenshot is not a 1080 x 1920 PNG (got \"$size\")"

kept=$(find "$XDG_CACHE_HOME/onemore/pictures" -name '*.px' 2>/dev/null | wc -l)
[[ $kept -ge 1 ]] || fail "the first launch kept none of its pictures"
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
  "$exe" --store :memory: --shot 0 "$SMOKE_WORK/again.png" 2>"$SMOKE_WORK/log" &
pid=$!
for _ in $(seq 100); do
  [[ -s "$SMOKE_WORK/again.png" ]] && break
  sleep 0.1
done
sleep 0.2  # the picture is complete once the window has gone on to its first frame
kill -TERM "$pid"
wait "$pid" || fail "the second launch exited with $?"
pid=
cmp -s "$SMOKE_WORK/first.png" "$SMOKE_WORK/again.png" ||
  fail "the menu drawn from the kept pictures differs from the one drawn before"

# A new game, page turns through a fade, then quit: the window steps the game in game time while
# it draws fades every other frame and holds frames for pictures, so its trace is the driver's.
printf 'at 0.9 press newgame\nat 2.6 tap\nat 3.5 tap\nat 4.4 tap 100 1800\nat 5.2 quit\n' \
  >"$SMOKE_WORK/input"
ONEMORE_WINDOW_INPUT="$SMOKE_WORK/input" ONEMORE_FRAME_STATS=1 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
  "$exe" --store :memory: --trace "$SMOKE_WORK/window.jsonl" 2>"$SMOKE_WORK/log" &
pid=$!
for _ in $(seq 1500); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the replay through the window did not end within 150 s"
rc=0
wait "$pid" || rc=$?
pid=
[[ $rc -eq 0 ]] || fail "the replay through the window exited with $rc"
"$exe" --headless --store :memory: --input "$SMOKE_WORK/input" \
  --trace "$SMOKE_WORK/headless.jsonl" 2>>"$SMOKE_WORK/log" || fail "the headless replay failed"
grep -q '"ev":"load","name":"Marro"' "$SMOKE_WORK/window.jsonl" || fail "the replay never reached Marro"
cmp -s "$SMOKE_WORK/window.jsonl" "$SMOKE_WORK/headless.jsonl" ||
  fail "the window's trace of the replay differs from the headless driver's"
echo "window smoke test passed"
