"""Settings shared by both routes: backgrounds with their mood, built from kit parts."""
import math
import random

from kit import *  # noqa: F401,F403
from svg import rect, circle, line, poly, pline, g, star


def night_road(d, rng, hy=760, lamps=True, moon_at=(820, 230), city=True, ahead=None, dusk=False, vx=540):
    m = MOOD["dusk" if dusk else "night"]
    d.add(sky(d, m["sky0"], m["sky1"], hy))
    if not dusk:
        d.add(stars(rng, 50, hy - 150))
    if moon_at:
        d.add(moon(moon_at[0], moon_at[1]) if not dusk else circle(moon_at[0], moon_at[1], 90, "#ffd08a", fo=0.9))
    d.add(hills(hy, "#1d2a4e" if not dusk else "#5a3a5a", 50, rng.randrange(99)))
    if city:
        d.add(skyline(rng, hy + 8, "#16203c" if not dusk else "#4a2e4a", m["accent"], 60, 220))
    d.add(rect(0, hy, 1080, 1920 - hy, "#141a2c" if not dusk else "#2a2030"))
    d.add(road(d, hy, vx=vx))
    if lamps:
        for k, t in enumerate((0.25, 0.55)):
            yy = hy + (1920 - hy) * t * 0.7
            h = 80 + 520 * t
            d.add(streetlamp(vx - 60 - 700 * t, yy, h, 0.3 + t * 1.2))
            d.add(streetlamp(vx + 60 + 700 * t, yy, h, 0.3 + t * 1.2, flip=True))
    if ahead:
        d.add(ahead)


def studio_bg(d, rng, **kw):
    d.add(studio(d, rng, **kw))


def end_card(d, rng, base, col="#0e0c1a"):
    """A chapter's last page: a quiet picture that settles into dark under the closing lines."""
    d.add(base)
    d.add(calm_bottom(d, col, 1150, 1420))


def maze_screen(w=500, h=330, seed=7):
    """What the studio's big screen shows: the maze from above."""
    return rect(0, 0, w, h, "#1a0f2e") + maze_map(w * 0.2, h * 0.08, h * 0.84, h * 0.84, n=8, seed=seed,
                                                  wall="#40d0e0")


def marro_on_screen(w=500, h=330, expr="grin", who="marro_star", pose="wave"):
    return (rect(0, 0, w, h, "#3b1a5a") + circle(w / 2, h * 0.6, h * 0.5, "#e0409a", fo=0.3) +
            g(person(who, pose, expr), w / 2, h * 1.25, s=h / 520.0))


def props_ring(cx, cy, r, names, size=130, rot0=-90):
    out = []
    n = len(names)
    for i, nm in enumerate(names):
        a = math.radians(rot0 + 360 * i / n)
        x, y = cx + math.cos(a) * r, cy + math.sin(a) * r
        out.append(circle(x, y, size * 0.62, "#fbf6ee", fo=0.9, stroke=INK, sw=5))
        out.append(icon(nm, x, y, size))
    return "".join(out)


def knife_box(x, y, s=1.0, knives=7, seed=1, smoke_=True):
    """The knife-throwing act: a tall box on the stage with blades stuck in it."""
    rng = random.Random(seed)
    out = [rect(-150, -520, 300, 520, "#7a2a3a", stroke=INK, sw=6), rect(-130, -500, 260, 480, "#5a1a2a"),
           poly(star(0, -560, 40, 16, 5), "#ffd45e", stroke=INK, sw=4)]
    for _ in range(knives):
        kx, ky = rng.uniform(-120, 120), rng.uniform(-480, -60)
        out.append(g(KNIFE, kx, ky, s=0.9, rot=rng.choice([-100, -80, 80, 100]) + rng.uniform(-10, 10)))
    if smoke_:
        out.append(smoke(0, -200, 260, seed=seed, col="#d8d0e0", n=9))
    return g(out, x, y, s=s)


def glasses_prop(x, y, s=1.0, rot=0, cracked=True):
    out = [circle(-34, 0, 30, "#d6ecf4", fo=0.35, stroke=INK, sw=7), circle(34, 0, 30, "#d6ecf4", fo=0.35, stroke=INK, sw=7),
           line(-4, -4, 4, -4, INK, 7), line(-64, -4, -96, 14, INK, 6), line(64, -4, 92, -20, INK, 6)]
    if cracked:
        out.append(pline([(22, -22), (34, -4), (28, 10), (44, 20)], WHITE, 3))
        out.append(pline([(34, -4), (54, -10)], WHITE, 3))
    return g(out, x, y, s=s, rot=rot)


def wreck(x, y, s=1.0, seed=0, kind="ahead", flip=False, fire=True):
    """Two crashed cars in a cloud of smoke, seen from the side."""
    out = [g(car_side(kind, crumple=60, lights=False), -150, 0, rot=-6),
           g(car_side("other", crumple=70, lights=False), 170, 10, sx=-1, sy=1, rot=8)]
    out.append(smoke(0, -280, 200, seed=seed, col="#3a3a4a"))
    if fire:
        out.append(burst(10, -150, 110, seed=seed + 1, n=9))
    return g(out, x, y, sx=-s if flip else s, sy=s)


def closeup(who, x, s=3.8, chest_y=1580, **kw):
    """A close-up of a cast member: head and shoulders large, the chest at chest_y (the top of the
    text box) so the box covers the body below the chest, never the waist or the hands."""
    return fig(who, x, chest_y + 330 * s, 640 * s, **kw)


def closeup_head(x, s=3.8, chest_y=1580, turn=0.0):
    """Where a close-up's head is: (centre x, centre y, eye line y, scale) for drawing on the face."""
    y0 = chest_y + 330 * s
    return x + turn * 20 * s, y0 + HEAD_Y * s, y0 + (HEAD_Y + 6) * s, s
