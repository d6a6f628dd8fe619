#!/usr/bin/env bash
# 读给我听 in the window, on two cores under Xvfb with SDL's disk audio driver: 40 s of Vesk4
# read with the setting on, and the same with it off. Prints how soon each line was heard after
# it came on display (the frame that shows it, to the audio device's first mix of its samples),
# the longest call the voice made on the game's thread, and the longest frame around each line
# said, with the setting on and off (the voice synthesises on a thread of its own).
# Usage: bench/speech_bench.sh ONEMORE_EXE
set -euo pipefail

exe=${1:?usage: speech_bench.sh ONEMORE_EXE}
if [[ -z "${SPEECH_BENCH_INSIDE:-}" ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  mkdir -p "$HOME"
  SPEECH_BENCH_INSIDE=1 SPEECH_BENCH_WORK="$work" \
    taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x2048x24" "$0" "$@"
  exit
fi
w=$SPEECH_BENCH_WORK

{
  echo "at 0.5 press settings"
  echo "at 0.65 press settingspages"
  echo "at 0.8 press setting_speechtoggle"
  echo "at 1.1 press close"
  for i in $(seq 0 12); do echo "at $((3 + i * 3)).0 tap"; done
  echo "at 42 quit"
} >"$w/on.txt"
grep -v speechtoggle "$w/on.txt" >"$w/off.txt"
for run in on off; do
  ONEMORE_WINDOW_INPUT="$w/$run.txt" ONEMORE_FRAME_LOG="$w/$run.frames" SDL_RENDER_DRIVER=software \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$w/$run.raw" "$exe" --store :memory: --scene Vesk4 \
    --trace "$w/$run.trace" 2>"$w/$run.log"
done
sed -n 's/^onemore: speech: //p' "$w/on.log"
python3 - "$w" <<'PY'
import json, sys
w = sys.argv[1]
said = [json.loads(l)["t"] for l in open(f"{w}/on.trace") if '"ev":"speak"' in l]

def frames(run):
    # frame, clock, work ms, what, step ms, ...
    out = []
    for f in (l.split() for l in open(f"{w}/{run}.frames")):
        try:
            out.append((float(f[1]), float(f[2])))
        except (IndexError, ValueError):
            pass  # the log's own lines (the renderer chosen)
    return out

for run in ("on", "off"):
    near = [ms for clock, ms in frames(run) if any(abs(clock - t) <= 0.1 for t in said)]
    print(f"longest frame within 0.1 s of a line said, setting {run}: "
          f"{max(near) if near else 0:.2f} ms ({len(near)} frames)")
print(f"lines said: {len(said)}")
PY
