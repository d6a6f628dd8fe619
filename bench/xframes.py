#!/usr/bin/env python3
"""The figures of a run as the X server saw it: reads what bench/xwatch.c wrote (drawings into
the window, clicks, memory samples, all on CLOCK_MONOTONIC) beside the game's frame log
(ONEMORE_FRAME_LOG, whose steps carry the same clock) and prints one figure a line.

A frame shown is a drawing into the window (drawings less than 2 ms apart are one frame; the one
the server makes as a window is mapped is none). An interval between two frames shown counts as
play when the game had something new to show in it: if that came within a frame and a half of
the frame before (the screen was moving: a fade, an animation), the whole interval is what the
player saw held; else (a tap or a timed change on a still page) the time from the step that had
it to the frame that showed it. Intervals that end in a scene's first frame are left out.
A tap is timed from its click, or from the first step after it that had something new to show
when the game's own timing puts that later (a line that comes a moment after the tap), to the
first frame shown after it.
Usage: xframes.py XWATCH_LOG [FRAME_LOG]"""
import statistics
import sys

FRAME = 1000 / 60  # ms


def read_x(path):
    start, maps, shown, clicks, mem, ended = None, [], [], [], [], None
    last_map = None
    after_map = False
    for line in open(path):
        f = line.split()
        if not f:
            continue
        t = int(f[1]) / 1000 if len(f) > 1 else 0
        if f[0] == "start":
            start = t
        elif f[0] == "map":
            maps.append(t)
            last_map, after_map = t, True
        elif f[0] == "damage":
            # The server's own drawing of a window just mapped.
            if after_map and t - last_map < 3:
                after_map = False
                continue
            after_map = False
            if shown and t - shown[-1][1] < 2:
                shown[-1][1] = t
            else:
                shown.append([t, t])
        elif f[0] == "click":
            clicks.append(t)
        elif f[0] == "mem":
            mem.append(int(f[2]) / 1024)
        elif f[0] == "exit":
            ended = t
    return start, maps, [s[0] for s in shown], clicks, mem, ended


def read_steps(path):
    steps = []
    for line in open(path):
        if line.startswith("#"):
            continue
        f = line.split()
        if len(f) < 11:
            continue
        steps.append({"what": f[3], "woke": float(f[9]), "presented": float(f[10]),
                      "input": f[11:].count("input"), "load": "load" in f[11:]})
    return steps


def pct(v, p):
    v = sorted(v)
    return v[min(len(v) - 1, int(len(v) * p))] if v else 0


def main():
    start, maps, shown, clicks, mem, ended = read_x(sys.argv[1])
    if start is None or not shown:
        sys.exit("xframes: nothing was drawn")
    print(f"first frame shown: {shown[0] - start:.1f} ms after launch")
    if mem:
        print(f"memory: peak {max(mem):.0f} MB, median {statistics.median(mem):.0f} MB "
              f"({len(mem)} samples)")
    if len(sys.argv) < 3:
        return
    steps = read_steps(sys.argv[2])
    import bisect

    def shown_at(t):
        """The first frame shown at or after a present that ended at t (the server may tell
        of it a moment before the present call comes back)."""
        i = bisect.bisect_left(shown, t - 2)
        return shown[i] if i < len(shown) else None

    changes = [s for s in steps if s["what"] in ("full", "part", "skip", "hold")]
    woke = [s["woke"] for s in changes]
    loads = [s["woke"] for s in steps if s["load"]]
    # Where the game came into play: its first frame (the menu) is the launch's.
    first = shown_at(next((s["presented"] for s in steps if s["presented"]), shown[0]))
    played, held = [], []
    for a, b in zip(shown, shown[1:]):
        if a < first:
            continue
        i = bisect.bisect_right(woke, a)
        if i >= len(woke) or woke[i] >= b:
            continue  # nothing new to show: the frame was drawn for the window (a resize)
        j = bisect.bisect_right(loads, a)
        if j < len(loads) and loads[j] < b:
            continue  # a scene's first frame
        w = woke[i]
        length = b - a if w - a <= 1.5 * FRAME else b - w
        played.append(length)
        if length > 2 * FRAME - 0.3:
            held.append((length, a))
    over = [x for x in played if x > 33]
    print(f"intervals in play: {len(played)}, over 16.7 ms: "
          f"{100 * sum(x > FRAME + 1 for x in played) / max(1, len(played)):.1f} %, "
          f"over 33 ms: {len(over)}, longest {max(played, default=0):.1f} ms, "
          f"p99 {pct(played, 0.99):.1f} ms")
    worst = sorted(held, reverse=True)[:8]
    if worst:
        print("longest intervals (ms at s after the first frame): " +
              ", ".join(f"{x:.0f} at {(t - first) / 1000:.1f}" for x, t in worst))
    # A tap: the n-th click sent is the n-th press a step took.
    taken = [i for i, s in enumerate(steps) for _ in range(s["input"])]
    waits, loads_waits = [], []
    for c, i in zip(clicks, taken):
        since = None
        for k in range(i, min(i + 30, len(steps))):
            s = steps[k]
            if since is None and s["what"] != "none":
                since = max(c, s["woke"])
            if s["what"] in ("full", "part") and s["presented"]:
                t = shown_at(s["presented"])
                if t is not None:
                    loaded = any(x["load"] for x in steps[i:k + 1])
                    (loads_waits if loaded else waits).append(t - since)
                break
    if len(clicks) != len(taken):
        print(f"clicks sent {len(clicks)}, presses taken {len(taken)}: NOT the same")
    every = waits + loads_waits
    print(f"tap to changed frame: median {pct(every, 0.5):.0f} ms, p99 {pct(every, 0.99):.0f} ms, "
          f"longest {max(every, default=0):.0f} ms ({len(every)} taps; "
          f"without the {len(loads_waits)} that start a scene: p99 {pct(waits, 0.99):.0f} ms)")
    if loads_waits:
        print(f"tap to a new scene's first frame: median {pct(loads_waits, 0.5):.0f} ms, "
              f"longest {max(loads_waits):.0f} ms")


main()
