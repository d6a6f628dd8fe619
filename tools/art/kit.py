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
    "cover": dict(ra=(24, -168), la=(-24, 168), rl=(4, 2), ll=(-4, -2)),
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
            return ellipse(0, HEAD_Y - 4, 88, 88, col, stroke=INK, sw=5)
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
           hold_l=None, mic=False, knife=False, pistol=False, bomb=False, device=False, overrides=None):
    """One member of the cast, feet at the origin. hold / hold_l put a prop (a fragment drawn in
    hand units, the hand at the origin) in the +x / -x hand."""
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
    if not sit:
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
    if c.get("legs") and not c.get("dress") and not c.get("coat"):
        out.append(rect(-56, -236, 112, 26, c["legs"], rx=6, stroke=INK, sw=5))
    # arms
    sleeve = c.get("coat") or c.get("jacket") or (SKIN if c.get("dress") else c["top"])
    hands = {}
    for side, key in ((1, "ra"), (-1, "la")):
        a1, a2 = P[key]
        p = _limb((side * 54, sh_y + 8), a1, 92, a2, 86)
        out.append(_stroke_limb(p, sleeve, 36 if not c.get("bulky") else 46))
        hands[side] = p[2]
    if pack and back:
        out.append(g(backpack(), 0, 60))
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
    """A cast member lying on the ground, head towards -x (or +x when flipped), back at y."""
    s = h / 640.0
    kw.setdefault("pose", "limp")
    kw.setdefault("expr", "closed")
    inner = g(person(who, **kw), 0, 0, rot=90)
    return g(inner, x, y - 60 * s, sx=-s if flip else s, sy=s)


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
                    marro_who="marro", glass="#9fc8dc", body="#d7443a", y=0):
    """The heroes seen through the windscreen of Marro's car, from the bonnet. Marro drives on
    the image's right (the driver's left), Vesk sits on the image's left. Spans the full width."""
    out = []
    # seats
    out.append(rect(170, 520 + y, 300, 520, "#4a3a44", rx=60))
    out.append(rect(610, 520 + y, 300, 520, "#4a3a44", rx=60))
    out.append(fig("vesk", 320, 1330 + y, 980, pose=vesk_pose, expr=vesk_expr, turn=0.5))
    out.append(fig(marro_who, 760, 1330 + y, 980, pose=marro_pose, expr=driver_expr, turn=-0.3))
    # steering wheel in front of Marro
    out.append(circle(760, 1010 + y, 150, stroke="#2a2630", sw=26))
    out.append(line(620, 1010 + y, 900, 1010 + y, "#2a2630", 18))
    out.append(circle(760, 1010 + y, 34, "#2a2630"))
    # glass tint and glints
    out.append(path("M120 %d L960 %d L1040 %d L40 %dZ" % (420 + y, 420 + y, 1060 + y, 1060 + y), glass, fo=0.22))
    out.append(poly([(250, 430 + y), (330, 430 + y), (180, 1050 + y), (100, 1050 + y)], WHITE, fo=0.12))
    out.append(poly([(820, 430 + y), (860, 430 + y), (720, 1050 + y), (680, 1050 + y)], WHITE, fo=0.1))
    # frame: roof, pillars, bonnet
    sh = "#a8312a"
    out.append(path("M0 %d L0 %d L120 %d L960 %d L1080 %d L1080 %d Z" % (260 + y, 480 + y, 420 + y, 420 + y,
                                                                      480 + y, 260 + y), body, stroke=INK, sw=6))
    out.append(poly([(0, 480 + y), (120, 420 + y), (40, 1060 + y), (0, 1080 + y)], body, stroke=INK, sw=6))
    out.append(poly([(1080, 480 + y), (960, 420 + y), (1040, 1060 + y), (1080, 1080 + y)], body, stroke=INK, sw=6))
    out.append(path("M-20 %d L1100 %d L1100 1920 L-20 1920Z" % (1050 + y, 1050 + y), body, stroke=INK, sw=6))
    out.append(rect(-20, 1050 + y, 1120, 40, sh))
    out.append(path("M140 %d Q540 %d 940 %d" % (1200 + y, 1160 + y, 1200 + y), stroke=sh, sw=10))
    out.append(rect(40, 1110 + y, 16, 60, "#1c1b22", rx=6) + rect(1024, 1110 + y, 16, 60, "#1c1b22", rx=6))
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


def death_flash(d, seed=0, who="vesk", y=1080, flip=False, col="#7a0e16"):
    """Death: a dark red flash and a fallen silhouette, no gore."""
    out = [rect(0, 0, 1080, 1920, d.rad(540, 820, 1200, [(0, "#c0202a"), (0.45, col), (1, "#1a0306")]))]
    out.append(speedlines(540, 820, 300, 1400, n=36, col="#ff6a5a", op=0.25, seed=seed, w=10))
    out.append(ellipse(540, y + 30, 380, 40, "#12030a", fo=0.7))
    sil = person(who, "limp", "closed")
    sil_col = "#14040a"
    # a silhouette: the figure in one flat colour
    import re
    sil = re.sub(r'fill="#[0-9a-fA-F]{6}"', 'fill="%s"' % sil_col, sil)
    sil = re.sub(r'stroke="#[0-9a-fA-F]{6}"', 'stroke="%s"' % sil_col, sil)
    out.append(g(g(sil, 0, 0, rot=90), 540 + (-300 if flip else 300), y - 40, sx=-0.9 if flip else 0.9, sy=0.9))
    return "".join(out)


def silhouette(frag, col="#14040a"):
    import re
    frag = re.sub(r'fill="#[0-9a-fA-F]{6}"', 'fill="%s"' % col, frag)
    return re.sub(r'stroke="#[0-9a-fA-F]{6}"', 'stroke="%s"' % col, frag)
