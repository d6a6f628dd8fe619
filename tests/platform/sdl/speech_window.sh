#!/usr/bin/env bash
# 读给我听 in the real window under Xvfb, its sound captured by SDL's disk audio driver: the
# setting turned on in the settings panel, two lines read on, and sox finds the sound silent
# before the first line is said and loud while each is said. The voice's own figures (how soon it
# was heard) are in the log.
# Usage: tests/platform/sdl/speech_window.sh ONEMORE_EXE [LSAN_SUPPRESSIONS]
set -euo pipefail

exe=${1:?usage: speech_window.sh ONEMORE_EXE [LSAN_SUPPRESSIONS]}
supp=${2:-}

if [[ -z "${SPEECH_INSIDE:-}" ]]; then
  for tool in xvfb-run xauth sox; do
    if ! command -v "$tool" >/dev/null; then
      echo "window speech test skipped: $tool is not installed (tools/setup.sh --test installs it)"
      exit 0
    fi
  done
  if ! ldconfig -p | grep -q libespeak-ng.so.1; then
    echo "window speech test skipped: libespeak-ng is not installed (tools/setup.sh installs it)"
    exit 0
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  export SPEECH_INSIDE=1 SPEECH_WORK="$work"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

w=$SPEECH_WORK
fail() {
  echo "window speech test FAILED: $*" >&2
  [[ -f "$w/log" ]] && sed 's/^/  log: /' "$w/log" >&2
  [[ -f "$w/on.trace" ]] && grep '"speak"\|"press"\|"tap"' "$w/on.trace" | sed 's/^/  trace: /' >&2
  exit 1
}

# The last chapter has no sound of its own: what is heard after the panel's clicks is the voice.
cat >"$w/input" <<'IN'
at 0.5 press settings
at 0.65 press settingspages
at 0.8 press setting_speechtoggle
at 1.1 press close
at 3.0 tap
at 6.5 tap
at 10 quit
IN
[[ -n "$supp" ]] && export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
# $1: the input script; $2: the name of the captured sound and trace.
play() {
  ONEMORE_WINDOW_INPUT="$1" SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE="$w/$2.raw" timeout 60 "$exe" --store :memory: --scene Vesk6 \
    --trace "$w/$2.trace" 2>>"$w/log" || fail "the window exited with $?"
  [[ -s "$w/$2.raw" ]] || fail "no sound was captured"
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$w/$2.raw" "$w/$2.wav" 2>>"$w/log"
}
play "$w/input" on
# The same play with the setting left off: the same moments are silent.
grep -v speechtoggle "$w/input" >"$w/input.off"
play "$w/input.off" off

# The loudest sample in [from, from + length) seconds, 0 to 1.
peak() {
  sox "$w/$1.wav" -n trim "$2" "$3" stat 2>&1 | awk '/Maximum amplitude/ { print $3 }'
}
said=$(grep -c '"ev":"speak"' "$w/on.trace" || true)
[[ $said -eq 2 ]] || fail "$said lines were said, not 2"
quiet=$(peak on 1.6 1.2)
awk -v p="$quiet" 'BEGIN { exit !(p < 0.01) }' || fail "not silent before the first line ($quiet)"
grep '"ev":"speak"' "$w/on.trace" | sed 's/.*"t":\([0-9.]*\).*/\1/' >"$w/said"
while read -r t; do
  from=$(awk -v t="$t" 'BEGIN { print t + 0.2 }')
  loud=$(peak on "$from" 0.8)
  off=$(peak off "$from" 0.8)
  awk -v p="$loud" 'BEGIN { exit !(p > 0.05) }' || fail "silent while the line at $t s is said ($loud)"
  awk -v p="$off" 'BEGIN { exit !(p < 0.01) }' || fail "not silent at $t s with the setting off ($off)"
  echo "while the line at $t s is said: peak $loud (with the setting off: $off)"
done <"$w/said"
echo "silent before the first line: peak $quiet"
grep -q '"ev":"speak"' "$w/off.trace" && fail "something was said with the setting off"
grep -h '^onemore: speech:' "$w/log" || true
echo "window speech test passed"
