#!/usr/bin/env python3
"""Reads the window's frame log (ONEMORE_FRAME_LOG) of a replay and prints its figures, one per
line, as bench/window_bench.sh reports them. Columns: frame, game clock, milliseconds of work in
the step, what was drawn (full, part, skip, hold, trim, none), ms in the game's step, in drawing,
in presenting, in textures made (or memory handed back), resident MB (read every 30 steps), then
"input" and "load" when the step had one."""
import sys

FRAME = 1000 / 60
rows = []
for line in open(sys.argv[1]):
    if line.startswith("#"):
        continue
    f = line.split()
    if len(f) < 9:
        continue
    rows.append({"n": int(f[0]), "work": float(f[2]), "what": f[3], "mb": int(f[8]),
                 "input": "input" in f[9:], "load": "load" in f[9:]})
if not rows:
    sys.exit("frames: the log is empty")
drawn = lambda r: r["what"] in ("full", "part")
first = next(i for i, r in enumerate(rows) if drawn(r))  # the launch's first frame
late = rows[first + 1:]


def until_drawn(i, limit):
    """The steps from i to the first one that draws, at most `limit` of them."""
    out = []
    for r in rows[i:i + limit]:
        out.append(r)
        if drawn(r):
            return out, True
    return out, False


turns, waits, scenes, holds = [], [], [], []
for i, r in enumerate(rows):
    if i <= first:
        continue
    if r["load"]:
        steps, ok = until_drawn(i, 600)
        scenes.append(max(s["work"] for s in steps))
        holds.append((len(steps) - 1) * FRAME + steps[-1]["work"])
    elif r["input"]:
        steps, ok = until_drawn(i, 30)  # a tap that changes nothing within half a second: none
        if ok:
            turns.append(max(s["work"] for s in steps))
            waits.append((len(steps) - 1) * FRAME + steps[-1]["work"])


def pct(v, p):
    v = sorted(v)
    return v[min(len(v) - 1, int(len(v) * p))] if v else 0


frames = [r for r in late if drawn(r)]
print(f"steps {len(rows)}, frames drawn {len(frames)} "
      f"(in part {sum(r['what'] == 'part' for r in rows)}, "
      f"skipped in fades {sum(r['what'] == 'skip' for r in rows)}, "
      f"held for pictures {sum(r['what'] == 'hold' for r in rows)})")
print(f"longest step: {max(r['work'] for r in late):.1f} ms")
print(f"longest frame at a page turn: {max(turns, default=0):.1f} ms (of {len(turns)} taps)")
print(f"longest frame at a scene's first frame: {max(scenes, default=0):.1f} ms "
      f"(of {len(scenes)} loads)")
print(f"frames over 16.7 ms: {100 * sum(r['work'] > FRAME for r in frames) / len(frames):.2f} %, "
      f"over 33 ms: {sum(r['work'] > 2 * FRAME for r in late)}")
print(f"tap to its first changed frame: median {pct(waits, 0.5):.0f} ms, "
      f"p99 {pct(waits, 0.99):.0f} ms")
print(f"scene load to its first frame: median {pct(holds, 0.5):.0f} ms, "
      f"longest {max(holds, default=0):.0f} ms")
# Resident memory by scene (as read every 30 steps), the scenes in the order they came.
scene, peaks, order = "launch", {}, []
loads = iter(sys.argv[2].split(",")) if len(sys.argv) > 2 else iter(())
for r in rows:
    if r["load"]:
        scene = next(loads, "scene")
        if scene not in order:
            order.append(scene)
    peaks[scene] = max(peaks.get(scene, 0), r["mb"])
if peaks and len(sys.argv) > 2:
    print("resident memory by scene: " + ", ".join(f"{s} {peaks[s]} MB" for s in order))
