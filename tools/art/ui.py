"""Menu, text boxes and buttons. Buttons are drawn behind a light caption that the game lays on top,
so their fill stays mid to dark and an item's icon sits at the left, clear of the centre."""
import random

from registry import pic
from svg import rect, circle, line, path, poly, g, star, arc
import kit
from kit import INK

GOLD = "#f2c77e"
PLUM = "#3a2438"


def button_face(d, w, h, fill=PLUM, edge=GOLD, icon=None, icon_bg="#fbf6ee", glow=None, rx=None, accent=None):
    """A rounded button; icon (a kit icon name or a fragment drawn in a 200 box) goes on the left."""
    rx = rx if rx is not None else min(h / 2.3, 46)
    sw = max(4, h * 0.045)
    top = d.lin(0, 0, 0, h, [(0, _mix(fill, "#ffffff", 0.12)), (1, _mix(fill, "#000000", 0.18))])
    out = [rect(sw / 2, sw / 2, w - sw, h - sw, top, rx=rx, stroke=edge, sw=sw)]
    out.append(rect(sw * 2.2, sw * 2.2, w - sw * 4.4, h - sw * 4.4, rx=max(2, rx - sw * 1.7), stroke=edge, sw=max(1.5, sw * 0.35),
                    so=0.45))
    if accent:
        out.append(rect(sw * 2.2, h * 0.62, w - sw * 4.4, h * 0.38 - sw * 2.2, accent, rx=max(2, rx - sw * 2), fo=0.25))
    if icon:
        r = h * 0.36
        cx = h * 0.52
        out.append(circle(cx, h / 2, r, icon_bg, stroke=edge, sw=sw * 0.8))
        fr = kit.icon(icon, 0, 0, r * 1.5) if isinstance(icon, str) else g(icon, 0, 0, s=r * 1.5 / 200)
        out.append(g(fr, cx, h / 2))
    if glow:
        out.append(rect(0, 0, w, h, glow, rx=rx, fo=0.12))
    return "".join(out)


def _mix(a, b, t):
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(int(ca[i] + (cb[i] - ca[i]) * t) for i in range(3))


def text_panel(d, w, h, fill="#1b1420", edge=GOLD, op=0.88, corners=True):
    """A text box for light Chinese text: dark, at least 80 % opaque."""
    sw = max(4, min(w, h) * 0.011)
    rx = min(36, h / 4)
    out = [rect(sw / 2, sw / 2, w - sw, h - sw, fill, rx=rx, fo=op, stroke=edge, sw=sw)]
    if corners and w > 200 and h > 120:
        for (cx, cy, a0) in ((rx + 10, rx + 10, 270), (w - rx - 10, rx + 10, 0), (w - rx - 10, h - rx - 10, 90),
                             (rx + 10, h - rx - 10, 180)):
            out.append(path(arc(cx, cy, rx * 0.55, a0, a0 + 90), stroke=edge, sw=sw * 0.6, cap="round", so=0.6))
    return "".join(out)


@pic("common/textbox")
def textbox(d, c):
    d.add(text_panel(d, c.w, c.h))


@pic("common/black", "*/black*", "*/blackall*", "*/startblack*")
def black(d, c):
    d.add(rect(0, 0, c.w, c.h, "#000000"))


@pic("common/choice")
def choice(d, c):
    d.add(button_face(d, c.w, c.h, fill="#7a2a2a", edge="#fde7b0", accent="#e0342a"))
    # little fuse sparks at both ends: the choice is about the bomb
    for x in (c.h * 0.45, c.w - c.h * 0.45):
        d.add(poly(star(x, c.h / 2, c.h * 0.16, c.h * 0.07, 6), "#ffd45e"))


@pic("start/button")
def start_button(d, c):
    d.add(button_face(d, c.w, c.h))
    for x, k in ((c.h * 0.42, 1), (c.w - c.h * 0.42, -1)):
        d.add(circle(x, c.h / 2, c.h * 0.14, stroke=GOLD, sw=4, so=0.8))
        d.add(path(arc(x, c.h / 2, c.h * 0.22, 200, 340) if k > 0 else arc(x, c.h / 2, c.h * 0.22, 20, 160),
                   stroke=GOLD, sw=4, cap="round", so=0.6))


@pic("start/chapter")
def start_chapter(d, c):
    """A chapter button. Its caption is dark in the scene data, so the face is light parchment;
    were the caption light, the face would be dark."""
    if c.dark_caption:
        d.add(button_face(d, c.w, c.h, fill="#f1e3c4", edge="#c9a45a", icon_bg="#fbf6ee"))
        if c.w >= 3.2 * c.h:  # a tile too narrow for them keeps its width for the caption
            d.add(circle(c.h * 0.45, c.h / 2, c.h * 0.12, stroke="#c9a45a", sw=4))
            d.add(circle(c.w - c.h * 0.45, c.h / 2, c.h * 0.12, stroke="#c9a45a", sw=4))
    else:
        d.add(button_face(d, c.w, c.h, fill="#2c2a44", edge="#c9b27a"))


@pic("start/badge")
def start_badge(d, c):
    """A ribbon badge for a finished route; light when its caption is dark."""
    w, h = c.w, c.h
    fill, edge = ("#f2c77e", "#8a5a2a") if c.dark_caption else ("#8a2f3a", GOLD)
    d.add(poly([(0, 0), (w, 0), (w - h * 0.4, h / 2), (w, h), (0, h), (h * 0.4, h / 2)], fill, stroke=edge,
               sw=4, join="round"))
    d.add(poly([(h * 0.55, h * 0.16), (w - h * 0.55, h * 0.16), (w - h * 0.55, h * 0.84), (h * 0.55, h * 0.84)],
               stroke=edge, sw=2, so=0.6))
    for x in (h * 0.38, w - h * 0.38):
        d.add(poly(star(x, h / 2, h * 0.13, h * 0.06, 5), edge))


@pic("start/background")
def start_background(d, c):
    rng = random.Random(11)
    d.add(kit.sky(d, "#0e1430", "#3a2e5e", 1100))
    d.add(kit.stars(rng, 70, 900))
    d.add(kit.rings(d, 540, 300, 420, n=10, seed=12))
    d.add(circle(540, 300, 470, "#0e1430", fo=0.35))
    d.add(kit.ellipse(540, 300, 470, 170, "#0e1430", fo=0.55))
    d.add(kit.hills(1150, "#221c40", 60, 3))
    d.add(kit.skyline(rng, 1190, "#1a1634", "#ffd45e", 80, 260, lit=0.3))
    d.add(rect(0, 1180, 1080, 740, "#151226"))
    d.add(kit.road(d, 1180, col="#221e34", edge="#6a5a7a", dash="#ffd45e", w_bottom=1300))
    d.add(rect(0, 1180, 1080, 740, "#0e0c1a", fo=0.55))
    # the two heroes at the sides of the buttons
    d.add(kit.fig("marro", 130, 1230, 470, pose="hips", expr="grin", pack=True, turn=0.4))
    d.add(kit.fig("vesk", 950, 1230, 470, pose="relaxed", expr="smile", turn=-0.4, flip=True,
                  hold=kit.g(kit.ICONS["flask"](), 0, -40, s=0.5)))
    d.add(kit.calm_bottom(d, "#0e0c1a", 1230, 1380))


def icon_disc(cx, cy, r, fill="#fbf6ee", edge=GOLD):
    """The round slot that holds a button's icon: the same rim on every button."""
    return circle(cx, cy, r, fill, stroke=edge, sw=max(3, r * 0.09))


def arrow(cx, cy, r, rot=0, col=GOLD):
    """A bold arrow pointing up (rot 0), right (90), down (180) or left (270), r from its middle."""
    pts = [(0, -r), (r * 0.86, -r * 0.02), (r * 0.34, -r * 0.02), (r * 0.34, r * 0.86), (-r * 0.34, r * 0.86),
           (-r * 0.34, -r * 0.02), (-r * 0.86, -r * 0.02)]
    return g(poly(pts, col, stroke=INK, sw=max(3, r * 0.12), join="round"), cx, cy, rot=rot)


def card_face(d, w, h, fill="#1e1620", edge=GOLD, dividers=()):
    """A card for light text over a page: a calm dark face, a double gold rim, thin dividers."""
    sw = 8
    rx = 40
    top = d.lin(0, 0, 0, h, [(0, _mix(fill, "#ffffff", 0.06)), (1, _mix(fill, "#000000", 0.25))])
    out = [rect(sw / 2, sw / 2, w - sw, h - sw, top, rx=rx, fo=0.97, stroke=edge, sw=sw),
           rect(20, 20, w - 40, h - 40, rx=rx - 14, stroke=edge, sw=2.5, so=0.55)]
    for (cx, cy) in ((20, 20), (w - 20, 20), (20, h - 20), (w - 20, h - 20)):
        out.append(g(poly([(0, -9), (9, 0), (0, 9), (-9, 0)], edge), cx, cy))
    for y in dividers:
        out.append(line(w * 0.2, y, w * 0.44, y, edge, 3, so=0.7) + line(w * 0.56, y, w * 0.8, y, edge, 3, so=0.7))
        out.append(g(poly([(0, -10), (10, 0), (0, 10), (-10, 0)], edge, fo=0.85), w / 2, y))
    return "".join(out)


@pic("common/gameover")
def gameover(d, c):
    """A death's card: the title above, how to try again below, a divider between, nothing behind
    the words but the dark face."""
    d.add(card_face(d, c.w, c.h, fill="#2a1419", edge="#d9a860", dividers=(c.h * 0.53,)))


@pic("common/endcard")
def endcard(d, c):
    """A chapter's or a route's last card: title, the closing word and the credits under a divider."""
    d.add(card_face(d, c.w, c.h, fill="#1a1628", edge=GOLD, dividers=(c.h * 0.515,)))


@pic("common/notice")
def notice(d, c):
    """A short notice over the menu: a dark slab with the gold rim, the words in the middle."""
    w, h = c.w, c.h
    d.add(rect(3, 3, w - 6, h - 6, "#1e1620", rx=h / 2.4, fo=0.96, stroke=GOLD, sw=6))
    d.add(rect(14, 14, w - 28, h - 28, rx=h / 2.4 - 11, stroke=GOLD, sw=2, so=0.5))


PAD = {"forward": 0, "right": 90, "back": 180, "left": 270}


@pic("common/pad_forward", "common/pad_back", "common/pad_left", "common/pad_right")
def pad(d, c):
    """A direction-pad button: the arrow of its own way in the left 96 px, the caption beside it."""
    w, h = c.w, c.h
    d.add(button_face(d, w, h, fill="#2c2a44", edge=GOLD))
    d.add(icon_disc(52, h / 2, 36, fill="#4a3a5e"))
    d.add(arrow(52, h / 2, 26, rot=PAD[c.key.rsplit("_", 1)[1]]))


@pic("common/nextmark")
def nextmark(d, c):
    """The continue marker: a small gold triangle pointing down, with a dark rim so that it reads
    over the text box and over a bright picture alike."""
    w, h = c.w, c.h
    d.add(poly([(w * 0.08, h * 0.12), (w * 0.92, h * 0.12), (w / 2, h * 0.9)], GOLD, stroke="#1b1420",
               sw=max(2, w * 0.06), join="round"))


@pic("common/plate")
def plate(d, c):
    """The speaker's name plate above the text box: the box's colours, a little lighter."""
    w, h = c.w, c.h
    sw = max(3, h * 0.05)
    d.add(rect(sw / 2, sw / 2, w - sw, h - sw, "#3a2438", rx=h / 2.6, fo=0.96, stroke=GOLD, sw=sw))


@pic("common/button_*")
def barbutton(d, c):
    """The small buttons of the reader's bar and panels: dark, a gold rim, the caption on top."""
    d.add(button_face(d, c.w, c.h, rx=min(c.h / 2.6, 30)))


@pic("common/barmark")
def barmark(d, c):
    """Under a bar button while its mode is on."""
    d.add(rect(0, 0, c.w, c.h, GOLD, rx=c.h / 2))


@pic("common/gear")
def gear(d, c):
    """The settings button: a gear on the bar's face."""
    d.add(button_face(d, c.w, c.h, rx=min(c.h / 2.6, 30)))
    cx, cy, r = c.w / 2, c.h / 2, min(c.w, c.h) * 0.3
    d.add(poly(star(cx, cy, r, r * 0.74, 8), GOLD, stroke=GOLD, sw=2, join="round"))
    d.add(circle(cx, cy, r * 0.42, PLUM))


@pic("common/panel")
def panel(d, c):
    """The frame of a panel (backlog, settings, loop record)."""
    d.add(text_panel(d, c.w, c.h, op=0.96))


@pic("common/card")
def card(d, c):
    """A card of the loop record."""
    d.add(text_panel(d, c.w, c.h, fill="#2a1f2e", op=1.0, corners=False))


@pic("common/lock")
def lock(d, c):
    """Over a card not found yet: its picture hidden, a padlock."""
    w, h = c.w, c.h
    d.add(text_panel(d, w, h, fill="#1b1420", op=1.0, corners=False))
    cx, cy, s = w / 2, h * 0.38, min(w, h) * 0.22
    d.add(path("M %.1f %.1f v -%.1f a %.1f %.1f 0 0 1 %.1f 0 v %.1f" % (cx - s * 0.6, cy, s * 0.5, s * 0.6,
                                                                      s * 0.6, s * 1.2, s * 0.5),
               stroke="#8f8578", sw=s * 0.16, cap="round"))
    d.add(rect(cx - s * 0.85, cy, s * 1.7, s * 1.3, "#8f8578", rx=s * 0.15))
    d.add(circle(cx, cy + s * 0.6, s * 0.16, "#1b1420"))


@pic("common/toast")
def toast(d, c):
    """A short line on screen that the player should hear of."""
    d.add(text_panel(d, c.w, c.h, fill="#3a1d24", op=0.95, corners=False))
