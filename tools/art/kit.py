"""The drawing kit: palette, the cast, props, places and effects, each a function returning SVG
fragments (strings) in one flat-vector style. Figures are drawn in their own units with the feet at
(0, 0) and the head top near y = -640; place them with svg.g(...)."""
import math
import random

from svg import (f, rect, circle, ellipse, poly, pline, line, path, g, smooth, star, arc)

INK = "#2a1f2d"
SKIN = "#f3c9a5"
SKIN_SH = "#dea684"
BLUSH = "#ee9c8c"
WHITE = "#fbf6ee"

# Who wears what. Colours stay within one warm palette; each scene adds its accent.
CAST = {
    "vesk": dict(hair="#2c2733", hairstyle="messy", top="#4f7f8f", coat="#f3efe6", coat_sh="#d8d0c0",
                 legs="#4a4658", shoes="#3a2e2a", glasses=True),
    "marro": dict(hair="#7a3a1c", hairstyle="spiky", top="#f2e4c8", jacket="#d7443a", jacket_sh="#ab3129",
                  legs="#3e5a7a", shoes="#2f2a2a"),
    "marro_old": dict(hair="#d2d0d6", hairstyle="spiky_old", top="#f2e4c8", jacket="#b8463c", jacket_sh="#92352e",
                      legs="#55607a", shoes="#2f2a2a", old=True),
    "marro_star": dict(hair="#7a3a1c", hairstyle="spiky", top="#2a2433", jacket="#7c2f8a", jacket_sh="#5d226a",
                       legs="#2a2433", shoes="#1d1a20", tie="#e2b04a"),
    "robber": dict(hair=None, hairstyle="balaclava", hood="#2e2d36", top="#5d6470", stripes="#3d424c",
                   legs="#33363d", shoes="#1f1f24"),
    "host": dict(hair="#3a2a20", hairstyle="slick", top="#fbf6ee", jacket="#3d3a8a", jacket_sh="#2d2b6a",
                 legs="#2d2b5a", shoes="#1d1a20", bowtie="#e0409a"),
    "terrorist": dict(hair=None, hairstyle="balaclava", hood="#1f2220", top="#4f5a3a", stripes="#3d4630",
                      legs="#3a3f30", shoes="#1f1f1a"),
    "police": dict(hair="#2a2220", hairstyle="cap", cap="#22305a", top="#3a5a9a", legs="#22305a",
                   shoes="#15151a"),
    "guard": dict(hair="#1f1b1e", hairstyle="short", top="#fbf6ee", jacket="#1f1d24", jacket_sh="#121116",
                  legs="#1f1d24", shoes="#0f0e12", shades=True, tie="#1f1d24"),
    "assistant": dict(hair="#5a3b2a", hairstyle="bob", top="#fbf6ee", jacket="#6a6f7d", jacket_sh="#535763",
                      legs="#3a3d47", shoes="#25232a"),
    "girl": dict(hair="#4a2f25", hairstyle="pigtails", top="#f2c14a", legs=None, dress="#f2c14a",
                 shoes="#c0392b", child=True),
    "squad": dict(hair=None, hairstyle="helmet", helmet="#5d6b3d", top="#6f7d48", legs="#5d6b3d",
                  shoes="#2a2a22", bulky=True),
    "passer_a": dict(hair="#3b2a22", hairstyle="short", top="#e08a3a", legs="#4a4e5a", shoes="#2a2420"),
    "passer_b": dict(hair="#2a2226", hairstyle="bob", top="#5a9a7a", legs="#6a5a4a", shoes="#2a2420"),
    "man": dict(hair="#3b2a22", hairstyle="short", top="#8a7aa0", legs="#4a4e5a", shoes="#2a2420"),
    "woman": dict(hair="#5a2f25", hairstyle="long", top="#c86a6a", legs="#4a4058", shoes="#2a2420"),
}

POSES = {
    # (shoulder angle, elbow angle) per arm, (hip, knee) per leg; 0 is straight down, +90 points to +x.
    "stand": dict(ra=(12, 6), la=(-12, -6), rl=(4, 2), ll=(-4, -2)),
    "relaxed": dict(ra=(8, -4), la=(-14, -2), rl=(5, 3), ll=(-3, -1)),
    "wave": dict(ra=(115, 165), la=(-12, -6), rl=(4, 2), ll=(-4, -2)),
    "point": dict(ra=(82, 88), la=(-14, -8), rl=(8, 4), ll=(-6, -3)),
    "point_l": dict(ra=(14, 8), la=(-82, -88), rl=(8, 4), ll=(-6, -3)),
    "armsup": dict(ra=(150, 172), la=(-150, -172), rl=(10, 4), ll=(-10, -4)),
    "cheer": dict(ra=(135, 160), la=(-20, -40), rl=(8, 2), ll=(-8, -2)),
    "hips": dict(ra=(42, -38), la=(-42, 38), rl=(8, 4), ll=(-8, -4)),
    "shrug": dict(ra=(48, 125), la=(-48, -125), rl=(4, 2), ll=(-4, -2)),
    "fight": dict(ra=(60, 158), la=(-38, -140), rl=(16, 6), ll=(-14, -4)),
    "block": dict(ra=(70, 170), la=(-70, -170), rl=(16, 6), ll=(-14, -4)),
    "stop": dict(ra=(96, 178), la=(-14, -8), rl=(12, 4), ll=(-10, -3)),
    "hold": dict(ra=(22, -62), la=(-22, 62), rl=(4, 2), ll=(-4, -2)),
    "hold_up": dict(ra=(40, -118), la=(-40, 118), rl=(4, 2), ll=(-4, -2)),
    "cover": dict(ra=(150, -150), la=(-150, 150), rl=(4, 2), ll=(-4, -2)),
    "head_hold": dict(ra=(150, -150), la=(-150, 150), rl=(4, 2), ll=(-4, -2), sit=True),
    "think": dict(ra=(24, -150), la=(-30, 60), rl=(4, 2), ll=(-4, -2)),
    "run": dict(ra=(58, 128), la=(-46, -18), rl=(34, -8), ll=(-26, 18)),
    "run_l": dict(ra=(46, 18), la=(-58, -128), rl=(26, -18), ll=(-34, 8)),
    "walk": dict(ra=(18, 8), la=(-20, -10), rl=(14, 4), ll=(-12, -2)),
    "reach": dict(ra=(100, 100), la=(-60, -60), rl=(30, 10), ll=(-20, 6)),
    "leap": dict(ra=(120, 110), la=(-110, -100), rl=(60, 0), ll=(-40, 40)),
    "sit": dict(ra=(14, -30), la=(-14, 30), rl=(4, 2), ll=(-4, -2), sit=True),
    "sit_talk": dict(ra=(40, 110), la=(-14, 30), rl=(4, 2), ll=(-4, -2), sit=True),
    "drive": dict(ra=(30, -40), la=(-30, 40), rl=(4, 2), ll=(-4, -2), sit=True),
    "limp": dict(ra=(40, 70), la=(-60, -30), rl=(14, 30), ll=(-6, -20)),
    "bow": dict(ra=(20, 10), la=(-20, -10), rl=(4, 2), ll=(-4, -2)),
    "hug_bomb": dict(ra=(30, -75), la=(-30, 75), rl=(34, -8), ll=(-26, 18)),
    "crouch": dict(ra=(40, -30), la=(-40, 30), rl=(50, -20), ll=(-50, 20)),
}

HEAD_Y = -520
HEAD_RX, HEAD_RY = 80, 84


def _dir(a):
    r = math.radians(a)
    return math.sin(r), math.cos(r)


def _limb(p0, a1, l1, a2, l2):
    d1 = _dir(a1)
    p1 = (p0[0] + d1[0] * l1, p0[1] + d1[1] * l1)
    d2 = _dir(a2)
    p2 = (p1[0] + d2[0] * l2, p1[1] + d2[1] * l2)
    return p0, p1, p2


def _stroke_limb(points, colour, w, ink=True):
    out = []
    if ink:
        out.append(pline(points, INK, w + 10))
    out.append(pline(points, colour, w))
    return "".join(out)


def face(expr="neutral", turn=0.0, glasses=False, shades=False, old=False, child=False, cy=HEAD_Y):
    """Eyes, brows, mouth and nose, drawn on a head centred at (0, cy)."""
    ox = turn * 20
    ex, ey = 31, cy + 6
    out = []
    lx, rx_ = ox - ex, ox + ex
    # blush
    if expr not in ("dead", "cold"):
        out.append(ellipse(lx - 18, ey + 30, 13, 7, BLUSH, fo=0.55))
        out.append(ellipse(rx_ + 18, ey + 30, 13, 7, BLUSH, fo=0.55))
    def eye_dot(x, ry=11):
        return ellipse(x, ey, 8, ry, INK) + circle(x + 3, ey - 4, 2.6, WHITE)
    if expr in ("smile", "laugh"):
        for x in (lx, rx_):
            out.append(path("M%s %s Q%s %s %s %s" % (f(x - 11), f(ey + 3), f(x), f(ey - 12), f(x + 11), f(ey + 3)),
                            stroke=INK, sw=5, cap="round"))
    elif expr in ("closed", "dead", "sleep"):
        for x in (lx, rx_):
            out.append(path("M%s %s Q%s %s %s %s" % (f(x - 11), f(ey), f(x), f(ey + 9), f(x + 11), f(ey)),
                            stroke=INK, sw=5, cap="round"))
    elif expr == "pain":
        for x, s in ((lx, 1), (rx_, -1)):
            out.append(pline([(x - 10 * s, ey - 8), (x + 8 * s, ey), (x - 10 * s, ey + 8)], INK, 5))
    elif expr == "shock":
        for x in (lx, rx_):
            out.append(circle(x, ey, 13, WHITE, stroke=INK, sw=4) + circle(x + turn * 3, ey, 4.5, INK))
    elif expr in ("cold", "smug"):
        for x in (lx, rx_):
            out.append(ellipse(x, ey + 2, 8, 8, INK))
            out.append(line(x - 12, ey - 4, x + 12, ey - 4, INK, 5))
    else:
        for x in (lx, rx_):
            out.append(eye_dot(x))
    # brows
    by = ey - 26
    if expr in ("worried", "sad", "pain", "shock"):
        bl = [(lx - 13, by + 2), (lx + 11, by - 6)]
        br = [(rx_ + 13, by + 2), (rx_ - 11, by - 6)]
    elif expr in ("angry", "determined"):
        bl = [(lx - 13, by - 6), (lx + 12, by + 4)]
        br = [(rx_ + 13, by - 6), (rx_ - 12, by + 4)]
    elif expr in ("cold", "smug"):
        bl = [(lx - 13, by - 2), (lx + 12, by - 2)]
        br = [(rx_ + 13, by - 5), (rx_ - 12, by - 1)]
    else:
        bl = [(lx - 12, by - 2), (lx + 11, by - 4)]
        br = [(rx_ + 12, by - 2), (rx_ - 11, by - 4)]
    if not child:
        out.append(pline(bl, INK, 5) + pline(br, INK, 5))
    # nose
    out.append(path("M%s %s q%s 6 0 10" % (f(ox + turn * 6), f(ey + 16), f(4 + turn * 3)), stroke=SKIN_SH, sw=4,
                    cap="round"))
    # mouth
    mx, my = ox + turn * 4, ey + 44
    if expr in ("smile",):
        out.append(path("M%s %s Q%s %s %s %s" % (f(mx - 16), f(my - 4), f(mx), f(my + 10), f(mx + 16), f(my - 4)),
                        stroke=INK, sw=5, cap="round"))
    elif expr in ("laugh", "grin", "cheer"):
        out.append(path("M%s %s Q%s %s %s %sZ" % (f(mx - 20), f(my - 6), f(mx), f(my + 22), f(mx + 20), f(my - 6)),
                        "#8a2f3a", stroke=INK, sw=4, join="round"))
    elif expr == "shock":
        out.append(ellipse(mx, my + 2, 10, 14, "#8a2f3a", stroke=INK, sw=4))
    elif expr in ("worried", "sad"):
        out.append(path("M%s %s Q%s %s %s %s" % (f(mx - 13), f(my + 4), f(mx), f(my - 5), f(mx + 13), f(my + 4)),
                        stroke=INK, sw=5, cap="round"))
    elif expr == "pain":
        out.append(pline([(mx - 16, my), (mx - 8, my - 5), (mx, my), (mx + 8, my - 5), (mx + 16, my)], INK, 5))
    elif expr in ("angry",):
        out.append(path("M%s %s Q%s %s %s %s" % (f(mx - 15), f(my + 4), f(mx), f(my - 4), f(mx + 15), f(my + 4)),
                        stroke=INK, sw=6, cap="round"))
    elif expr in ("smug", "cold"):
        out.append(path("M%s %s Q%s %s %s %s" % (f(mx - 12), f(my + 1), f(mx + 4), f(my + 3), f(mx + 15), f(my - 6)),
                        stroke=INK, sw=5, cap="round"))
    elif expr == "determined":
        out.append(line(mx - 13, my, mx + 13, my - 2, INK, 6))
    elif expr in ("closed", "dead", "sleep"):
        out.append(line(mx - 9, my, mx + 9, my, INK, 5))
    else:
        out.append(path("M%s %s Q%s %s %s %s" % (f(mx - 12), f(my), f(mx), f(my + 6), f(mx + 12), f(my)),
                        stroke=INK, sw=5, cap="round"))
    if expr == "sad":
        out.append(path("M%s %s q-6 14 0 20 q6 -6 0 -20Z" % (f(rx_ + 4), f(ey + 12)), "#8fd0f0"))
    if old:
        out.append(pline([(lx - 20, ey + 16), (lx - 8, ey + 20)], SKIN_SH, 4))
        out.append(pline([(rx_ + 20, ey + 16), (rx_ + 8, ey + 20)], SKIN_SH, 4))
        out.append(path("M%s %s q-18 -2 -30 10 M%s %s q18 -2 30 10" % (f(mx - 6), f(my - 12), f(mx + 6), f(my - 12)),
                        stroke="#d2d0d6", sw=9, cap="round"))
    if glasses:
        for x in (lx, rx_):
            out.append(circle(x, ey, 21, "#d6ecf4", fo=0.3, stroke=INK, sw=5))
        out.append(line(lx + 21, ey - 2, rx_ - 21, ey - 2, INK, 5))
        out.append(line(lx - 21, ey - 4, -HEAD_RX + 4, ey - 10, INK, 4))
        out.append(line(rx_ + 21, ey - 4, HEAD_RX - 4, ey - 10, INK, 4))
    if shades:
        for x in (lx, rx_):
            out.append(rect(x - 22, ey - 12, 44, 26, "#141318", rx=8))
        out.append(line(lx + 20, ey - 6, rx_ - 20, ey - 6, "#141318", 6))
    return "".join(out)


def _hair_back(style, col, turn=0.0):
    if style in ("messy",):
        return ellipse(0, HEAD_Y - 12, 92, 90, col)
    if style in ("spiky", "spiky_old"):
        pts = star(0, HEAD_Y - 18, 122, 84, 9, rot=0, jitter=[1, 0.92, 1.05, 0.95, 1.08])
        pts = [(x, y) for (x, y) in pts if y < HEAD_Y + 20] or pts
        return poly(star(0, HEAD_Y - 16, 118, 86, 9, rot=-8, jitter=[1, .9, 1.06, .94, 1.1, .96]), col,
                    stroke=INK, sw=5, join="round")
    if style == "long":
        return path("M-92 %s Q-100 %s -70 %s L70 %s Q100 %s 92 %s Q90 %s 0 %s Q-90 %s -92 %sZ" % (
            f(HEAD_Y - 10), f(HEAD_Y + 120), f(HEAD_Y + 140), f(HEAD_Y + 140), f(HEAD_Y + 120), f(HEAD_Y - 10),
            f(HEAD_Y - 100), f(HEAD_Y - 104), f(HEAD_Y - 100), f(HEAD_Y - 10)), col, stroke=INK, sw=5)
    if style == "bob":
        return path("M-94 %s Q-98 %s -66 %s L66 %s Q98 %s 94 %s Q92 %s 0 %s Q-92 %s -94 %sZ" % (
            f(HEAD_Y), f(HEAD_Y + 70), f(HEAD_Y + 72), f(HEAD_Y + 72), f(HEAD_Y + 70), f(HEAD_Y),
            f(HEAD_Y - 100), f(HEAD_Y - 102), f(HEAD_Y - 100), f(HEAD_Y)), col, stroke=INK, sw=5)
    if style == "pigtails":
        return (ellipse(-100, HEAD_Y + 10, 30, 44, col, stroke=INK, sw=5) +
                ellipse(100, HEAD_Y + 10, 30, 44, col, stroke=INK, sw=5) +
                ellipse(0, HEAD_Y - 10, 88, 88, col))
    return ""


def _hair_front(style, col, turn=0.0, back=False):
    t = turn * 14
    if back:
        if style in ("spiky", "spiky_old"):
            return poly(star(0, HEAD_Y - 10, 112, 80, 9, rot=10, jitter=[1, .92, 1.05, .95, 1.1]), col,
                        stroke=INK, sw=5, join="round") + ellipse(0, HEAD_Y + 6, 80, 80, col)
        if style == "messy":
            pts = []
            for i in range(22):
                a = math.pi * 2 * i / 22
                r = (100 if i % 2 == 0 else 82) + (8 if i % 4 == 0 else 0)
                pts.append((math.sin(a) * r, HEAD_Y - 6 - math.cos(a) * r * (0.95 if math.cos(a) > 0 else 0.8)))
            return poly(pts, col, stroke=INK, sw=5, join="round")
        return ellipse(0, HEAD_Y - 4, 84, 86, col, stroke=INK, sw=5)
    if style == "messy":
        pts = [(-84, HEAD_Y + 14), (-100, HEAD_Y - 20), (-112, HEAD_Y - 34), (-94, HEAD_Y - 52), (-104, HEAD_Y - 80),
               (-74, HEAD_Y - 88), (-70, HEAD_Y - 116), (-36, HEAD_Y - 108), (-18, HEAD_Y - 134), (8, HEAD_Y - 112),
               (36, HEAD_Y - 130), (48, HEAD_Y - 104), (84, HEAD_Y - 106), (80, HEAD_Y - 78), (108, HEAD_Y - 66),
               (94, HEAD_Y - 40), (110, HEAD_Y - 18), (86, HEAD_Y + 12), (74, HEAD_Y - 30), (48 + t, HEAD_Y - 26),
               (56 + t, HEAD_Y - 52), (22 + t, HEAD_Y - 30), (24 + t, HEAD_Y - 58), (-10 + t, HEAD_Y - 26),
               (-16 + t, HEAD_Y - 54), (-44 + t, HEAD_Y - 24), (-50, HEAD_Y - 46), (-70, HEAD_Y - 16)]
        return poly(pts, col, stroke=INK, sw=5, join="round")
    if style in ("spiky", "spiky_old"):
        pts = [(-84, HEAD_Y + 4), (-92, HEAD_Y - 44), (-60, HEAD_Y - 96), (0, HEAD_Y - 106), (60, HEAD_Y - 96),
               (92, HEAD_Y - 44), (84, HEAD_Y + 4), (70, HEAD_Y - 20), (56 + t, HEAD_Y - 56), (36 + t, HEAD_Y - 18),
               (18 + t, HEAD_Y - 60), (-4 + t, HEAD_Y - 16), (-20 + t, HEAD_Y - 62), (-44 + t, HEAD_Y - 22),
               (-58 + t, HEAD_Y - 58), (-72, HEAD_Y - 14)]
        return poly(pts, col, stroke=INK, sw=5, join="round")
    if style == "slick":
        return path("M-84 %s Q-88 %s -30 %s Q40 %s 86 %s Q88 %s 80 %s Q50 %s -10 %s Q-60 %s -84 %sZ" % (
            f(HEAD_Y), f(HEAD_Y - 96), f(HEAD_Y - 104), f(HEAD_Y - 110), f(HEAD_Y - 60), f(HEAD_Y - 20),
            f(HEAD_Y - 12), f(HEAD_Y - 66), f(HEAD_Y - 60), f(HEAD_Y - 40), f(HEAD_Y)), col, stroke=INK, sw=5)
    if style == "short":
        return path("M-84 %s Q-90 %s 0 %s Q90 %s 84 %s Q70 %s 20 %s Q-40 %s -70 %s Z" % (
            f(HEAD_Y - 4), f(HEAD_Y - 110), f(HEAD_Y - 104), f(HEAD_Y - 110), f(HEAD_Y - 4), f(HEAD_Y - 56),
            f(HEAD_Y - 58), f(HEAD_Y - 50), f(HEAD_Y - 20)), col, stroke=INK, sw=5)
    if style in ("bob", "long", "pigtails"):
        return path("M-88 %s Q-90 %s 0 %s Q90 %s 88 %s Q66 %s 30 %s Q0 %s -30 %s Q-60 %s -88 %sZ" % (
            f(HEAD_Y + 10), f(HEAD_Y - 106), f(HEAD_Y - 104), f(HEAD_Y - 106), f(HEAD_Y + 10), f(HEAD_Y - 40),
            f(HEAD_Y - 56), f(HEAD_Y - 40), f(HEAD_Y - 56), f(HEAD_Y - 44), f(HEAD_Y + 10)), col, stroke=INK, sw=5)
    return ""


def backpack(scale=1.0, col="#8a6a3a", sh="#6d5230"):
    """The Backpack Hero's huge pack, drawn behind a figure (figure units)."""
    s = scale
    return "".join([
        rect(-150 * s, -760 * s, 300 * s, 600 * s, col, rx=60 * s, stroke=INK, sw=6),
        rect(-150 * s, -760 * s, 300 * s, 110 * s, sh, rx=60 * s, stroke=INK, sw=6),
        ellipse(0, -800 * s, 70 * s, 38 * s, "#c7413a", stroke=INK, sw=6),
        rect(-168 * s, -520 * s, 50 * s, 220 * s, sh, rx=20 * s, stroke=INK, sw=5),
        rect(118 * s, -520 * s, 50 * s, 220 * s, sh, rx=20 * s, stroke=INK, sw=5),
        line(-168 * s, -470 * s, -118 * s, -470 * s, INK, 4),
        line(118 * s, -470 * s, 168 * s, -470 * s, INK, 4),
    ])


def person(who="vesk", pose="stand", expr="neutral", turn=0.0, back=False, pack=False, hold=None,
           hold_l=None, mic=False, knife=False, pistol=False, bomb=False, device=False, overrides=None,
           bust=False):
    """One member of the cast, feet at the origin. hold / hold_l put a prop (a fragment drawn in
    hand units, the hand at the origin) in the +x / -x hand. bust=True draws only head and upper
    body (y from -640 to -218), for screens and portraits."""
    c = dict(CAST[who])
    if overrides:
        c.update(overrides)
    P = dict(POSES[pose]) if isinstance(pose, str) else dict(pose)
    sit = P.get("sit", False)
    child = c.get("child", False)
    out = []
    hip_y = -225
    sh_y = -405
    if pack and not back:
        out.append(backpack())
    hs = c.get("hairstyle")
    hc = c.get("hair")
    if hs and hc and not back:
        out.append(_hair_back(hs, hc, turn))
    # legs
    if bust:
        pass
    elif not sit:
        for side, key in ((1, "rl"), (-1, "ll")):
            a1, a2 = P[key]
            p = _limb((side * 26, hip_y), a1, 115, a2, 108)
            if c.get("legs"):
                out.append(_stroke_limb(p, c["legs"], 46))
            else:
                out.append(_stroke_limb(p, SKIN, 30))
            fx = p[2][0] + side * 6
            out.append(ellipse(fx, p[2][1] + 4, 30, 15, c["shoes"], stroke=INK, sw=5))
    else:
        for side in (1, -1):
            out.append(rect(side * 26 - 26, hip_y - 10, 52, 70, c.get("legs") or SKIN, rx=20, stroke=INK, sw=5))
    # torso
    body_col = c.get("jacket") or c.get("dress") or c["top"]
    if c.get("dress"):
        out.append(path("M-56 -410 Q-62 -412 -66 -396 L-96 -150 Q0 -130 96 -150 L66 -396 Q62 -412 56 -410Z",
                        c["dress"], stroke=INK, sw=5, join="round"))
    elif c.get("coat") and back:
        out.append(path("M-64 -396 Q-64 -414 -46 -414 L46 -414 Q64 -414 64 -396 L80 -150 L-80 -150Z",
                        c["coat"], stroke=INK, sw=5, join="round"))
        out.append(line(0, -260, 0, -152, c["coat_sh"], 5))
    elif c.get("coat"):
        out.append(path("M-64 -396 Q-64 -414 -46 -414 L46 -414 Q64 -414 64 -396 L80 -150 L-80 -150Z",
                        c["coat"], stroke=INK, sw=5, join="round"))
        out.append(poly([(-26, -412), (26, -412), (10, -220), (-10, -220)], c["top"]))
        out.append(pline([(-26, -412), (-4, -300), (-6, -152)], c["coat_sh"], 5))
        out.append(pline([(26, -412), (4, -300), (6, -152)], c["coat_sh"], 5))
        out.append(rect(30, -300, 30, 36, c["coat_sh"], rx=4))
        out.append(line(36, -300, 36, -318, "#3a7fc0", 4))
    else:
        w0 = 64 if not c.get("bulky") else 84
        out.append(path("M-%d -396 Q-%d -414 -46 -414 L46 -414 Q%d -414 %d -396 L56 -218 L-56 -218Z" % (
            w0, w0, w0, w0), body_col, stroke=INK, sw=5, join="round"))
        if c.get("jacket") and not back:
            out.append(poly([(-24, -414), (24, -414), (0, -340)], c["top"]))
            if c.get("tie"):
                out.append(poly([(0, -404), (-9, -392), (0, -320), (9, -392)], c["tie"]))
            out.append(poly([(-30, -414), (-2, -340), (-22, -350), (-42, -400)], c["jacket_sh"], stroke=INK, sw=3))
            out.append(poly([(30, -414), (2, -340), (22, -350), (42, -400)], c["jacket_sh"], stroke=INK, sw=3))
            out.append(line(0, -340, 0, -222, c["jacket_sh"], 4))
            if c.get("bowtie"):
                out.append(poly([(0, -404), (-20, -414), (-20, -394)], c["bowtie"]) +
                           poly([(0, -404), (20, -414), (20, -394)], c["bowtie"]))
        if c.get("stripes"):
            for yy in (-370, -330, -290, -250):
                out.append(rect(-56, yy, 112, 14, c["stripes"]))
        if who == "police":
            out.append(poly([(30, -380), (48, -384), (44, -360), (36, -356)], "#e2b04a"))
    if c.get("legs") and not c.get("dress") and not c.get("coat") and not bust:
        out.append(rect(-56, -236, 112, 26, c["legs"], rx=6, stroke=INK, sw=5))
    # arms
    sleeve = c.get("coat") or c.get("jacket") or (SKIN if c.get("dress") else c["top"])
    hands = {}
    for side, key in ((1, "ra"), (-1, "la")):
        if bust:
            break
        a1, a2 = P[key]
        p = _limb((side * 54, sh_y + 8), a1, 92, a2, 86)
        out.append(_stroke_limb(p, sleeve, 36 if not c.get("bulky") else 46))
        hands[side] = p[2]
    if pack and back:
        out.append(g(backpack(), 0, 52, sx=0.95, sy=0.7))
    # neck & head
    out.append(rect(-18, -446, 36, 40, SKIN_SH))
    head_col = SKIN
    if not back and hs not in ("balaclava", "helmet"):
        out.append(ellipse(-HEAD_RX + 2, HEAD_Y + 8, 14, 20, SKIN, stroke=INK, sw=4))
        out.append(ellipse(HEAD_RX - 2, HEAD_Y + 8, 14, 20, SKIN, stroke=INK, sw=4))
    out.append(ellipse(0, HEAD_Y, HEAD_RX, HEAD_RY, head_col, stroke=INK, sw=5))
    if hs == "balaclava":
        out.append(ellipse(0, HEAD_Y - 2, HEAD_RX + 8, HEAD_RY + 8, c["hood"], stroke=INK, sw=5))
        out.append(ellipse(0, HEAD_Y - 94, 34, 18, c["hood"], stroke=INK, sw=4))
        if not back:
            out.append(rect(-60 + turn * 18, HEAD_Y - 18, 120, 40, SKIN, rx=18))
            out.append(ellipse(turn * 20, HEAD_Y + 50, 18, 10, SKIN))
    if hs == "helmet":
        out.append(ellipse(0, HEAD_Y - 6, HEAD_RX + 16, HEAD_RY + 14, c["helmet"], stroke=INK, sw=5))
        if not back:
            out.append(rect(-64, HEAD_Y - 36, 128, 80, "#2f4650", rx=26, stroke=INK, sw=4))
            out.append(rect(-48, HEAD_Y - 26, 40, 16, "#7fa8b8", rx=8, fo=0.8))
    if not back and hs not in ("helmet",):
        if hs == "balaclava":
            out.append(face(expr if expr != "smile" else "smug", turn, cy=HEAD_Y - 6)[0:0])
            ox = turn * 20
            ey = HEAD_Y
            if expr in ("angry", "determined", "smug", "cold", "grin", "laugh", "neutral"):
                out.append(pline([(ox - 44, ey - 16), (ox - 16, ey - 8)], INK, 6) +
                           pline([(ox + 44, ey - 16), (ox + 16, ey - 8)], INK, 6))
            for x in (ox - 30, ox + 30):
                if expr == "shock":
                    out.append(circle(x, ey + 2, 11, WHITE, stroke=INK, sw=4) + circle(x, ey + 2, 4, INK))
                else:
                    out.append(ellipse(x, ey + 2, 8, 10, INK) + circle(x + 3, ey - 2, 2.4, WHITE))
        else:
            out.append(face(expr, turn, glasses=c.get("glasses", False), shades=c.get("shades", False),
                            old=c.get("old", False), child=child))
    if hs and hc and hs not in ("balaclava", "helmet", "cap"):
        out.append(_hair_front(hs, hc, turn, back=back))
    if hs == "cap":
        out.append(path("M-86 %s Q-84 %s 0 %s Q84 %s 86 %sZ" % (f(HEAD_Y - 30), f(HEAD_Y - 120), f(HEAD_Y - 124),
                                                                 f(HEAD_Y - 120), f(HEAD_Y - 30)), c["cap"],
                        stroke=INK, sw=5))
        out.append(rect(-92, HEAD_Y - 42, 184, 22, "#151a30", rx=10))
        out.append(circle(0, HEAD_Y - 76, 12, "#e2b04a"))
    if pack and not back:
        # straps in front of the shoulders
        out.append(pline([(-40, -414), (-46, -300), (-52, -230)], "#6d5230", 16))
        out.append(pline([(40, -414), (46, -300), (52, -230)], "#6d5230", 16))
    if bomb:
        out.append(rect(-60, -370, 120, 110, "#5a4a3a", rx=10, stroke=INK, sw=5))
        for i, col in enumerate(("#c0392b", "#c0392b", "#c0392b")):
            out.append(rect(-52 + i * 36, -362, 30, 94, col, rx=8, stroke=INK, sw=3))
        out.append(rect(-34, -340, 68, 30, "#141318", rx=4) + rect(-28, -334, 56, 18, "#e03a2a", rx=2))
        out.append(pline([(-40, -270), (-20, -250), (10, -262), (40, -244)], "#3fbf5f", 5))
    # hands and held props
    for side in (1, -1):
        if bust:
            break
        hx, hy = hands[side]
        prop = hold if side == 1 else hold_l
        if side == 1 and knife:
            prop = KNIFE
        if side == 1 and pistol:
            prop = PISTOL
        if side == 1 and mic:
            prop = MIC
        if side == -1 and device:
            prop = DEVICE
        if prop:
            out.append(g(prop, hx, hy, sx=(1 if side == 1 else -1), sy=1))
        out.append(circle(hx, hy, 18, SKIN, stroke=INK, sw=4))
    return "".join(out)


# --- props held in a hand (hand at the origin) ---
KNIFE = (rect(-8, -14, 16, 30, "#3a2a22", rx=4, stroke=INK, sw=3) +
         poly([(-8, -14), (8, -14), (4, -104), (-8, -88)], "#e6ebf0", stroke=INK, sw=4, join="round") +
         line(-2, -24, 0, -84, "#b9c3cc", 3))
PISTOL = (path("M-10 10 L-14 -30 L70 -30 L70 -6 L14 -6 L10 12Z", "#2d2f36", stroke=INK, sw=4, join="round") +
          rect(40, -36, 6, 8, "#2d2f36"))
MIC = (rect(-7, -10, 14, 60, "#2d2f36", rx=5) + circle(0, -22, 17, "#9aa3ad", stroke=INK, sw=4) +
       line(-10, -28, 10, -28, INK, 2) + line(-12, -20, 12, -20, INK, 2))
DEVICE = (rect(-34, -64, 68, 96, "#2c3e50", rx=14, stroke=INK, sw=5) + circle(0, -30, 20, "#35d0c0", stroke=INK, sw=3) +
          circle(0, -30, 9, WHITE) + rect(-20, 6, 40, 14, "#e2b04a", rx=6))


def crowd_head(x, y, s, col, hair=None, rng=None):
    """A simple audience member seen from behind: head and shoulders."""
    hair = hair or "#2a2226"
    return "".join([
        path("M%s %s Q%s %s %s %s L%s %s Z" % (f(x - 70 * s), f(y + 120 * s), f(x - 66 * s), f(y + 40 * s),
                                                f(x), f(y + 36 * s), f(x + 70 * s), f(y + 120 * s)), col),
        path("M%s %s Q%s %s %s %s Q%s %s %s %sZ" % (f(x - 66 * s), f(y + 120 * s), f(x - 66 * s), f(y + 40 * s),
                                                    f(x), f(y + 36 * s), f(x + 66 * s), f(y + 40 * s),
                                                    f(x + 66 * s), f(y + 120 * s)), col),
        circle(x, y, 38 * s, hair),
    ])


# ---------------------------------------------------------------- placing figures
def fig(who, x, y, h=520, flip=False, **kw):
    """A cast member with the feet at (x, y), h pixels tall (head top to feet)."""
    s = h / 640.0
    return g(person(who, **kw), x, y, sx=-s if flip else s, sy=s)


def lying(who, x, y, h=520, flip=False, **kw):
    """A cast member lying on the ground centred on x, head towards +x (towards -x when
    flipped), the body resting on y."""
    s = h / 640.0
    kw.setdefault("pose", "limp")
    kw.setdefault("expr", "closed")
    inner = g(person(who, **kw), -320, 0, rot=90)
    return g(inner, x, y - 70 * s, sx=-s if flip else s, sy=s)


# ---------------------------------------------------------------- palette per mood
MOOD = {
    "night": dict(sky0="#101a36", sky1="#2c3f72", ground="#1b2238", accent="#ffd45e", dark="#0b1020"),
    "dusk": dict(sky0="#2d2650", sky1="#e0875a", ground="#3a2e3e", accent="#ffc45e", dark="#1a1424"),
    "day": dict(sky0="#8fc6e0", sky1="#f3e2bf", ground="#9a9483", accent="#f0a040", dark="#3a3340"),
    "mall": dict(wall="#f0dcc0", floor="#d9c2a0", accent="#3fa7a0", dark="#5a4638"),
    "studio": dict(bg0="#1a0f2e", bg1="#3b1a5a", accent="#e0409a", accent2="#40d0e0", dark="#0c0716"),
    "lab": dict(wall="#d9e6d6", wall2="#bcd3bd", floor="#6f8878", accent="#3fbf7f", dark="#24382e"),
    "hotel": dict(wall="#6a2a40", wall2="#54203a", floor="#3a1a2a", accent="#e0b050", dark="#220c18"),
    "street": dict(sky0="#9fd0e6", sky1="#fbe8c6", ground="#8c8a86", accent="#f0a040", dark="#3a3340"),
    "bomb": dict(bg0="#2a0a0e", bg1="#6a1a1a", accent="#ff4a2a", dark="#140406"),
    "home": dict(wall="#efd9b8", wall2="#e2c69e", floor="#b08a62", accent="#d7443a", dark="#4a3628"),
}


def calm_bottom(d, col, y0=1300, y1=1460):
    """Let the lower part of a page settle into one colour under the text box."""
    fill = d.lin(0, y0, 0, y1, [(0, col, 0), (1, col, 1)])
    return rect(0, y0, 1080, 1920 - y0, fill)


def sky(d, top, bottom, y1=1100):
    return rect(0, 0, 1080, 1920, d.lin(0, 0, 0, y1, [(0, top), (1, bottom)]))


def stars(rng, n=40, y1=700, col="#fff4d6"):
    out = []
    for _ in range(n):
        x, y, r = rng.uniform(0, 1080), rng.uniform(0, y1), rng.choice([1.5, 2, 2.5, 3.5])
        out.append(circle(x, y, r, col, fo=rng.choice([0.5, 0.7, 0.9])))
    return "".join(out)


def moon(x, y, r=60, col="#fff1c8"):
    return circle(x, y, r * 1.5, col, fo=0.12) + circle(x, y, r, col) + circle(x - r * 0.3, y - r * 0.2, r * 0.18,
                                                                                 "#efdcae")


def skyline(rng, y, col, win=None, h0=120, h1=360, x0=-20, x1=1100, lit=0.35):
    """Buildings standing on y, with windows lit in the accent colour."""
    out = []
    x = x0
    while x < x1:
        w = rng.choice([70, 90, 110, 130, 150])
        h = rng.uniform(h0, h1)
        out.append(rect(x, y - h, w + 2, h + 2, col))
        if rng.random() < 0.25:
            out.append(rect(x + w * 0.4, y - h - 40, 8, 40, col))
        if win:
            for wy in range(int(y - h + 24), int(y - 24), 34):
                for wx in range(int(x + 14), int(x + w - 20), 28):
                    if rng.random() < lit:
                        out.append(rect(wx, wy, 12, 16, win))
        x += w + rng.choice([0, 6, 12])
    return "".join(out)


def hills(y, col, amp=40, seed=0):
    rng = random.Random(seed)
    p = [(-20, 1920), (-20, y)]
    for x in range(0, 1141, 120):
        p.append((x, y - rng.uniform(0, amp)))
    p.append((1100, 1920))
    return path(smooth(p), col)


def road(d, hy=760, col="#2c2f3e", edge="#e8e0c8", dash="#ffd45e", vx=540, w_bottom=1500, night=True):
    """A straight road running into the horizon at hy, seen from behind the wheel."""
    out = [poly([(vx - 8, hy), (vx + 8, hy), (vx + w_bottom / 2, 1920), (vx - w_bottom / 2, 1920)], col)]
    for s in (-1, 1):
        out.append(poly([(vx + s * 8, hy), (vx + s * 12, hy), (vx + s * (w_bottom / 2 + 40), 1920),
                         (vx + s * (w_bottom / 2 - 10), 1920)], edge, fo=0.8))
    # centre dashes, growing towards us
    t = 0.04
    while t < 1:
        t2 = t + 0.05 + t * 0.12
        y0, y1_ = hy + (1920 - hy) * t, hy + (1920 - hy) * min(t2, 1)
        w0, w1 = 2 + 16 * t, 2 + 16 * min(t2, 1)
        out.append(poly([(vx - w0, y0), (vx + w0, y0), (vx + w1, y1_), (vx - w1, y1_)], dash))
        t = t2 + 0.06 + t * 0.14
    return "".join(out)


def streetlamp(x, y, h, s=1.0, flip=False, glow="#ffd45e", col="#1a2036"):
    k = -1 if flip else 1
    out = [line(x, y, x, y - h, col, 10 * s), pline([(x, y - h), (x + k * 50 * s, y - h - 10 * s)], col, 8 * s),
           ellipse(x + k * 56 * s, y - h - 4 * s, 22 * s, 9 * s, glow),
           poly([(x + k * 40 * s, y - h), (x + k * 72 * s, y - h), (x + k * 150 * s, y), (x - k * 40 * s, y)], glow,
                fo=0.08)]
    return "".join(out)


# ---------------------------------------------------------------- cars
CAR = {"marro": ("#d7443a", "#a8312a"), "ahead": ("#3f6fb5", "#2d5290"), "other": ("#e9b949", "#c09030"),
       "grey": ("#8a8f9a", "#6a6f7a"), "black": ("#2a2a33", "#1a1a22"), "white": ("#ece8e0", "#c8c2b8"),
       "van": ("#6aa58a", "#4f806a")}


def car_side(kind="marro", heads=(), lights=True, crumple=0, wheels_turn=0):
    """A compact car seen from the side, facing +x, 560 wide, wheels on y = 0. heads is a list
    of (who, expr) for the front and back seat windows."""
    body, sh = CAR[kind]
    out = []
    out.append(ellipse(0, 6, 300, 18, "#000000", fo=0.25))
    # windows and cabin
    cabin = "M-170 -150 Q-150 -250 -60 -262 L90 -262 Q150 -258 190 -160 Z"
    out.append(path(cabin, body, stroke=INK, sw=6, join="round"))
    out.append(path("M-150 -158 Q-132 -236 -64 -244 L8 -244 L8 -158Z", "#bfe0ea", stroke=INK, sw=4))
    out.append(path("M26 -158 L26 -244 L88 -244 Q134 -240 166 -164Z", "#bfe0ea", stroke=INK, sw=4))
    for i, hd in enumerate(heads):
        if not hd:
            continue
        who, expr = hd[0], hd[1]
        x = 82 if i == 0 else -62
        out.append(g(person(who, "sit", expr, turn=0.8), x, -40, s=0.3))
    if heads:
        # glass glint over the heads
        out.append(path("M-150 -158 Q-132 -236 -64 -244 L8 -244 L8 -158Z", "#bfe0ea", fo=0.25))
        out.append(path("M26 -158 L26 -244 L88 -244 Q134 -240 166 -164Z", "#bfe0ea", fo=0.25))
    out.append(line(60, -236, 120, -176, WHITE, 6, so=0.5))
    # lower body
    front = 290 - crumple
    out.append(path("M-290 -60 Q-292 -150 -200 -160 L190 -164 Q%d -150 %d -90 L%d -40 Q%d -20 %d -20 L-280 -20 Q-292 -24 -290 -60Z"
                    % (front - 30, front, front, front - 4, front - 20), body, stroke=INK, sw=6, join="round"))
    out.append(line(-270, -96, front - 14, -96, sh, 8))
    out.append(line(10, -150, 10, -40, sh, 4))
    out.append(rect(50, -130, 36, 8, sh, rx=4))
    out.append(rect(-110, -130, 36, 8, sh, rx=4))
    if lights:
        out.append(path("M%d -120 q16 4 18 24 l-22 0Z" % (front - 20), "#fff2b0", stroke=INK, sw=3))
    out.append(rect(-292, -110, 16, 28, "#e0483a", rx=4, stroke=INK, sw=3))
    for wx in (-170, 180):
        out.append(circle(wx, -20, 58, "#24222a", stroke=INK, sw=5))
        out.append(circle(wx, -20, 28, "#b8bcc6"))
        out.append(circle(wx, -20, 10, "#6a6f7a"))
    return "".join(out)


def car_rear(kind="ahead", brake=True):
    """The car ahead seen from behind, 300 wide, wheels on y = 0, centred on x = 0."""
    body, sh = CAR[kind]
    out = [ellipse(0, 4, 170, 14, "#000000", fo=0.3),
           rect(-150, -34, 46, 40, "#1c1b22", rx=10), rect(104, -34, 46, 40, "#1c1b22", rx=10),
           path("M-110 -180 Q-100 -236 -60 -240 L60 -240 Q100 -236 110 -180Z", body, stroke=INK, sw=5),
           path("M-94 -184 Q-86 -222 -56 -226 L56 -226 Q86 -222 94 -184Z", "#243048", stroke=INK, sw=3),
           rect(-156, -184, 312, 156, body, rx=30, stroke=INK, sw=5),
           rect(-44, -92, 88, 28, "#f1ece0", rx=4, stroke=INK, sw=3),
           rect(-150, -150, 300, 12, sh)]
    tl = "#ff3a2a" if brake else "#a02a22"
    out += [rect(-146, -128, 58, 30, tl, rx=8, stroke=INK, sw=3), rect(88, -128, 58, 30, tl, rx=8, stroke=INK, sw=3)]
    if brake:
        out += [ellipse(-117, -113, 80, 40, "#ff3a2a", fo=0.18), ellipse(117, -113, 80, 40, "#ff3a2a", fo=0.18)]
    return "".join(out)


def car_front(kind="other", beams=True):
    """A car coming at us, 300 wide, wheels on y = 0."""
    body, sh = CAR[kind]
    out = [ellipse(0, 4, 170, 14, "#000000", fo=0.3),
           rect(-150, -34, 46, 40, "#1c1b22", rx=10), rect(104, -34, 46, 40, "#1c1b22", rx=10),
           path("M-112 -180 Q-100 -238 -60 -242 L60 -242 Q100 -238 112 -180Z", body, stroke=INK, sw=5),
           path("M-96 -184 Q-86 -224 -56 -228 L56 -228 Q86 -224 96 -184Z", "#9fc4d4", stroke=INK, sw=3),
           rect(-158, -184, 316, 156, body, rx=30, stroke=INK, sw=5),
           rect(-60, -110, 120, 40, sh, rx=10, stroke=INK, sw=3),
           line(-50, -96, 50, -96, INK, 3), line(-50, -84, 50, -84, INK, 3),
           rect(-150, -130, 70, 34, "#fff6c8", rx=12, stroke=INK, sw=3),
           rect(80, -130, 70, 34, "#fff6c8", rx=12, stroke=INK, sw=3)]
    if beams:
        out += [ellipse(-115, -113, 120, 60, "#fff6c8", fo=0.25), ellipse(115, -113, 120, 60, "#fff6c8", fo=0.25)]
    return "".join(out)


def windshield_view(d, driver_expr="neutral", vesk_expr="smile", vesk_pose="sit_talk", marro_pose="drive",
                    marro_who="marro", glass="#9fc8dc", body="#d7443a", y=0, turn_v=0.5, turn_m=-0.3):
    """The heroes seen through the windscreen of Marro's car, from the bonnet. Marro drives on
    the image's right (the driver's left), Vesk sits on the image's left. Spans the full width;
    the glass runs from y+300 to y+1240, the bonnet fills the rest."""
    out = []
    top, bot = 300 + y, 1240 + y
    out.append(rect(0, top, 1080, bot - top, "#3a3440"))
    out.append(rect(150, top + 140, 320, 700, "#4a3a44", rx=70))
    out.append(rect(610, top + 140, 320, 700, "#4a3a44", rx=70))
    out.append(fig("vesk", 320, 1800 + y, 1300, pose=vesk_pose, expr=vesk_expr, turn=turn_v))
    out.append(fig(marro_who, 770, 1800 + y, 1300, pose=marro_pose, expr=driver_expr, turn=turn_m))
    out.append(circle(770, 1330 + y, 190, stroke="#2a2630", sw=30))
    out.append(line(590, 1330 + y, 950, 1330 + y, "#2a2630", 20))
    out.append(circle(770, 1330 + y, 40, "#2a2630"))
    out.append(path("M100 %d L980 %d L1050 %d L30 %dZ" % (top, top, bot, bot), glass, fo=0.12))
    out.append(poly([(240, top + 10), (320, top + 10), (170, bot - 10), (90, bot - 10)], WHITE, fo=0.1))
    out.append(poly([(830, top + 10), (870, top + 10), (730, bot - 10), (690, bot - 10)], WHITE, fo=0.08))
    sh = "#a8312a"
    out.append(path("M-20 %d L-20 %d L100 %d L980 %d L1100 %d L1100 %d Z" % (top - 200, top + 60, top, top, top + 60,
                                                                          top - 200), body, stroke=INK, sw=6))
    out.append(poly([(-20, top + 60), (100, top), (30, bot), (-20, bot + 20)], body, stroke=INK, sw=6))
    out.append(poly([(1100, top + 60), (980, top), (1050, bot), (1100, bot + 20)], body, stroke=INK, sw=6))
    out.append(path("M-20 %d L1100 %d L1100 1940 L-20 1940Z" % (bot, bot), body, stroke=INK, sw=6))
    out.append(rect(-20, bot, 1120, 40, sh))
    out.append(path("M140 %d Q540 %d 940 %d" % (bot + 150, bot + 110, bot + 150), stroke=sh, sw=10))
    out.append(rect(60, bot + 70, 130, 50, "#fff6c8", rx=16, stroke=INK, sw=4) +
               rect(890, bot + 70, 130, 50, "#fff6c8", rx=16, stroke=INK, sw=4))
    return "".join(out)


def car_top(kind="marro", brake=False):
    """A car seen from above, nose towards -y, 200 wide and 420 long, centred."""
    body, sh = CAR[kind]
    out = [rect(-100, -210, 200, 420, body, rx=60, stroke=INK, sw=6),
           path("M-80 -90 Q0 -120 80 -90 L70 -30 L-70 -30Z", "#243048", stroke=INK, sw=4),
           path("M-74 90 Q0 110 74 90 L66 50 L-66 50Z", "#243048", stroke=INK, sw=4),
           rect(-70, -30, 140, 80, sh, rx=12),
           rect(-90, -204, 40, 16, "#fff2b0", rx=6), rect(50, -204, 40, 16, "#fff2b0", rx=6),
           rect(-90, 190, 40, 14, "#ff3a2a" if brake else "#a02a22", rx=6),
           rect(50, 190, 40, 14, "#ff3a2a" if brake else "#a02a22", rx=6),
           rect(-112, -150, 14, 60, INK, rx=5), rect(98, -150, 14, 60, INK, rx=5),
           rect(-112, 100, 14, 60, INK, rx=5), rect(98, 100, 14, 60, INK, rx=5)]
    return "".join(out)


# ---------------------------------------------------------------- effects
def burst(cx, cy, r, seed=0, cols=("#fff3b0", "#ffc43a", "#ff7a2a", "#e0342a"), n=11):
    """A flat explosion: nested jagged stars."""
    rng = random.Random(seed)
    out = []
    for i, c in enumerate(reversed(cols)):
        k = 1 - i * 0.2
        jit = [rng.uniform(0.75, 1.2) for _ in range(n)]
        out.append(poly(star(cx, cy, r * k, r * k * 0.55, n, rot=rng.uniform(0, 30), jitter=jit), c, join="round"))
    return "".join(out)


def smoke(cx, cy, r, seed=0, col="#5a5060", n=7):
    rng = random.Random(seed)
    out = []
    for _ in range(n):
        a = rng.uniform(0, 2 * math.pi)
        dd = rng.uniform(0.2, 0.8) * r
        out.append(circle(cx + math.cos(a) * dd, cy + math.sin(a) * dd * 0.6, r * rng.uniform(0.3, 0.55), col,
                          fo=0.85))
    return "".join(out)


def speedlines(cx, cy, r0, r1, n=28, col=WHITE, op=0.5, seed=0, w=6):
    rng = random.Random(seed)
    out = []
    for i in range(n):
        a = 2 * math.pi * i / n + rng.uniform(-0.05, 0.05)
        a0 = r0 * rng.uniform(0.9, 1.2)
        out.append(line(cx + math.cos(a) * a0, cy + math.sin(a) * a0, cx + math.cos(a) * r1, cy + math.sin(a) * r1,
                        col, w * rng.uniform(0.6, 1.4), so=op))
    return "".join(out)


def shards(cx, cy, r, seed=0, col="#cfe6f0", n=14):
    rng = random.Random(seed)
    out = []
    for _ in range(n):
        a = rng.uniform(0, 2 * math.pi)
        dd = rng.uniform(0.3, 1.0) * r
        x, y = cx + math.cos(a) * dd, cy + math.sin(a) * dd
        s = rng.uniform(10, 30)
        out.append(poly([(x, y - s), (x + s * 0.6, y + s * 0.4), (x - s * 0.5, y + s * 0.6)], col, stroke=INK, sw=2,
                        fo=0.9))
    return "".join(out)


def rings(d, cx, cy, r=520, cols=("#40d0e0", "#b478f0", "#fff4d6", "#e0409a"), n=9, seed=3):
    """The time jump: a swirl of broken rings and sparks around a bright core."""
    rng = random.Random(seed)
    out = [circle(cx, cy, r * 1.15, d.rad(cx, cy, r * 1.15, [(0, "#fff4d6", 0.9), (0.25, cols[0], 0.6),
                                                           (0.7, cols[1], 0.25), (1, cols[1], 0)]))]
    for i in range(n):
        rr = r * (0.18 + 0.9 * i / n)
        a0 = rng.uniform(0, 360)
        span = rng.uniform(160, 300)
        out.append(path(arc(cx, cy, rr, a0, a0 + span), stroke=cols[i % len(cols)], sw=rng.uniform(10, 26),
                        cap="round", so=0.9))
        if rng.random() < 0.7:
            a1 = a0 + span + rng.uniform(20, 50)
            out.append(path(arc(cx, cy, rr, a1, a1 + rng.uniform(15, 40)), stroke=cols[(i + 2) % len(cols)], sw=8,
                            cap="round"))
    for _ in range(24):
        a = rng.uniform(0, 2 * math.pi)
        dd = rng.uniform(0.2, 1.1) * r
        out.append(poly(star(cx + math.cos(a) * dd, cy + math.sin(a) * dd, rng.uniform(10, 22), 4, 4), "#fff4d6"))
    out.append(circle(cx, cy, r * 0.12, "#ffffff"))
    return "".join(out)


def death_flash(d, seed=0, who="vesk", y=1080, flip=False, col="#7a0e16", x=540, pose="limp", s=0.9, rot=90,
                centre=(540, 820)):
    """Death: a dark red flash and a fallen silhouette, no gore."""
    cx, cy = centre
    out = [rect(0, 0, 1080, 1920, d.rad(cx, cy, 1200, [(0, "#c0202a"), (0.45, col), (1, "#1a0306")]))]
    out.append(speedlines(cx, cy, 300, 1400, n=36, col="#ff6a5a", op=0.25, seed=seed, w=10))
    out.append(ellipse(x, y + 30, 380 * s / 0.9, 40, "#12030a", fo=0.7))
    sil = silhouette(person(who, pose, "closed"), "#14040a")
    out.append(g(g(sil, -320, 0, rot=rot), x, y - 50, sx=-s if flip else s, sy=s))
    return "".join(out)


def silhouette(frag, col="#14040a"):
    import re
    frag = re.sub(r'fill="#[0-9a-fA-F]{6}"', 'fill="%s"' % col, frag)
    return re.sub(r'stroke="#[0-9a-fA-F]{6}"', 'stroke="%s"' % col, frag)


# ---------------------------------------------------------------- icons (200 x 200, centred)
def icon(name, x=0, y=0, size=200, rot=0):
    fr = ICONS[name]()
    return g(fr, x, y, s=size / 200.0, rot=rot)


def _umbrella():
    return (path("M-90 0 Q-90 -90 0 -92 Q90 -90 90 0 Q75 -16 60 0 Q45 -16 30 0 Q15 -16 0 0 Q-15 -16 -30 0 "
                 "Q-45 -16 -60 0 Q-75 -16 -90 0Z", "#3fa7a0", stroke=INK, sw=6, join="round") +
            path("M-30 0 Q-28 -70 0 -92 Q28 -70 30 0", stroke="#2f827c", sw=5) +
            line(0, -92, 0, -108, INK, 8) +
            path("M0 0 L0 70 Q0 92 -20 92 Q-38 92 -38 74", stroke=INK, sw=10, cap="round"))


def _shield():
    return (path("M0 -90 L78 -62 Q80 30 0 92 Q-80 30 -78 -62Z", "#b0b8c6", stroke=INK, sw=6, join="round") +
            path("M0 -70 L58 -48 Q58 22 0 70 Q-58 22 -58 -48Z", "#d7443a", stroke=INK, sw=4, join="round") +
            poly(star(0, -2, 34, 15, 5), "#ffd45e", stroke=INK, sw=3, join="round"))


def _mirror():
    return (rect(-14, 40, 28, 56, "#8a5a3a", rx=10, stroke=INK, sw=5) +
            ellipse(0, -20, 66, 76, "#c9a04a", stroke=INK, sw=6) +
            ellipse(0, -20, 52, 62, "#cfeaf4", stroke=INK, sw=3) +
            poly([(-30, -50), (-10, -66), (20, -6), (0, 10)], WHITE, fo=0.7))


def _mask():
    return (path("M-70 -30 Q-70 -80 0 -82 Q70 -80 70 -30 L60 30 Q30 60 0 60 Q-30 60 -60 30Z", "#4f5a3a", stroke=INK,
                 sw=6, join="round") +
            circle(-32, -28, 24, "#9fd0e0", stroke=INK, sw=5) + circle(32, -28, 24, "#9fd0e0", stroke=INK, sw=5) +
            circle(0, 62, 30, "#3a4230", stroke=INK, sw=5) + circle(0, 62, 14, "#22261c") +
            line(-70, -30, -96, -40, INK, 8) + line(70, -30, 96, -40, INK, 8))


def _glasses():
    return (path("M-92 -20 L92 -20", stroke=INK, sw=8) +
            path("M-86 -22 L-14 -22 Q-12 30 -50 34 Q-84 30 -86 -22Z", "#1d1a22", stroke=INK, sw=5, join="round") +
            path("M86 -22 L14 -22 Q12 30 50 34 Q84 30 86 -22Z", "#1d1a22", stroke=INK, sw=5, join="round") +
            line(-70, -10, -46, -10, WHITE, 5, so=0.6) + line(30, -10, 54, -10, WHITE, 5, so=0.6))


def _balm():
    return (rect(-36, -40, 72, 120, "#3fae5a", rx=14, stroke=INK, sw=6) +
            rect(-22, -82, 44, 44, "#f2c14a", rx=8, stroke=INK, sw=5) +
            rect(-36, -4, 72, 48, "#f3efe6", stroke=INK, sw=4) +
            poly(star(0, 20, 16, 7, 5), "#d7443a") + line(-24, 60, 24, 60, "#2f8a46", 5))


def _book():
    return (poly([(-80, -70), (0, -56), (80, -70), (80, 70), (0, 84), (-80, 70)], "#f3efe6", stroke=INK, sw=6,
                 join="round") +
            poly([(-70, -80), (0, -66), (0, 74), (-70, 60)], "#3d3a8a", stroke=INK, sw=5, join="round") +
            poly([(70, -80), (0, -66), (0, 74), (70, 60)], "#3d3a8a", stroke=INK, sw=5, join="round") +
            rect(-54, -40, 36, 8, "#e2b04a") + rect(18, -40, 36, 8, "#e2b04a") +
            poly(star(-36, 10, 14, 6, 5), "#e2b04a") + circle(36, 10, 12, stroke="#e2b04a", sw=4))


def _nothing():
    """An open hand, palm out, holding nothing."""
    palm = ("M-46 86 Q-64 40 -62 0 L-92 -40 Q-100 -58 -82 -62 Q-70 -62 -56 -40 L-44 -24 L-48 -92 Q-48 -108 -33 -108 "
            "Q-20 -108 -19 -92 L-16 -40 L-12 -110 Q-10 -126 4 -126 Q18 -126 18 -110 L18 -40 L24 -100 Q26 -114 40 -113 "
            "Q53 -112 52 -96 L48 -30 L60 -74 Q64 -86 76 -84 Q88 -80 86 -66 L74 10 Q66 60 40 86Z")
    return (rect(-52, 78, 98, 26, "#d7443a", rx=6, stroke=INK, sw=6) + path(palm, SKIN, stroke=INK, sw=7, join="round") +
            path("M-30 30 Q0 48 30 30", stroke=SKIN_SH, sw=6, cap="round") +
            path("M-10 -20 Q0 -10 10 -20", stroke=SKIN_SH, sw=5, cap="round"))


def _dance():
    """A dancer in full swing, drawn with the icons' line weight; two notes beside him."""
    out = [_stroke_limb([(-12, 24), (-34, 60), (-20, 92)], "#3e5a7a", 22, ink=True),
           _stroke_limb([(12, 24), (46, 48), (74, 34)], "#3e5a7a", 22, ink=True),
           ellipse(-16, 94, 18, 9, "#2f2a2a", stroke=INK, sw=5), ellipse(80, 32, 10, 16, "#2f2a2a", stroke=INK, sw=5),
           _stroke_limb([(22, -28), (50, -56), (54, -96)], "#d7443a", 18, ink=True),
           _stroke_limb([(-22, -28), (-52, -16), (-80, -34)], "#d7443a", 18, ink=True),
           path("M-28 -36 Q-28 -46 -18 -46 L18 -46 Q28 -46 28 -36 L22 30 L-22 30Z", "#d7443a", stroke=INK, sw=6,
                join="round"),
           poly([(-10, -46), (10, -46), (0, -24)], "#f2e4c8"),
           circle(54, -98, 11, SKIN, stroke=INK, sw=5), circle(-82, -34, 11, SKIN, stroke=INK, sw=5),
           circle(-2, -76, 30, SKIN, stroke=INK, sw=6),
           poly(star(-2, -86, 36, 24, 7, rot=-10, jitter=[1, .9, 1.08, .94]), "#7a3a1c", stroke=INK, sw=5, join="round"),
           ellipse(-2, -70, 26, 20, SKIN), circle(-12, -72, 4, INK), circle(8, -72, 4, INK),
           path("M-10 -60 Q-2 -52 6 -60", stroke=INK, sw=4, cap="round")]
    for x, y in ((70, -70), (-74, 24)):
        out.append(ellipse(x, y + 20, 11, 8, "#e2b04a", stroke=INK, sw=4) + line(x + 10, y + 18, x + 10, y - 14, INK, 5))
    return "".join(out)


def _knife():
    return g(KNIFE, 0, 60, s=1.6, rot=30)


def _acid():
    return (path("M-20 -80 L20 -80 L20 -30 L60 60 Q64 82 40 82 L-40 82 Q-64 82 -60 60 L-20 -30Z", "#e8f4e8",
                 stroke=INK, sw=6, join="round") +
            path("M-44 30 L44 30 L58 62 Q60 74 42 74 L-42 74 Q-60 74 -58 62Z", "#b8e04a") +
            rect(-26, -96, 52, 20, "#5a4a3a", rx=6, stroke=INK, sw=4) +
            circle(-10, 44, 7, "#e8f4e8") + circle(14, 56, 5, "#e8f4e8"))


def _leech():
    return (path("M-80 10 Q-60 -50 0 -30 Q60 -10 80 -40 Q90 20 20 30 Q-40 40 -80 10Z", "#5a3a4a", stroke=INK,
                 sw=6, join="round") + circle(70, -30, 6, "#e8d0d8") +
            path("M-40 -20 Q-30 10 -40 30 M0 -28 Q10 0 0 32", stroke="#3a2230", sw=4))


def _laser():
    return (rect(-80, -30, 120, 50, "#8a8f9a", rx=14, stroke=INK, sw=6) +
            rect(-60, 10, 34, 60, "#5a5f6a", rx=8, stroke=INK, sw=5) +
            rect(40, -18, 30, 26, "#40d0e0", rx=6, stroke=INK, sw=4) +
            line(76, -5, 100, -5, "#ff3a6a", 10))


def _gas():
    return (smoke(0, 0, 80, seed=5, col="#9ac04a", n=8) + circle(-20, -10, 10, "#6a8a2a") +
            circle(26, 14, 8, "#6a8a2a"))


def _heart():
    return path("M0 70 Q-90 10 -80 -40 Q-66 -86 -20 -70 Q-4 -62 0 -44 Q4 -62 20 -70 Q66 -86 80 -40 Q90 10 0 70Z",
                "#e0409a", stroke=INK, sw=6, join="round")


def _coin():
    return (circle(0, 0, 70, "#f2c14a", stroke=INK, sw=6) + circle(0, 0, 50, stroke="#c09030", sw=6) +
            rect(-8, -30, 16, 60, "#c09030", rx=4))


def _atom():
    return (ellipse(0, 0, 86, 30, stroke="#40d0e0", sw=8) + g(ellipse(0, 0, 86, 30, stroke="#40d0e0", sw=8), rot=60) +
            g(ellipse(0, 0, 86, 30, stroke="#40d0e0", sw=8), rot=-60) + circle(0, 0, 16, "#e0409a"))


def _flask():
    return (path("M-18 -80 L18 -80 L18 -24 L66 60 Q70 82 46 82 L-46 82 Q-70 82 -66 60 L-18 -24Z", "#e8f4f0",
                 stroke=INK, sw=6, join="round") +
            path("M-40 24 L40 24 L60 62 Q62 74 44 74 L-44 74 Q-62 74 -60 62Z", "#3fbf7f") +
            circle(-8, 40, 8, "#c8f0d8") + circle(16, 56, 6, "#c8f0d8") + circle(30, -60, 8, "#3fbf7f", fo=0.6))


def _wave():
    return (rect(-90, -70, 180, 140, "#15302a", rx=14, stroke=INK, sw=6) +
            path("M-76 0 Q-61 -50 -46 0 T-16 0 T14 0 T44 0 T74 0", stroke="#3fff9f", sw=6, cap="round"))


def _slits():
    out = [rect(-90, -80, 180, 160, "#f3efe6", rx=8, stroke=INK, sw=6)]
    for i in range(-4, 5):
        out.append(rect(i * 17 - 5, -60, 10, 120, "#3a5a9a", fo=max(0.15, 1 - abs(i) * 0.22)))
    return "".join(out)


def _star():
    return poly(star(0, 0, 90, 40, 5), "#ffd45e", stroke=INK, sw=6, join="round")


def _money():
    return (rect(-80, -44, 160, 88, "#7ac07a", rx=8, stroke=INK, sw=6) + circle(0, 0, 26, "#5aa05a") +
            rect(-70, -34, 140, 68, stroke="#5aa05a", sw=4, rx=4))


def _letter():
    return (rect(-80, -52, 160, 104, "#f3efe6", rx=6, stroke=INK, sw=6) +
            pline([(-80, -52), (0, 10), (80, -52)], INK, 5) + circle(0, 10, 14, "#d7443a"))


def _skull():
    return (circle(0, -14, 64, "#f3efe6", stroke=INK, sw=6) + rect(-36, 30, 72, 40, "#f3efe6", rx=10, stroke=INK, sw=6)
            + circle(-24, -14, 16, INK) + circle(24, -14, 16, INK) + poly([(0, 8), (-8, 22), (8, 22)], INK))


def _timer():
    return (rect(-90, -50, 180, 100, "#141318", rx=10, stroke=INK, sw=6) + digits("0003", -72, -32, 36, "#ff3a2a"))


ICONS = {"umbrella": _umbrella, "shield": _shield, "mirror": _mirror, "mask": _mask, "glasses": _glasses,
         "balm": _balm, "book": _book, "nothing": _nothing, "dance": _dance, "knife": _knife, "acid": _acid,
         "leech": _leech, "laser": _laser, "gas": _gas, "heart": _heart, "coin": _coin, "atom": _atom,
         "flask": _flask, "wave": _wave, "slits": _slits, "star": _star, "money": _money, "letter": _letter,
         "skull": _skull, "timer": _timer}

SEG = {"0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd", "6": "afgedc", "7": "abc",
       "8": "abcdefg", "9": "abcdfg", ":": ""}


def digits(txt, x, y, h, col, off="#3a1a1a"):
    """Seven-segment digits (drawn, not text), top-left at (x, y), h tall."""
    out = []
    w = h * 0.55
    t = h * 0.12
    cx = x
    for ch in txt:
        if ch == ":":
            out.append(rect(cx, y + h * 0.25, t, t, col) + rect(cx, y + h * 0.65, t, t, col))
            cx += t * 3
            continue
        segs = {"a": (cx + t, y, w - 2 * t, t), "g": (cx + t, y + h / 2 - t / 2, w - 2 * t, t),
                "d": (cx + t, y + h - t, w - 2 * t, t), "f": (cx, y + t, t, h / 2 - t), "b": (cx + w - t, y + t, t, h / 2 - t),
                "e": (cx, y + h / 2, t, h / 2 - t), "c": (cx + w - t, y + h / 2, t, h / 2 - t)}
        for k, (sx_, sy_, sw_, sh_) in segs.items():
            out.append(rect(sx_, sy_, sw_, sh_, col if k in SEG[ch] else off, rx=t / 3))
        cx += w + t * 1.6
    return "".join(out)


# ---------------------------------------------------------------- bubbles
def bubble(x, y, w, h, tx, ty, col=WHITE, edge=INK):
    """A speech bubble, top-left (x, y), with its tail pointing at (tx, ty)."""
    cy = y + h / 2
    bx = min(max(tx, x + 60), x + w - 60)
    by = y + h if ty > cy else y
    tail = poly([(bx - 30, by), (bx + 30, by), (tx, ty)], col, stroke=edge, sw=5, join="round")
    return (tail + rect(x, y, w, h, col, rx=min(w, h) / 2.4, stroke=edge, sw=5) +
            poly([(bx - 26, by + (-4 if by == y + h else 4)), (bx + 26, by + (-4 if by == y + h else 4)), (tx, ty)],
                 col))


def thought(x, y, w, h, tx, ty, col=WHITE, edge=INK, seed=0):
    rng = random.Random(seed)
    out = []
    cx, cy = x + w / 2, y + h / 2
    n = 12
    for i in range(n):
        a = 2 * math.pi * i / n
        out.append(circle(cx + math.cos(a) * w * 0.44, cy + math.sin(a) * h * 0.42, min(w, h) * rng.uniform(0.16, 0.22),
                          col, stroke=edge, sw=5))
    out.append(ellipse(cx, cy, w * 0.46, h * 0.44, col))
    for k, r in ((0.35, 22), (0.65, 14), (0.85, 9)):
        out.append(circle(cx + (tx - cx) * k, cy + h * 0.4 * (1 - k) + (ty - cy) * k, r, col, stroke=edge, sw=4))
    return "".join(out)


def sweat(x, y, s=1.0):
    return path("M%s %s q-14 22 0 30 q14 -8 0 -30Z" % (f(x), f(y)), "#9fd8f0", stroke=INK, sw=3)


def swirl(x, y, r=40, col=INK):
    """A dizzy / deja-vu swirl mark."""
    d = "M%s %s" % (f(x), f(y))
    for i in range(1, 14):
        a = i * 0.9
        rr = r * i / 13
        d += " L%s %s" % (f(x + math.cos(a) * rr), f(y + math.sin(a) * rr))
    return path(d, stroke=col, sw=5, cap="round", join="round")


def shock_lines(x, y, r=60, col=INK, n=5, a0=-150, a1=-30):
    out = []
    for i in range(n):
        a = math.radians(a0 + (a1 - a0) * i / max(1, n - 1))
        out.append(line(x + math.cos(a) * r, y + math.sin(a) * r, x + math.cos(a) * r * 1.5,
                        y + math.sin(a) * r * 1.5, col, 7))
    return "".join(out)


def confetti(rng, n=60, y0=0, y1=900, cols=("#e0409a", "#40d0e0", "#ffd45e", "#fbf6ee", "#3fbf7f")):
    out = []
    for _ in range(n):
        x, y = rng.uniform(0, 1080), rng.uniform(y0, y1)
        c = rng.choice(cols)
        if rng.random() < 0.5:
            out.append(g(rect(-10, -5, 20, 10, c), x, y, rot=rng.uniform(0, 180)))
        else:
            out.append(circle(x, y, rng.uniform(5, 9), c))
    return "".join(out)


# ---------------------------------------------------------------- places (full page backgrounds)
def floor_line(d, y, wall, floor, dark):
    return rect(0, 0, 1080, y, wall) + rect(0, y, 1080, 1920 - y, floor) + rect(0, y - 10, 1080, 14, dark, fo=0.35)


def window(x, y, w, h, outside, frame="#6a5a4a", night=True, seed=0):
    out = [rect(x, y, w, h, outside, stroke=INK, sw=6)]
    rng = random.Random(seed)
    if night:
        for _ in range(int(w * h / 9000)):
            out.append(circle(x + rng.uniform(10, w - 10), y + rng.uniform(10, h * 0.6), 2.5, "#fff4d6", fo=0.8))
        out.append(skyline(rng, y + h, "#1a2548", "#ffd45e", h * 0.2, h * 0.55, x, x + w - 60, 0.4))
    out.append(rect(x - 10, y - 10, w + 20, 18, frame, stroke=INK, sw=4))
    out.append(rect(x - 14, y + h - 6, w + 28, 22, frame, stroke=INK, sw=4))
    out.append(line(x + w / 2, y, x + w / 2, y + h, frame, 10))
    out.append(line(x, y + h / 2, x + w, y + h / 2, frame, 10))
    return "".join(out)


def lab(d, rng, floor_y=1150, night=False, accent="#3fbf7f", tv=False):
    m = MOOD["lab"]
    out = [floor_line(d, floor_y, m["wall"], m["floor"], m["dark"])]
    out.append(rect(0, floor_y - 260, 1080, 8, m["wall2"]))
    for x in range(0, 1080, 120):
        out.append(rect(x, floor_y - 252, 118, 252, m["wall2"], fo=0.5))
    # shelves with flasks
    for sy in (260, 470):
        out.append(rect(40, sy, 420, 18, "#8a6a4a", stroke=INK, sw=4))
        for k in range(5):
            fx = 80 + k * 82
            col = rng.choice(["#3fbf7f", "#40a0e0", "#e0a040", "#e0409a", "#9fd06a"])
            h = rng.choice([60, 80, 100])
            out.append(rect(fx - 20, sy - h, 40, h, "#e8f4f0", rx=10, stroke=INK, sw=4))
            out.append(rect(fx - 16, sy - h * 0.55, 32, h * 0.55 - 4, col, rx=8))
    # chalk board with diagrams
    out.append(rect(560, 180, 460, 330, "#2f4a3f", stroke="#8a6a4a", sw=14))
    out.append(path("M600 420 Q650 260 700 420 T800 420 T900 420 T1000 420", stroke="#e8f4e8", sw=5, so=0.8))
    out.append(ellipse(660, 270, 50, 18, stroke="#e8f4e8", sw=4, so=0.8))
    out.append(g(ellipse(0, 0, 50, 18, stroke="#e8f4e8", sw=4, so=0.8), 660, 270, rot=60))
    out.append(circle(660, 270, 7, "#e8f4e8"))
    for k in range(3):
        out.append(line(760, 240 + k * 40, 760 + rng.uniform(140, 220), 240 + k * 40, "#e8f4e8", 5, so=0.6))
    return "".join(out)


def bench(x, y, w, col="#7a8a80", top="#c8d6cc"):
    """A lab bench whose top is at y."""
    return (rect(x, y, w, 34, top, stroke=INK, sw=5) + rect(x + 20, y + 34, w - 40, 260, col, stroke=INK, sw=5) +
            line(x + w / 2, y + 60, x + w / 2, y + 280, INK, 4) + rect(x + w / 2 - 60, y + 150, 30, 10, INK) +
            rect(x + w / 2 + 30, y + 150, 30, 10, INK))


def instrument(x, y, s=1.0, glow="#3fff9f", wave="sine", knob_rot=0, on=True):
    """Vesk's instrument: a box with a wave screen, dials and the big knob. (x, y) is its base centre."""
    scr = "#15302a" if on else "#1a1a1a"
    out = [rect(-170, -260, 340, 260, "#8fa39a", rx=18, stroke=INK, sw=6),
           rect(-150, -240, 190, 130, scr, rx=10, stroke=INK, sw=5)]
    if on:
        if wave == "sine":
            out.append(path("M-140 -175 Q-125 -225 -110 -175 T-80 -175 T-50 -175 T-20 -175 T10 -175 T30 -175",
                            stroke=glow, sw=5, cap="round"))
        elif wave == "noise":
            out.append(pline([(-140, -175), (-124, -200), (-112, -160), (-96, -214), (-80, -150), (-64, -190),
                              (-48, -166), (-30, -220), (-14, -158), (6, -196), (30, -176)], "#ff6a5a", 5))
        elif wave == "peak":
            out.append(pline([(-140, -150), (-70, -150), (-55, -232), (-40, -150), (30, -150)], glow, 6))
    out += [circle(100, -195, 44, "#5a6a62", stroke=INK, sw=5),
            g(line(0, 0, 0, -34, "#ffd45e", 8), 100, -195, rot=knob_rot),
            circle(100, -195, 12, "#ffd45e"),
            circle(-120, -60, 18, "#d7443a", stroke=INK, sw=4), circle(-70, -60, 18, "#e2b04a", stroke=INK, sw=4),
            circle(-20, -60, 18, "#3fbf7f", stroke=INK, sw=4),
            rect(40, -80, 110, 40, "#5a6a62", rx=8, stroke=INK, sw=4),
            path("M150 -40 Q220 -20 230 0", stroke=INK, sw=8)]
    return g(out, x, y, s=s)


def tv_set(x, y, w, h, content="", stand=True, frame="#2a2630", off=False):
    """A television, top-left (x, y); content is drawn in a w x h box at the origin."""
    out = []
    if stand:
        out.append(poly([(x + w * 0.4, y + h + 20), (x + w * 0.6, y + h + 20), (x + w * 0.7, y + h + 60),
                         (x + w * 0.3, y + h + 60)], frame, stroke=INK, sw=4))
    out.append(rect(x, y, w, h, "#0e0c14"))
    if off:
        out.append(line(x + w * 0.2, y + h / 2, x + w * 0.8, y + h / 2, WHITE, 6))
    elif content:
        out.append(g(content, x, y))
    ring = ("M%s %s h%s v%s h%s Z M%s %s v%s h%s v%s Z" % (f(x - 24), f(y - 24), f(w + 48), f(h + 48), f(-w - 48),
                                                          f(x), f(y), f(h), f(w), f(-h)))
    out.append('<path d="%s" fill="%s" fill-rule="evenodd" stroke="%s" stroke-width="6"/>' % (ring, frame, INK))
    out.append(poly([(x, y), (x + w * 0.3, y), (x, y + h * 0.4)], WHITE, fo=0.07))
    out.append(circle(x + w + 4, y + h + 10, 5, "#ff3a2a"))
    return "".join(out)


def studio(d, rng, floor_y=1080, beams=True, screen=None, audience=True, accent=None, accent2=None):
    m = MOOD["studio"]
    a1 = accent or m["accent"]
    a2 = accent2 or m["accent2"]
    out = [rect(0, 0, 1080, 1920, d.lin(0, 0, 0, floor_y, [(0, m["bg0"]), (1, m["bg1"])]))]
    # neon arches
    for k, col in enumerate((a1, a2, a1)):
        r = 620 - k * 90
        out.append(path(arc(540, floor_y, r, -70, 70), stroke=col, sw=10, so=0.7))
        out.append(path(arc(540, floor_y, r, -70, 70), stroke=col, sw=30, so=0.12))
    # curtain sides
    for s_ in (-1, 1):
        x0 = 0 if s_ < 0 else 1080
        pts = [(x0, 0), (x0 - s_ * -190, 0)]
        for yy in range(0, floor_y + 1, 120):
            pts.append((x0 + s_ * -(150 + 30 * math.sin(yy / 60.0)), yy))
        pts.append((x0, floor_y))
        out.append(poly(pts, "#7a1a3a", stroke=INK, sw=5))
        for k in range(3):
            xx = x0 + s_ * -(40 + k * 40)
            out.append(line(xx, 0, xx, floor_y, "#5a1030", 6))
    out.append(rect(0, 0, 1080, 70, "#5a1030", stroke=INK, sw=5))
    for k in range(9):
        out.append(path("M%d 70 Q%d 130 %d 70" % (k * 120, k * 120 + 60, k * 120 + 120), "#7a1a3a", stroke=INK, sw=4))
    if screen:
        out.append(rect(290, 180, 500, 330, "#0e0c14", rx=10, stroke=a2, sw=8))
        out.append(g(screen, 290, 180))
    # stage floor
    out.append(rect(0, floor_y, 1080, 1920 - floor_y, "#24123a"))
    out.append(ellipse(540, floor_y + 120, 520, 110, "#3b1a5a"))
    out.append(ellipse(540, floor_y + 120, 420, 80, "#4a2370"))
    out.append(rect(0, floor_y - 6, 1080, 12, a2, fo=0.8))
    if beams:
        for bx, col in ((160, a2), (920, a1), (540, "#fff4d6")):
            out.append(poly([(bx - 20, 0), (bx + 20, 0), (540 + (bx - 540) * 0.3 + 180, floor_y + 140),
                             (540 + (bx - 540) * 0.3 - 180, floor_y + 140)], col, fo=0.1))
            out.append(rect(bx - 30, 0, 60, 40, "#1a1420", stroke=INK, sw=4))
    if audience:
        out.append(audience_row(rng, floor_y + 330, 0.9, "#140a22"))
        out.append(audience_row(rng, floor_y + 430, 1.1, "#0c0716"))
    return "".join(out)


def audience_row(rng, y, s, col, x0=-40, x1=1120, lights=False):
    out = []
    x = x0 + rng.uniform(0, 40)
    while x < x1:
        yy = y + rng.uniform(-12, 12)
        out.append(circle(x, yy - 70 * s, 34 * s, col))
        out.append(path("M%s %s Q%s %s %s %s Q%s %s %s %sZ" % (f(x - 62 * s), f(yy + 60 * s), f(x - 60 * s),
                                                               f(yy - 40 * s), f(x), f(yy - 40 * s), f(x + 60 * s),
                                                               f(yy - 40 * s), f(x + 62 * s), f(yy + 60 * s)), col))
        if lights and rng.random() < 0.3:
            out.append(circle(x + 40 * s, yy - 110 * s, 8 * s, rng.choice(["#e0409a", "#40d0e0", "#ffd45e"])))
        x += 110 * s + rng.uniform(-10, 20)
    out.append(rect(x0, y + 50 * s, x1 - x0, 1920, col))
    return "".join(out)


def maze_map(x, y, w, h, n=9, seed=7, wall="#e0409a", floor="#1a0f2e", traps=True, path_col=None):
    """A deterministic maze drawn as a grid seen from above."""
    rng = random.Random(seed)
    cw, ch = w / n, h / n
    visited = [[False] * n for _ in range(n)]
    walls_v = [[True] * (n + 1) for _ in range(n)]
    walls_h = [[True] * n for _ in range(n + 1)]
    stack = [(0, 0)]
    visited[0][0] = True
    while stack:
        cx, cy = stack[-1]
        nb = [(cx + dx, cy + dy, dx, dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
              if 0 <= cx + dx < n and 0 <= cy + dy < n and not visited[cy + dy][cx + dx]]
        if not nb:
            stack.pop()
            continue
        nx, ny, dx, dy = rng.choice(nb)
        if dx == 1:
            walls_v[cy][cx + 1] = False
        elif dx == -1:
            walls_v[cy][cx] = False
        elif dy == 1:
            walls_h[cy + 1][cx] = False
        else:
            walls_h[cy][cx] = False
        visited[ny][nx] = True
        stack.append((nx, ny))
    walls_h[0][0] = False
    walls_h[n][n - 1] = False
    out = [rect(x, y, w, h, floor)]
    sw = max(4, cw * 0.14)
    for r in range(n):
        for c in range(n + 1):
            if walls_v[r][c]:
                out.append(line(x + c * cw, y + r * ch, x + c * cw, y + (r + 1) * ch, wall, sw, cap="square"))
    for r in range(n + 1):
        for c in range(n):
            if walls_h[r][c]:
                out.append(line(x + c * cw, y + r * ch, x + (c + 1) * cw, y + r * ch, wall, sw, cap="square"))
    if traps:
        for _ in range(n):
            tx, ty = rng.randrange(n), rng.randrange(n)
            out.append(poly(star(x + (tx + 0.5) * cw, y + (ty + 0.5) * ch, cw * 0.3, cw * 0.14, 6), "#ffd45e"))
    out.append(poly([(x + (n - 0.5) * cw - cw * 0.25, y + h + ch * 0.15), (x + (n - 0.5) * cw + cw * 0.25,
                                                                           y + h + ch * 0.15),
                     (x + (n - 0.5) * cw, y + h + ch * 0.55)], "#3fff9f"))
    return "".join(out)


def maze_gate(d, rng, floor_y=1150, open_=True, glow="#e0409a"):
    """The entrance of the killing maze: tall walls and a dark doorway, seen in depth."""
    out = []
    out.append(poly([(0, 200), (380, 420), (380, floor_y), (0, floor_y + 200)], "#4a3a5a", stroke=INK, sw=6))
    out.append(poly([(1080, 200), (700, 420), (700, floor_y), (1080, floor_y + 200)], "#4a3a5a", stroke=INK, sw=6))
    for k in range(1, 5):
        yy = 200 + k * 180
        out.append(line(0, yy, 380, 420 + k * (floor_y - 420) / 5, "#3a2a4a", 5))
        out.append(line(1080, yy, 700, 420 + k * (floor_y - 420) / 5, "#3a2a4a", 5))
    out.append(rect(380, 420, 320, floor_y - 420, "#5a4a6a", stroke=INK, sw=6))
    door = "#fff4d6" if open_ == "lit" else ("#0a0610" if open_ else "#3a2a4a")
    out.append(rect(440, 560, 200, floor_y - 560, door, stroke=INK, sw=6))
    out.append(path("M440 620 Q540 500 640 620", door))
    if open_ == "lit":
        out.append(poly([(440, floor_y), (640, floor_y), (900, floor_y + 400), (180, floor_y + 400)], "#fff4d6", fo=0.25))
    out.append(rect(360, 380, 360, 60, glow, stroke=INK, sw=5))
    for k in range(6):
        out.append(poly(star(390 + k * 60, 410, 14, 6, 4), "#fff4d6"))
    # spikes on walls
    for k in range(5):
        yy = 500 + k * 120
        out.append(poly([(380, yy), (352, yy + 20), (380, yy + 40)], "#c8ccd4", stroke=INK, sw=3))
        out.append(poly([(700, yy), (728, yy + 20), (700, yy + 40)], "#c8ccd4", stroke=INK, sw=3))
    return "".join(out)


def library(d, rng, floor_y=1250):
    out = [floor_line(d, floor_y, "#6a4a3a", "#8a6a4a", "#3a2a20")]
    for bx in (0, 560):
        out.append(rect(bx + 20, 120, 500, floor_y - 120, "#5a3a28", stroke=INK, sw=6))
        for sy in range(180, floor_y - 60, 170):
            x = bx + 40
            while x < bx + 500:
                w = rng.choice([22, 28, 34, 40])
                h = rng.choice([110, 124, 136, 146])
                col = rng.choice(["#b84a3a", "#3a6a8a", "#e2b04a", "#4a8a5a", "#8a4a7a", "#d8c8a8"])
                if x + w > bx + 500:
                    break
                out.append(rect(x, sy + 150 - h, w, h, col, stroke=INK, sw=3))
                x += w + 2
            out.append(rect(bx + 20, sy + 150, 500, 16, "#3a2418"))
    out.append(ellipse(540, 0, 300, 160, "#ffd45e", fo=0.15))
    return "".join(out)


def home_room(d, rng, floor_y=1150, night=False, sofa=True):
    m = MOOD["home"]
    out = [floor_line(d, floor_y, m["wall"], m["floor"], m["dark"])]
    for x in range(0, 1080, 90):
        out.append(rect(x, 0, 45, floor_y, m["wall2"], fo=0.35))
    out.append(window(620, 220, 340, 380, "#203060" if night else "#9fd0e6", night=night, seed=rng.randrange(99)))
    out.append(rect(90, 260, 200, 150, "#f3efe6", stroke="#8a6a4a", sw=12))
    out.append(g(icon("atom"), 190, 335, s=0.6))
    if sofa:
        out.append(rect(60, floor_y - 230, 620, 200, "#3f6f8f", rx=40, stroke=INK, sw=6))
        out.append(rect(40, floor_y - 130, 660, 150, "#4f7f9f", rx=36, stroke=INK, sw=6))
        out.append(rect(80, floor_y + 10, 30, 40, INK) + rect(630, floor_y + 10, 30, 40, INK))
    out.append(rect(760, floor_y - 280, 20, 280, "#5a4a3a") + poly([(700, floor_y - 360), (840, floor_y - 360),
                                                                   (800, floor_y - 280), (740, floor_y - 280)],
                                                                  "#f2c14a", stroke=INK, sw=4))
    return "".join(out)


def palace_street(d, rng, floor_y=1080, carpet=True):
    out = [sky(d, "#f3c48a", "#e98a6a", floor_y)]
    out.append(circle(820, 300, 110, "#fff1c8", fo=0.7))
    # palace on a hill
    out.append(hills(floor_y - 120, "#b86a6a", 40, 4))
    px, py = 540, floor_y - 200
    out.append(rect(px - 260, py - 200, 520, 200, "#f3dcc0", stroke=INK, sw=5))
    for k in range(-2, 3):
        out.append(rect(px + k * 100 - 16, py - 170, 32, 150, "#e2c69e", stroke=INK, sw=3))
    out.append(path("M%d %d Q%d %d %d %d Z" % (px - 110, py - 200, px, py - 420, px + 110, py - 200), "#e2b04a",
                    stroke=INK, sw=5))
    out.append(line(px, py - 400, px, py - 470, INK, 5) + poly([(px, py - 470), (px + 50, py - 455), (px, py - 440)],
                                                              "#d7443a"))
    for s_ in (-1, 1):
        out.append(path("M%d %d Q%d %d %d %d Z" % (px + s_ * 260 - 50, py - 200, px + s_ * 260, py - 320,
                                                   px + s_ * 260 + 50, py - 200), "#e2b04a", stroke=INK, sw=4))
    out.append(rect(0, floor_y, 1080, 1920 - floor_y, "#b89a8a"))
    if carpet:
        out.append(poly([(470, floor_y), (610, floor_y), (1000, 1920), (80, 1920)], "#c0303a"))
        out.append(poly([(470, floor_y), (480, floor_y), (100, 1920), (80, 1920)], "#e2b04a"))
        out.append(poly([(600, floor_y), (610, floor_y), (1000, 1920), (980, 1920)], "#e2b04a"))
    return "".join(out)


def limo(x, y, s=1.0, flip=False):
    body = "#1f1d24"
    out = [ellipse(0, 6, 470, 20, "#000000", fo=0.3),
           path("M-300 -150 Q-280 -240 -180 -246 L240 -246 Q300 -240 330 -150Z", body, stroke=INK, sw=6),
           path("M-270 -158 Q-256 -226 -180 -232 L-40 -232 L-40 -158Z", "#6a7a8a", stroke=INK, sw=3),
           path("M-20 -158 L-20 -232 L230 -232 Q280 -226 305 -158Z", "#6a7a8a", stroke=INK, sw=3),
           rect(-450, -160, 900, 140, body, rx=40, stroke=INK, sw=6),
           line(-430, -100, 430, -100, "#e2b04a", 5)]
    for wx in (-300, 300):
        out += [circle(wx, -20, 56, "#141318", stroke=INK, sw=5), circle(wx, -20, 24, "#c8ccd4")]
    return g(out, x, y, sx=-s if flip else s, sy=s)


def hall(d, rng, floor_y=1150, police=True):
    """A bank hall taken by terrorists; police lights flicker through the tall windows."""
    out = [floor_line(d, floor_y, "#5a5468", "#403a4a", "#22202a")]
    for k in range(4):
        x = 60 + k * 260
        out.append(rect(x, 160, 180, 640, "#2a3050", stroke=INK, sw=6))
        if police:
            out.append(rect(x, 160, 90, 640, "#e0342a" if k % 2 else "#2a6af0", fo=0.35))
        out.append(line(x + 90, 160, x + 90, 800, "#6a6478", 10))
    out.append(rect(0, 820, 1080, 40, "#6a6478", stroke=INK, sw=4))
    for k in range(6):
        out.append(rect(k * 190 - 10, 860, 60, floor_y - 860, "#6a6478", stroke=INK, sw=4))
    return "".join(out)


def dusty_room(d, rng, floor_y=1150):
    out = [floor_line(d, floor_y, "#b8a890", "#8a7a64", "#4a4034")]
    out.append(rect(620, 180, 330, 420, "#f3e6c0", stroke=INK, sw=6))
    out.append(poly([(620, 180), (950, 180), (1080, 1920), (200, 1920)], "#fff4d6", fo=0.12))
    out.append(line(785, 180, 785, 600, "#6a5a4a", 10) + line(620, 390, 950, 390, "#6a5a4a", 10))
    # cobwebs
    for cx, cy, sx in ((0, 0, 1), (1080, 0, -1)):
        for k in range(5):
            a = math.radians(10 + k * 18)
            out.append(line(cx, cy, cx + sx * math.cos(a) * 220, cy + math.sin(a) * 220, "#e8e0d0", 3, so=0.8))
        for r in (70, 130, 190):
            out.append(path("M%d %d Q%d %d %d %d" % (cx + sx * r, cy, cx + sx * r * 0.8, cy + r * 0.5,
                                                     cx + sx * r * 0.4, cy + r * 0.9), stroke="#e8e0d0", sw=3,
                            so=0.8))
    # sheeted furniture
    out.append(path("M80 %d Q90 %d 200 %d Q320 %d 420 %d Q470 %d 480 %d Z" % (floor_y + 20, floor_y - 260,
                                                                              floor_y - 300, floor_y - 320,
                                                                              floor_y - 280, floor_y - 200,
                                                                              floor_y + 20), "#e8e2d4", stroke=INK,
                    sw=5))
    for _ in range(40):
        out.append(circle(rng.uniform(250, 1000), rng.uniform(200, 1200), rng.uniform(2, 4), "#fff4d6", fo=0.6))
    return "".join(out)


def clouds(rng, n=4, y0=120, y1=520, col=WHITE, op=0.85):
    out = []
    for k in range(n):
        x = 120 + (k + rng.uniform(-0.3, 0.3)) * 900 / max(1, n - 1 if n > 1 else 1)
        y = rng.uniform(y0, y1)
        s = rng.uniform(0.7, 1.3)
        out.append(g(ellipse(0, 0, 120, 36, col, fo=op) + ellipse(50, -24, 76, 38, col, fo=op) +
                     ellipse(-46, -14, 56, 28, col, fo=op), x, y, s=s))
    return "".join(out)


def street(d, rng, horizon=820, cross=True, day=True):
    m = MOOD["street"]
    out = [sky(d, m["sky0"], m["sky1"], horizon)]
    out.append(circle(180, 220, 80, "#fff6d8", fo=0.8))
    out.append(clouds(rng, 3, 120, 420))
    out.append(skyline(rng, horizon, "#c9b8a8", "#f3e6c0", 180, 420, lit=0.2))
    out.append(skyline(rng, horizon + 20, "#a8968a", "#f3e6c0", 100, 260, lit=0.2))
    out.append(rect(0, horizon, 1080, 120, "#cfc6b8"))
    out.append(rect(0, horizon + 120, 1080, 1920, "#6a6870"))
    out.append(rect(0, horizon + 110, 1080, 16, "#e8e0d0"))
    if cross:
        for k in range(7):
            out.append(rect(120 + k * 130, horizon + 260, 80, 300, "#efeae0", fo=0.9))
    for tx in (60, 1010):
        out.append(rect(tx - 12, horizon - 120, 24, 240, "#6a4a3a") + circle(tx, horizon - 200, 90, "#6aa05a",
                                                                          stroke=INK, sw=5))
    return "".join(out)


def hotel_room(d, rng, floor_y=1150):
    m = MOOD["hotel"]
    out = [floor_line(d, floor_y, m["wall"], m["floor"], m["dark"])]
    for x in range(30, 1080, 140):
        out.append(rect(x, 0, 6, floor_y, m["wall2"]))
    out.append(window(80, 200, 420, 520, "#101a36", frame="#e0b050", seed=rng.randrange(99)))
    out.append(rect(40, 150, 40, 640, "#a8304a", stroke=INK, sw=4) + rect(500, 150, 40, 640, "#a8304a", stroke=INK,
                                                                        sw=4))
    out.append(path("M620 %d L620 %d Q620 %d 680 %d L1080 %d L1080 %dZ" % (floor_y + 60, floor_y - 180, floor_y - 220,
                                                                         floor_y - 220, floor_y - 220, floor_y + 60),
                    "#f3efe6", stroke=INK, sw=5))
    out.append(rect(600, floor_y - 360, 50, 420, "#7a3a22", stroke=INK, sw=5))
    out.append(rect(700, floor_y - 200, 380, 60, "#e0b050", fo=0.6))
    out.append(circle(980, 330, 60, "#ffd45e", fo=0.2) + poly([(940, 300), (1020, 300), (1040, 360), (920, 360)],
                                                              "#e0b050", stroke=INK, sw=4))
    return "".join(out)


def mall(d, rng, floor_y=1100, crowd=True):
    m = MOOD["mall"]
    out = [rect(0, 0, 1080, floor_y, m["wall"])]
    out.append(rect(0, 0, 1080, 90, "#d8c0a0"))
    for k in range(6):
        out.append(circle(90 + k * 180, 60, 26, "#fff4d6", stroke=INK, sw=3))
    # upper floor with railing
    out.append(rect(0, 380, 1080, 40, "#c8b090", stroke=INK, sw=4))
    for x in range(0, 1080, 60):
        out.append(line(x, 320, x, 380, "#8a7a6a", 4))
    out.append(line(0, 320, 1080, 320, "#8a7a6a", 8))
    cols = ["#3fa7a0", "#e0704a", "#6a7ac0", "#e2b04a", "#c05a8a"]
    for k in range(4):
        x = 20 + k * 270
        c = cols[(k + rng.randrange(5)) % 5]
        out.append(rect(x, 140, 240, 170, "#fbf6ee", stroke=INK, sw=4) + rect(x, 140, 240, 40, c))
        out.append(rect(x, 560, 240, floor_y - 560, "#cfe6ea", stroke=INK, sw=5))
        out.append(rect(x, 500, 240, 60, c, stroke=INK, sw=5))
        for j in range(4):
            out.append(path("M%d 560 Q%d 600 %d 560" % (x + j * 60, x + j * 60 + 30, x + j * 60 + 60), c))
        out.append(rect(x + 30, floor_y - 240, 60, 120, rng.choice(cols), rx=10, fo=0.7))
        out.append(rect(x + 120, floor_y - 200, 80, 80, rng.choice(cols), rx=40, fo=0.7))
    out.append(rect(0, floor_y, 1080, 1920, m["floor"]))
    for k in range(12):
        out.append(line(540 + (k - 6) * 40, floor_y, 540 + (k - 6) * 260, 1920, "#c8b090", 4))
    for yy in (floor_y + 60, floor_y + 160, floor_y + 300, floor_y + 500):
        out.append(line(0, yy, 1080, yy, "#c8b090", 4))
    return "".join(out)


def bomb_box(x, y, s=1.0, wires=("red", "green", "blue"), time="0059", glow=True):
    """The bomb: a box with a countdown and its wires, every one whole. (x, y) is its centre."""
    colmap = {"red": "#e0342a", "green": "#3fbf5f", "blue": "#3a7ae0"}
    out = [rect(-300, -200, 600, 400, "#5a4a3a", rx=24, stroke=INK, sw=8),
           rect(-280, -180, 560, 360, "#6a5a48", rx=16)]
    for k in range(3):
        out.append(rect(-260 + k * 180, 40, 160, 120, "#c0392b", rx=18, stroke=INK, sw=5))
        out.append(line(-240 + k * 180, 70, -120 + k * 180, 70, "#8a2a20", 5))
    out.append(rect(-200, -160, 400, 150, "#141318", rx=12, stroke=INK, sw=6))
    out.append(digits(time[:2] + ":" + time[2:], -170, -140, 110, "#ff3a2a"))
    for i, w in enumerate(wires):
        xx = -180 + i * 180
        out.append(path("M%d 0 Q%d 140 %d 300" % (xx, xx - 80, xx + 40), stroke=INK, sw=26, cap="round"))
        out.append(path("M%d 0 Q%d 140 %d 300" % (xx, xx - 80, xx + 40), stroke=colmap[w], sw=16, cap="round"))
    if glow:
        out.append(circle(0, -85, 260, "#ff3a2a", fo=0.06))
    return g(out, x, y, s=s)


def cutters(x, y, s=1.0, rot=0, col="#d7443a"):
    out = [path("M-10 0 L-30 160 Q-34 190 -10 190 L0 40Z", col, stroke=INK, sw=5),
           path("M10 0 L30 160 Q34 190 10 190 L0 40Z", col, stroke=INK, sw=5),
           poly([(-12, 0), (0, -90), (4, 0)], "#c8ccd4", stroke=INK, sw=4),
           poly([(12, 0), (0, -90), (-4, 0)], "#dde0e6", stroke=INK, sw=4), circle(0, 10, 10, "#8a8f9a", stroke=INK, sw=3)]
    return g(out, x, y, s=s, rot=rot)


def car_interior(d, rng, ahead="", marro_expr="neutral", vesk_turn=0.8, vesk_expr="smile", glow=None,
                 marro_who="marro", vesk_point=False):
    """From the back seat: the two heroes from behind, the road through the windscreen. ahead is
    drawn into the windscreen's box (0..1080, 160..900)."""
    out = []
    if ahead:
        out.append(ahead)
    # cabin frame
    out.append(path("M0 0 L1080 0 L1080 260 Q540 150 0 260Z", "#2a2630"))
    out.append(poly([(0, 240), (120, 200), (60, 940), (0, 980)], "#2a2630"))
    out.append(poly([(1080, 240), (960, 200), (1020, 940), (1080, 980)], "#2a2630"))
    out.append(rect(480, 190, 120, 40, "#1a1820", rx=10) + rect(490, 196, 100, 28, "#4a5a7a", rx=8))
    out.append(path("M-20 880 Q540 820 1100 880 L1100 1920 L-20 1920Z", "#3a3440", stroke=INK, sw=6))
    out.append(rect(180, 900, 260, 60, "#24202a", rx=20) + circle(240, 930, 14, "#40d0e0", fo=0.7))
    out.append(rect(640, 900, 260, 60, "#24202a", rx=20))
    # Marro, driver on the left, seen from behind
    out.append(circle(300, 1020, 190, stroke="#1a1820", sw=30))
    out.append(fig(marro_who, 300, 1900, 1250, back=True, pose="drive"))
    # Vesk on the right, turned to Marro
    pose = "point_l" if vesk_point else "sit_talk"
    out.append(fig("vesk", 790, 1900, 1250, back=vesk_turn < 0.5, pose=pose, expr=vesk_expr, turn=-vesk_turn))
    # seats' head rests
    out.append(rect(160, 1240, 280, 700, "#4a3a44", rx=60, stroke=INK, sw=6))
    out.append(rect(650, 1240, 280, 700, "#4a3a44", rx=60, stroke=INK, sw=6))
    if glow:
        out.append(rect(0, 0, 1080, 1920, glow, fo=0.18))
    return "".join(out)
