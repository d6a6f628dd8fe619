"""Pages and overlays of the Vesk route (scenes Vesk to Vesk6). One function per picture; the
gist of each page is in its docstring."""
import math
import random

from registry import pic
from common import *  # noqa: F401,F403
import kit
from kit import fig, lying, INK, WHITE, SKIN
from svg import rect, circle, ellipse, line, path, poly, pline, g, star, arc

NIGHT = MOOD["night"]


# ================================================================ scene Vesk
@pic("vesk/page0")
def vesk_p0(d, c):
    """Title page: tap prompt, credit line, no saving from here on. The little red car on a night
    road that curves under the moon, time rings faint in the sky."""
    rng = c.rng
    d.add(sky(d, "#0a1230", "#2c3f72", 1000), stars(rng, 90, 900))
    d.add(rings(d, 540, 520, 380, cols=("#40d0e0", "#6a5ac0", "#fff4d6", "#3a7ae0"), seed=21))
    d.add(circle(540, 520, 420, "#0a1230", fo=0.45))
    d.add(moon(540, 520, 90))
    d.add(hills(1020, "#1a2448", 70, 5), hills(1120, "#141c38", 50, 6))
    d.add(path("M-60 1560 C240 1420 260 1240 560 1190 S900 1100 1140 1090", stroke="#2c2f3e", sw=110))
    d.add(path("M-60 1560 C240 1420 260 1240 560 1190 S900 1100 1140 1090", stroke="#ffd45e", sw=5, so=0.6))
    d.add(g(car_side("marro", lights=True), 520, 1205, s=0.28, rot=-6))
    d.add(poly([(600, 1170), (760, 1120), (760, 1190), (600, 1196)], "#fff2b0", fo=0.18))
    d.add(calm_bottom(d, "#0a0e1e", 1250, 1420))


@pic("vesk/page1")
def vesk_p1(d, c):
    """An obscure scientist devoted to his research; the story begins on a road one day. Vesk at
    his desk under a lamp late at night; through the window a road with passing lights."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#2a3454"))
    d.add(window(560, 160, 440, 520, "#101a36", seed=3))
    d.add(path("M560 640 Q780 560 1000 600", stroke="#ffd45e", sw=8, so=0.8))
    d.add(circle(700, 600, 8, "#fff2b0") + circle(860, 590, 8, "#ff6a5a"))
    d.add(rect(0, 980, 1080, 940, "#1e2640"))
    d.add(rect(40, 940, 1000, 50, "#6a4a3a", stroke=INK, sw=6) + rect(80, 990, 40, 380, "#4a3428") +
          rect(960, 990, 40, 380, "#4a3428"))
    d.add(fig("vesk", 430, 1320, 900, pose="think", expr="neutral", turn=0.6))
    d.add(rect(40, 940, 1000, 50, "#6a4a3a", stroke=INK, sw=6))
    d.add(poly([(150, 560), (250, 560), (330, 940), (40, 940)], "#ffd45e", fo=0.2))
    d.add(line(190, 940, 190, 620, "#3a3440", 12) + poly([(130, 560), (250, 560), (270, 620), (110, 620)], "#e2b04a",
                                                        stroke=INK, sw=5))
    for k in range(5):
        d.add(g(rect(-60, -40, 120, 80, "#f3efe6", stroke=INK, sw=3), 600 + k * 70, 920 - k * 6, rot=rng.uniform(-12, 12)))
    d.add(g(icon("flask"), 860, 860, s=0.7), g(icon("atom"), 300, 420, s=0.5))
    d.add(calm_bottom(d, "#141a2c", 1200, 1400))


@pic("vesk/page2")
def vesk_p2(d, c):
    """Vesk rides with Marro to the class reunion; a car ahead is about to break the rules. From the
    back seat: through the windscreen the blue car swerves over the centre line towards the
    oncoming yellow one (the crash itself is the overlays that follow)."""
    rng = c.rng
    ahead = []
    ahead.append(sky(d, NIGHT["sky0"], NIGHT["sky1"], 560))
    ahead.append(stars(rng, 30, 420))
    ahead.append(skyline(rng, 560, "#16203c", "#ffd45e", 60, 180))
    ahead.append(rect(0, 560, 1080, 500, "#141a2c"))
    ahead.append(road(d, 560, w_bottom=2200))
    ahead.append(g(car_front("other", beams=True), 400, 592, s=0.3))
    ahead.append(g(car_rear("ahead", brake=False), 575, 618, s=0.55, rot=-14))
    for k in range(3):
        ahead.append(line(680 + k * 16, 560 + k * 22, 730 + k * 16, 552 + k * 22, "#fff4d6", 5, so=0.5))
    ahead.append(poly([(650, 470), (690, 420), (730, 470)], "#ffd45e", stroke=INK, sw=4) +
                 rect(686, 434, 8, 22, INK) + circle(690, 462, 4, INK))
    d.add(car_interior(d, rng, "".join(ahead), vesk_expr="laugh", vesk_turn=0.7))


@pic("vesk/die1")
def vesk_die1(d, c):
    """The crash: the car ahead smashes back into us in a burst of light and glass."""
    d.add(rect(0, 0, 1080, 1920, "#1a1030"))
    d.add(speedlines(540, 760, 80, 1300, n=40, col="#ffd45e", op=0.35, seed=c.seed, w=14))
    d.add(burst(540, 760, 560, seed=c.seed, n=13))
    d.add(g(car_rear("ahead", brake=True), 540, 980, s=1.5, rot=-14))
    d.add(shards(540, 760, 520, seed=c.seed + 2, n=26))
    d.add(poly([(0, 1250), (1080, 1150), (1080, 1920), (0, 1920)], "#0e0a18"))


@pic("vesk1/die1")
def vesk1_die1(d, c):
    """The crash seen from the roadside: the blue car slams into Marro's red car, which lifts
    off its wheels in a burst."""
    rng = c.rng
    d.add(sky(d, "#2d2650", "#a05a5a", 1000), skyline(rng, 1000, "#4a2e4a", "#ffc45e", 100, 360))
    d.add(rect(0, 1000, 1080, 920, "#2a2030"), rect(0, 1170, 1080, 10, "#ffd45e"))
    d.add(burst(560, 980, 380, seed=c.seed, n=12))
    d.add(g(car_side("marro", heads=[("marro", "shock"), ("vesk", "shock")], crumple=40), 330, 1160, s=0.9, rot=-16))
    d.add(g(car_side("ahead", crumple=60), 820, 1130, sx=-0.85, sy=0.85, rot=10))
    d.add(shards(560, 960, 360, seed=c.seed + 1, n=22))
    d.add(speedlines(560, 980, 420, 1000, n=26, col="#fff3b0", op=0.4, seed=c.seed))
    d.add(calm_bottom(d, "#140f1c", 1260, 1420))


@pic("vesk/die2")
def vesk_die2(d, c):
    """Death: a dark red flash, Vesk's fallen silhouette, his glasses beside him."""
    d.add(death_flash(d, seed=c.seed, who="vesk", y=1080))
    d.add(glasses_prop(300, 1100, 0.9, rot=-20, cracked=True))


@pic("vesk1/die2")
def vesk1_die2(d, c):
    """Death again: the red flash seen through a shattered windscreen; Vesk's silhouette slumps."""
    rng = c.rng
    d.add(death_flash(d, seed=c.seed, who="vesk", y=1150, flip=True, col="#5a0a14"))
    for k in range(14):
        a = k * 0.45 + rng.uniform(-0.1, 0.1)
        r1 = rng.uniform(500, 1100)
        d.add(pline([(620, 640), (620 + math.cos(a) * r1 * 0.4, 640 + math.sin(a) * r1 * 0.4 + rng.uniform(-30, 30)),
                     (620 + math.cos(a) * r1, 640 + math.sin(a) * r1)], "#ffd0c8", 4, so=0.55))
    for r in (90, 200, 330):
        d.add(circle(620, 640, r, stroke="#ffd0c8", sw=3, so=0.35))
    d.add(glasses_prop(790, 1180, 0.8, rot=18))


@pic("vesk/page3")
def vesk_p3(d, c):
    """Vesk: is his life ending already, so easily, before his dream has even begun. He lies on
    the night road, glasses cracked, a fading dream of his invention above him."""
    rng = c.rng
    d.add(sky(d, "#0a1230", "#24305a", 1200), stars(rng, 70, 1000))
    d.add(rect(0, 1000, 1080, 920, "#1a1e30"))
    d.add(line(0, 1020, 1080, 990, "#ffd45e", 10, so=0.5))
    d.add(thought(330, 180, 520, 400, 420, 900, col="#2c3f72", edge="#8fa8e0", seed=3))
    d.add(g(instrument(0, 0, 0.9, glow="#9fd8f0"), 590, 470))
    d.add(g(icon("atom"), 450, 300, s=0.5), g(icon("star"), 740, 270, s=0.35))
    d.add(circle(470, 1130, 260, "#ffd45e", fo=0.06))
    d.add(g(g(person("vesk", "limp", "sad", turn=0.6), -320, 0, rot=84), 540, 1110, s=0.95))
    d.add(glasses_prop(820, 1150, 0.7, rot=14))
    d.add(calm_bottom(d, "#10131f", 1250, 1420))


@pic("vesk/page4")
def vesk_p4(d, c):
    """The scientist's life ended before it began. Chapter end: his cracked glasses on the
    empty road under a street lamp; far away the wreck smoulders."""
    rng = c.rng
    d.add(sky(d, "#0a0f24", "#1c2748", 900), stars(rng, 40, 700))
    d.add(hills(880, "#141c38", 40, 9))
    d.add(rect(0, 880, 1080, 1040, "#12172a"))
    d.add(road(d, 880, col="#1e2232", edge="#6a6a78", dash="#8a7a4a", w_bottom=1700))
    d.add(wreck(300, 930, 0.25, seed=4))
    d.add(streetlamp(900, 1300, 900, 1.3, flip=True))
    d.add(ellipse(620, 1210, 260, 60, "#ffd45e", fo=0.12))
    d.add(glasses_prop(600, 1200, 1.5, rot=-8))
    d.add(calm_bottom(d, "#0b0e1a", 1280, 1440))


# ================================================================ scene Vesk1
@pic("vesk1/page0")
def vesk1_p0(d, c):
    """The story begins on a road one day. Seen from above at dusk: a highway curving through the
    fields, the little red car on it."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#6a8a5a"))
    for k in range(9):
        d.add(poly([(k * 140 - 200, 0), (k * 140 - 60, 0), (k * 140 + 240, 1920), (k * 140 + 100, 1920)],
                   rng.choice(["#7a9a62", "#5f7f52", "#8aa46a", "#6f8f5a"])))
    d.add(path("M300 -20 C420 400 200 700 520 1000 S760 1500 700 1940", stroke="#3a3a48", sw=230))
    d.add(path("M300 -20 C420 400 200 700 520 1000 S760 1500 700 1940", stroke="#ffd45e", sw=8, so=0.8))
    for x, y in ((880, 300), (140, 900), (940, 1100), (120, 300)):
        d.add(circle(x, y, 70, "#4f7a44", stroke=INK, sw=5) + circle(x - 20, y - 20, 30, "#6a9a5a"))
    d.add(g(car_top("marro"), 330, 640, s=0.42, rot=-8))
    d.add(g(car_top("grey"), 390, 190, s=0.38, rot=170))
    d.add(rect(0, 0, 1080, 1920, "#e0875a", fo=0.18))
    d.add(calm_bottom(d, "#2a2030", 1200, 1420))


@pic("vesk1/page1")
def vesk1_p1(d, c):
    """Vesk chats on about his experiments beside Marro, who never cared for science and hardly
    listens. Through the windscreen: Vesk beaming, a bubble full of science; Marro bored."""
    rng = c.rng
    m = MOOD["dusk"]
    d.add(sky(d, m["sky0"], m["sky1"], 600), skyline(rng, 520, "#4a2e4a", "#ffc45e", 80, 240))
    d.add(windshield_view(d, "smug", "laugh", vesk_pose="shrug"))
    d.add(bubble(60, 90, 560, 300, 300, 560))
    d.add(icon("atom", 170, 240, 150), icon("flask", 340, 240, 150), icon("wave", 500, 240, 140))
    d.add(g(path("M0 0 q20 -30 40 0 q20 30 40 0", stroke=INK, sw=5), 820, 560))
    d.add(circle(900, 500, 14, "#fbf6ee", stroke=INK, sw=3) + circle(930, 460, 22, "#fbf6ee", stroke=INK, sw=3))


@pic("vesk1/page2")
def vesk1_p2(d, c):
    """Vesk invites Marro to see what he made; Marro feels he has heard those words before (Vesk's
    warning cry ends the page and leads into the crash overlays). Vesk talking happily, Marro at the
    wheel puzzled, a deja-vu swirl over him."""
    rng = c.rng
    m = MOOD["dusk"]
    d.add(sky(d, m["sky0"], "#a05a5a", 600), skyline(rng, 520, "#4a2e4a", "#ffc45e", 80, 240))
    d.add(windshield_view(d, "worried", "laugh", vesk_pose="sit_talk", marro_pose="drive"))
    d.add(swirl(860, 300, 60), swirl(700, 250, 34))


@pic("vesk1/page3")
def vesk1_p3(d, c):
    """In pain, Vesk asks whether it ends before he has done anything; he is unwilling. His hand
    reaches up to a bright star — his dream — over the wreck."""
    rng = c.rng
    d.add(sky(d, "#0a1230", "#3a2a4a", 1200), stars(rng, 60, 900))
    d.add(circle(760, 300, 60, "#fff4d6") + circle(760, 300, 140, "#fff4d6", fo=0.12) +
          poly(star(760, 300, 110, 20, 4), "#fff4d6", fo=0.6))
    d.add(rect(0, 1100, 1080, 820, "#1a1626"))
    d.add(wreck(820, 1150, 0.5, seed=7, flip=True))
    d.add(lying("vesk", 440, 1260, 760, flip=True, pose=dict(ra=(20, 10), la=(-100, -120), rl=(8, 2), ll=(-6, -4)),
                expr="pain", turn=0.5))
    d.add(pline([(560, 820), (640, 600), (720, 400)], "#fff4d6", 4, so=0.4))
    d.add(calm_bottom(d, "#120f1c", 1250, 1420))


@pic("vesk1/page4")
def vesk1_p4(d, c):
    """The scientist's life ended before it began. Chapter end: his workshop at home, dark, the
    thing he made for Marro under a cloth, moonlight on an empty chair."""
    d.add(rect(0, 0, 1080, 1920, "#1e2640"))
    d.add(window(120, 200, 380, 460, "#101a36", seed=5))
    d.add(poly([(120, 660), (500, 660), (900, 1300), (300, 1300)], "#9fb8e0", fo=0.1))
    d.add(rect(0, 1040, 1080, 880, "#161c30"))
    d.add(rect(520, 860, 500, 40, "#4a3a3a", stroke=INK, sw=5) + rect(560, 900, 30, 300, "#3a2a2a") +
          rect(950, 900, 30, 300, "#3a2a2a"))
    d.add(path("M600 862 Q620 640 770 620 Q920 640 940 862Z", "#d8d2c6", stroke=INK, sw=5))
    d.add(path("M650 860 Q680 720 700 700 M800 860 Q820 720 860 700", stroke="#b8b0a2", sw=5))
    d.add(rect(280, 900, 200, 30, "#4a3a3a", stroke=INK, sw=4) + rect(300, 700, 30, 230, "#4a3a3a", stroke=INK, sw=4) +
          rect(300, 930, 20, 240, "#3a2a2a") + rect(440, 930, 20, 240, "#3a2a2a"))
    d.add(g(path("M0 0 C-20 -40 30 -60 0 -110", stroke="#8fa8e0", sw=4, so=0.5), 770, 600))
    d.add(calm_bottom(d, "#10131f", 1230, 1400))


# ================================================================ scene Vesk2
@pic("vesk2/page0")
def vesk2_p0(d, c):
    """The story begins on a road one day: a bright morning, the red car coming up the road
    between the fields."""
    d.add(sky(d, "#8fc6e0", "#f3e2bf", 760), circle(820, 260, 90, "#fff6d8"))
    for k in range(3):
        d.add(g(ellipse(0, 0, 110, 34, WHITE, fo=0.9) + ellipse(50, -20, 70, 34, WHITE, fo=0.9), 200 + k * 330,
                180 + (k % 2) * 90))
    d.add(hills(760, "#8ab06a", 60, 3), rect(0, 760, 1080, 1160, "#a8c07a"))
    d.add(road(d, 760, col="#5a5a66", edge="#f3efe6", dash="#f3efe6", w_bottom=1500))
    d.add(g(car_front("other", beams=False), 540, 1080, s=1.0).replace("#e9b949", "#d7443a").replace("#c09030", "#a8312a"))
    for x in (140, 940):
        d.add(rect(x - 10, 900, 20, 140, "#6a4a3a") + circle(x, 870, 70, "#5f8f4a", stroke=INK, sw=5))
    d.add(calm_bottom(d, "#5a6a4a", 1250, 1420))


@pic("vesk2/page1")
def vesk2_p1(d, c):
    """On the way to the reunion Vesk can't wait to share his wave-particle experiment: he holds up
    the double-slit stripes on a sheet while Marro drives."""
    d.add(sky(d, "#8fc6e0", "#f3e2bf", 700), hills(560, "#8ab06a", 50, 4))
    d.add(windshield_view(d, "neutral", "laugh", vesk_pose="hold_up"))
    d.add(g(kit.ICONS["slits"](), 330, 600, s=1.3, rot=-6))
    d.add(g(icon("atom"), 200, 260, s=0.5), g(icon("wave"), 880, 260, s=0.4))


@pic("vesk2/page2")
def vesk2_p2(d, c):
    """Vesk invites Marro; to his surprise Marro eagerly agrees (then Vesk cries a warning, which ends
    the page and leads into the near miss). Marro's thumbs-up grin, Vesk talking, a little star of
    delight."""
    d.add(sky(d, "#8fc6e0", "#f3e2bf", 700), hills(560, "#8ab06a", 50, 5))
    d.add(windshield_view(d, "grin", "laugh", vesk_pose="sit_talk", marro_pose=dict(ra=(140, 170), la=(-30, 40),
                                                                                     rl=(4, 2), ll=(-4, -2), sit=True)))
    d.add(poly(star(900, 300, 50, 20, 5), "#ffd45e", stroke=INK, sw=4))


@pic("vesk2/die1")
def vesk2_die1(d, c):
    """Near miss, one: the car ahead swerves right into our lane, brake lights blazing."""
    d.add(sky(d, "#8fc6e0", "#f3e2bf", 700), hills(700, "#8ab06a", 40, 6), rect(0, 700, 1080, 1220, "#a8c07a"))
    d.add(road(d, 700, col="#5a5a66", edge="#f3efe6", dash="#f3efe6", w_bottom=2400))
    d.add(g(car_rear("ahead", brake=True), 560, 1180, s=2.1, rot=-16))
    d.add(speedlines(560, 900, 300, 1200, n=30, col="#ffffff", op=0.5, seed=3, w=10))
    d.add(rect(0, 0, 1080, 1920, "#ff3a2a", fo=0.12))
    d.add(path("M-20 1500 Q540 1380 1100 1500 L1100 1920 L-20 1920Z", "#d7443a", stroke=INK, sw=6))


@pic("vesk2/die2")
def vesk2_die2(d, c):
    """Near miss, two: Marro yanks the wheel hard, eyes sharp, motion arcs round his hands."""
    d.add(rect(0, 0, 1080, 1920, "#2a2630"))
    d.add(speedlines(540, 760, 200, 1300, n=34, col="#ffd45e", op=0.3, seed=4, w=10))
    d.add(fig("marro", 540, 2200, 2000, pose=dict(ra=(40, 120), la=(-60, -10), rl=(4, 2), ll=(-4, -2), sit=True),
              expr="determined", turn=0.4))
    d.add(g(circle(0, 0, 380, stroke="#1a1820", sw=60) + line(-380, 0, 380, 0, "#1a1820", 44) + circle(0, 0, 80, "#1a1820"),
            540, 1350, rot=-35))
    d.add(path(arc(540, 1350, 470, -80, 10), stroke="#fff4d6", sw=14, cap="round", so=0.8))
    d.add(path(arc(540, 1350, 520, -70, 0), stroke="#fff4d6", sw=8, cap="round", so=0.5))
    d.add(poly([(1000, 1080), (1060, 1160), (960, 1150)], "#fff4d6"))


@pic("vesk2/die3")
def vesk2_die3(d, c):
    """Near miss, three: from above, the red car swerves clear past the crash, skid marks behind."""
    d.add(rect(0, 0, 1080, 1920, "#a8c07a"))
    d.add(rect(260, 0, 560, 1920, "#5a5a66"))
    for y in range(0, 1920, 160):
        d.add(rect(532, y, 16, 90, "#f3efe6"))
    d.add(path("M700 1500 C700 1200 360 1100 380 700", stroke="#2a2a30", sw=20, so=0.6))
    d.add(path("M780 1500 C780 1200 440 1100 460 700", stroke="#2a2a30", sw=20, so=0.6))
    d.add(g(car_top("marro"), 420, 600, s=0.7, rot=-14))
    d.add(g(car_top("ahead", brake=True), 690, 1010, s=0.65, rot=38))
    d.add(g(car_top("other"), 720, 1250, s=0.65, rot=150))
    d.add(burst(720, 1120, 150, seed=5, n=9))
    d.add(speedlines(420, 500, 160, 420, n=12, col=WHITE, op=0.6, seed=6))


@pic("vesk2/page3")
def vesk2_p3(d, c):
    """Marro: that was close. Vesk admires his reflexes; Marro laughs it off as luck. The two by
    the car on the verge, the crash smoking far behind."""
    rng = c.rng
    d.add(sky(d, "#8fc6e0", "#f3e2bf", 800), circle(860, 220, 90, "#fff6d8"), clouds(rng, 4, 120, 520))
    d.add(hills(800, "#8ab06a", 50, 7), rect(0, 800, 1080, 1120, "#a8c07a"))
    d.add(poly([(380, 800), (520, 800), (1300, 1920), (-300, 1920)], "#5a5a66"))
    d.add(wreck(300, 830, 0.24, seed=8))
    d.add(g(car_side("marro"), 250, 1160, s=0.75, sx=-0.75, sy=0.75))
    d.add(fig("marro", 620, 1320, 600, pose=dict(ra=(150, -150), la=(-20, -10), rl=(6, 2), ll=(-6, -2)), expr="laugh",
              turn=-0.3))
    d.add(fig("vesk", 880, 1330, 600, pose="point_l", expr="shock", turn=-0.5))
    d.add(sweat(960, 800), shock_lines(880, 720, 80))
    d.add(calm_bottom(d, "#6a7a52", 1300, 1450))


@pic("vesk2/page4")
def vesk2_p4(d, c):
    """The accident was narrowly avoided — an ordinary mishap to Vesk, yet the turning point of
    everything: the red car at a fork where one road glows."""
    d.add(sky(d, "#f3c48a", "#e98a6a", 760), circle(540, 640, 140, "#fff1c8", fo=0.8))
    d.add(hills(760, "#b86a6a", 40, 8), rect(0, 760, 1080, 1160, "#8a6a5a"))
    d.add(path("M540 1700 C540 1300 540 1200 540 1100 C500 900 200 850 80 760", stroke="#4a3a44", sw=160))
    d.add(path("M540 1100 C580 900 880 850 1000 760", stroke="#4a3a44", sw=160))
    d.add(path("M540 1100 C580 900 880 850 1000 760", stroke="#ffd45e", sw=40, so=0.5))
    d.add(g(rect(-10, -220, 20, 220, "#6a4a3a") + poly([(10, -210), (160, -210), (190, -180), (160, -150), (10, -150)],
                                                         "#f3efe6", stroke=INK, sw=4) +
            poly([(-10, -140), (-160, -140), (-190, -110), (-160, -80), (-10, -80)], "#f3efe6", stroke=INK, sw=4),
            540, 1050))
    d.add(g(car_side("marro"), 540, 1360, s=0.42, sx=0.42, sy=0.42))
    d.add(calm_bottom(d, "#4a3a44", 1300, 1450))


@pic("vesk2/page5")
def vesk2_p5(d, c):
    """Marro changed, sought danger, said he couldn't die; Vesk found no answer in any book and
    worried; then word came that Marro died fighting robbers. Vesk slumped at his bench, papers
    everywhere, Marro's photo with a black ribbon, rain on the window."""
    rng = c.rng
    lab_ = lab(d, rng, floor_y=1150)
    d.add(lab_, rect(0, 0, 1080, 1920, "#1e2a3a", fo=0.55))
    d.add(window(80, 120, 360, 420, "#3a4a6a", night=False, seed=2))
    for _ in range(30):
        x, y = rng.uniform(80, 440), rng.uniform(120, 540)
        d.add(line(x, y, x - 8, y + 30, "#9fb8e0", 3, so=0.7))
    d.add(bench(100, 1000, 880))
    d.add(fig("vesk", 540, 1200, 820, pose="cover", expr="sad"))
    d.add(rect(100, 1000, 880, 34, "#c8d6cc", stroke=INK, sw=5))
    d.add(g(rect(-90, -120, 180, 230, "#2a2226", stroke=INK, sw=5) + rect(-70, -100, 140, 190, "#f3e2bf") +
            g(person("marro", "stand", "grin"), 0, 90, s=0.28) + poly([(-90, -120), (-40, -120), (-90, -70)], INK),
            840, 880))
    for k in range(7):
        d.add(g(rect(-60, -40, 120, 80, "#f3efe6", stroke=INK, sw=3) + line(-40, -10, 40, -10, "#8a8f9a", 4) +
                line(-40, 10, 20, 10, "#8a8f9a", 4), rng.uniform(120, 960), rng.uniform(1040, 1250), rot=rng.uniform(-40, 40)))
    d.add(g(kit.ICONS["book"](), 220, 950, s=0.6, rot=-10))
    d.add(calm_bottom(d, "#1a2230", 1250, 1420))


@pic("vesk2/page6")
def vesk2_p6(d, c):
    """The scientist's life was cut short before it had fully begun. Chapter end: the lab with the
    light off, the white coat hanging on its hook, rain outside."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#1a2430"))
    d.add(window(560, 160, 420, 520, "#2a3a5a", night=False, seed=8))
    for _ in range(40):
        x, y = rng.uniform(560, 980), rng.uniform(160, 680)
        d.add(line(x, y, x - 8, y + 30, "#9fb8e0", 3, so=0.6))
    d.add(rect(0, 1100, 1080, 820, "#121a24"))
    d.add(circle(300, 300, 16, "#8a8f9a"))
    d.add(path("M300 300 L220 360 L180 1040 L420 1040 L380 360Z", "#dcd6ca", stroke=INK, sw=6, join="round"))
    d.add(pline([(260, 360), (300, 640), (300, 1040)], "#b8b0a2", 6))
    d.add(line(180, 380, 120, 900, "#dcd6ca", 50) + line(420, 380, 480, 900, "#dcd6ca", 50))
    d.add(rect(320, 500, 40, 50, "#b8b0a2"))
    d.add(g(kit.ICONS["flask"](), 760, 1000, s=0.6) + rect(600, 1060, 360, 30, "#3a4a4a", stroke=INK, sw=4))
    d.add(calm_bottom(d, "#0e141c", 1200, 1400))


# ================================================================ scene Vesk3
def robber_fight(d, rng, flying=True, bg="mall"):
    """Marro, the Backpack Hero, knocks a robber flat in the mall."""
    d.add(mall(d, rng, floor_y=1080))
    d.add(fig("marro", 330, 1320, 700, pose="fight", expr="determined", pack=True, turn=0.5))
    d.add(g(g(person("robber", "limp", "shock", knife=False), -320, 0, rot=-70), 780, 1120, s=0.8))
    d.add(burst(640, 820, 120, seed=3, cols=("#fff3b0", "#ffd45e", "#ff7a2a"), n=9))
    d.add(g(KNIFE, 900, 700, s=1.2, rot=130))
    d.add(speedlines(640, 820, 140, 320, n=12, col=INK, op=0.6, seed=4, w=5))


@pic("vesk3/page0")
def vesk3_p0(d, c):
    """The story begins with the survival of the road accident: from above, the red car's long
    swerve round the wreck, and the morning sun."""
    d.add(rect(0, 0, 1080, 1920, "#a8c07a"))
    d.add(rect(300, 0, 480, 1920, "#5a5a66"))
    for y in range(0, 1920, 160):
        d.add(rect(532, y, 16, 90, "#f3efe6"))
    d.add(path("M640 1400 C640 1100 380 1000 400 760 C420 560 620 480 620 200", stroke="#2a2a30", sw=18, so=0.55))
    d.add(path("M710 1400 C710 1100 450 1000 470 760 C490 560 690 480 690 200", stroke="#2a2a30", sw=18, so=0.55))
    d.add(g(car_top("marro"), 655, 190, s=0.6, rot=4))
    d.add(g(car_top("ahead"), 700, 1000, s=0.6, rot=60) + g(car_top("other"), 720, 1200, s=0.6, rot=140))
    d.add(smoke(700, 1080, 180, seed=2, col="#6a6a78"))
    d.add(rect(0, 0, 1080, 1920, "#ffd45e", fo=0.12))
    d.add(calm_bottom(d, "#4a5a3a", 1260, 1420))


@pic("vesk3/page1")
def vesk3_p1(d, c):
    """After the accident Marro seeks danger and fights robbers, saying he comes back after every
    death and wins with the right tools; Vesk half believes him. Marro as the Backpack Hero over
    the city, his tools round him; Vesk doubtful at the side."""
    rng = c.rng
    d.add(sky(d, "#f3c48a", "#e98a6a", 1000), skyline(rng, 1100, "#b86a6a", "#fff1c8", 200, 600, lit=0.3))
    d.add(rect(0, 1100, 1080, 820, "#7a4a4a"))
    d.add(circle(420, 720, 400, "#fff1c8", fo=0.25))
    d.add(props_ring(420, 700, 390, ["umbrella", "shield", "mirror", "mask", "glasses", "balm"], size=110, rot0=-150))
    d.add(fig("marro", 420, 1200, 700, pose="hips", expr="grin", pack=True))
    d.add(fig("vesk", 920, 1330, 560, pose="think", expr="worried", turn=-0.6))
    d.add(thought(780, 600, 200, 150, 880, 780, seed=4) + g(path("M-20 20 Q-20 -30 10 -30 Q40 -30 30 0 Q20 14 8 20 L8 34",
                                                             stroke=INK, sw=10, cap="round") + circle(8, 56, 7, INK), 880, 660))
    d.add(calm_bottom(d, "#5a3a3a", 1300, 1450))


@pic("vesk3/page2")
def vesk3_p2(d, c):
    """Vesk searches the libraries in vain while Marro needs ever stranger props; he fears the
    power may vanish and resolves to talk him out of it. Vesk among towers of books."""
    rng = c.rng
    d.add(library(d, rng, floor_y=1220))
    for k, (x, h) in enumerate(((160, 7), (880, 9), (300, 4))):
        for j in range(h):
            d.add(rect(x - 70 + rng.uniform(-8, 8), 1220 - (j + 1) * 44, 140, 40,
                       rng.choice(["#b84a3a", "#3a6a8a", "#e2b04a", "#4a8a5a", "#8a4a7a"]), stroke=INK, sw=3))
    d.add(fig("vesk", 580, 1330, 760, pose="hold", expr="worried", turn=0.2,
              hold=g(kit.ICONS["book"](), 0, 0, s=0.7)))
    d.add(thought(620, 120, 400, 260, 640, 520, seed=7) + icon("mask", 730, 250, 110) + icon("mirror", 900, 250, 110))
    d.add(sweat(690, 700))
    d.add(calm_bottom(d, "#3a2a20", 1280, 1440))


@pic("vesk3/page3")
def vesk3_p3(d, c):
    """One day Marro beats a robber once again: a flying kick in the mall, the knife spinning away."""
    robber_fight(d, c.rng)
    d.add(calm_bottom(d, "#8a7a60", 1300, 1440))


@pic("vesk3/page4")
def vesk3_p4(d, c):
    """Home again: Marro boasts of dying a hundred times dodging bullets; Vesk lists the props and
    begs him to stop; Marro hits on a way to earn money with his power and won't need Vesk any
    more; Vesk falls silent. Marro lounging with coins in his eyes, Vesk standing mute."""
    rng = c.rng
    d.add(home_room(d, rng, floor_y=1150, night=True))
    d.add(fig("marro", 330, 1180, 620, pose="sit_talk", expr="grin", turn=0.4, pack=False))
    d.add(rect(40, 1020, 660, 150, "#4f7f9f", rx=36, stroke=INK, sw=6))
    d.add(g(backpack(0.55), 620, 1140))
    d.add(thought(80, 180, 420, 280, 290, 560, seed=9) + icon("coin", 200, 320, 120) + icon("money", 360, 300, 130) +
          icon("star", 300, 400, 70))
    d.add(fig("vesk", 850, 1330, 760, pose="stand", expr="sad", turn=-0.5))
    d.add(g(path("M0 0 h20 M34 0 h20 M68 0 h20", stroke=INK, sw=10, cap="round"), 800, 500))
    d.add(calm_bottom(d, "#5a4030", 1300, 1450))


def show_title(d, rng, who="marro_star"):
    d.add(studio(d, rng, floor_y=1060))
    d.add(confetti(rng, 70, 0, 1000))
    d.add(fig(who, 540, 1180, 760, pose="armsup", expr="grin"))
    d.add(poly(star(540, 330, 120, 50, 5), "#ffd45e", fo=0.25))


@pic("vesk3/page5", "vesk4/page0")
def vesk3_p5(d, c):
    """The show announces the famous magician Marro: spotlights, confetti, arms up on the stage."""
    rng = c.rng
    if c.key == "vesk4/page0":
        # the famous escape act, as a show poster: the lit maze gate and Marro's silhouette
        d.add(studio(d, rng, floor_y=1150, audience=False))
        d.add(maze_gate(d, rng, floor_y=1150, open_="lit"))
        d.add(g(silhouette(person("marro_star", "armsup", "grin"), "#0a0610"), 540, 1150, s=0.62))
        d.add(confetti(rng, 50, 0, 700))
        d.add(audience_row(rng, 1380, 1.0, "#0c0716", lights=True))
        return
    show_title(d, rng)
    d.add(calm_bottom(d, "#0c0716", 1300, 1450))


def host_scene(d, rng, *, screen=None, host_x=300, host_pose="point", host_expr="laugh", extra=None, flip=False,
               floor_y=1080):
    d.add(studio(d, rng, floor_y=floor_y, screen=screen))
    d.add(fig("host", host_x, floor_y + 250, 760, pose=host_pose, expr=host_expr, mic=True, flip=flip,
              turn=0.4 if not flip else 0.4))
    if extra:
        d.add(extra)


@pic("vesk3/page6")
def vesk3_p6(d, c):
    """Host: today's challenge — the world's largest killing maze, on the big screen."""
    host_scene(d, c.rng, screen=maze_screen(seed=c.seed), host_x=260, host_pose="point")
    d.add(calm_bottom(d, "#0c0716", 1330, 1460))


@pic("vesk3/page7")
def vesk3_p7(d, c):
    """Host: deadly traps everywhere; three hundred forks and only one way out. The maze map
    fills the view, traps glowing, the single exit marked."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#1a0f2e"))
    d.add(maze_map(90, 140, 900, 900, n=13, seed=c.seed, wall="#e0409a"))
    for k in range(6):
        x, y = 150 + rng.uniform(0, 780), 200 + rng.uniform(0, 780)
        d.add(icon(rng.choice(["skull", "knife", "laser"]), x, y, 80))
    d.add(poly([(940, 1060), (1000, 1060), (970, 1120)], "#3fff9f"))
    d.add(fig("host", 880, 1330, 420, pose="armsup", expr="shock", mic=True))
    d.add(calm_bottom(d, "#0c0716", 1300, 1440))


@pic("vesk3/page8")
def vesk3_p8(d, c):
    """Host: an impossible task; the show has invited Marro's friend Vesk — can Marro make it?
    The host holds the mic out to Vesk at the guest desk, a camera on them."""
    rng = c.rng
    d.add(studio(d, rng, floor_y=1080, audience=False))
    d.add(fig("host", 300, 1330, 720, pose="point", expr="laugh", mic=True, turn=0.6))
    d.add(fig("vesk", 780, 1330, 680, pose="sit", expr="worried", turn=-0.5))
    d.add(rect(560, 1080, 480, 260, "#3b1a5a", stroke=INK, sw=6) + rect(560, 1080, 480, 30, "#e0409a"))
    d.add(g(rect(-90, -60, 180, 120, "#2a2630", rx=16, stroke=INK, sw=5) + circle(90, 0, 50, "#1a1820", stroke=INK, sw=5) +
            circle(90, 0, 26, "#40d0e0"), 120, 700, rot=10))
    d.add(audience_row(rng, 1430, 1.1, "#0c0716"))


@pic("vesk3/page9")
def vesk3_p9(d, c):
    """Vesk: he is worried, but he can only trust him. A close-up under the spotlight, the stage's
    lit arc behind his head."""
    d.add(rect(0, 0, 1080, 1920, "#1a0f2e"))
    d.add(path(arc(540, 1000, 560, -70, 70), stroke="#e0409a", sw=12, so=0.5))
    for k in range(9):
        a = math.radians(-64 + k * 16)
        d.add(circle(540 + 560 * math.sin(a), 1000 - 560 * math.cos(a), 9, "#fff4d6", fo=0.7))
    d.add(poly([(440, 0), (640, 0), (1000, 1500), (80, 1500)], "#fff4d6", fo=0.12))
    d.add(closeup("vesk", 540, s=3.6, pose="stand", expr="worried", turn=0.1))
    d.add(sweat(790, 700), sweat(300, 760))


@pic("vesk3/page10")
def vesk3_p10(d, c):
    """Host: an ambiguous answer — into the maze, Marro! Vesk watches his back go through the gate."""
    rng = c.rng
    d.add(studio(d, rng, floor_y=1150, audience=False, beams=False))
    d.add(maze_gate(d, rng, floor_y=1150))
    d.add(fig("marro_star", 540, 1180, 420, back=True, pose="wave"))
    d.add(fig("vesk", 200, 1900, 1100, back=True, pose="stand"))
    d.add(fig("host", 930, 1340, 520, pose="armsup", expr="laugh", mic=True, turn=-0.5))


@pic("vesk3/die1")
def vesk3_die1(d, c):
    """The maze's machine guns: muzzle flashes in the dark walls, Marro's silhouette falls; red flash."""
    rng = c.rng
    d.add(death_flash(d, seed=c.seed, who="marro", y=1120))
    for k in range(6):
        x = 60 if k % 2 == 0 else 1020
        y = 300 + k * 120
        d.add(burst(x, y, 70, seed=k, cols=("#fff3b0", "#ffd45e", "#ff7a2a"), n=7))
        d.add(line(x, y, 540 + rng.uniform(-200, 200), 1000 + rng.uniform(-80, 80), "#ffd45e", 5, so=0.6))


@pic("vesk3/page11")
def vesk3_p11(d, c):
    """Marro died on camera; the sight haunts Vesk, who leaves his home town for good. Vesk with a
    suitcase on the road out of town at dusk, a dead TV behind him."""
    rng = c.rng
    d.add(sky(d, "#2d2650", "#e0875a", 900), circle(760, 760, 120, "#ffd08a", fo=0.8))
    d.add(skyline(rng, 900, "#4a2e4a", "#ffc45e", 100, 300))
    d.add(rect(0, 900, 1080, 1020, "#3a2e3e"))
    d.add(road(d, 900, col="#2a2030", edge="#8a7a8a", dash="#8a7a4a", vx=760, w_bottom=1400))
    d.add(fig("vesk", 560, 1330, 700, back=True, pose="walk",
              hold=rect(-50, 0, 100, 90, "#8a5a3a", rx=12, stroke=INK, sw=5)))
    d.add(tv_set(80, 980, 220, 160, off=True))
    d.add(calm_bottom(d, "#1a1424", 1300, 1440))


# ================================================================ scene Vesk4
@pic("vesk4/page1")
def vesk4_p1(d, c):
    """The show announces Marro; ignoring Vesk he turns his power into magic acts, fame and stakes
    grow, the shows get a host and guests, and Vesk is one of the invited guests. Marro bows to a
    roaring crowd; in the guests' box a small, uneasy Vesk."""
    rng = c.rng
    d.add(studio(d, rng, floor_y=1000, audience=False))
    d.add(confetti(rng, 40, 0, 700))
    d.add(fig("marro_star", 420, 1120, 700, pose="wave", expr="smug", turn=0.4))
    d.add(rect(700, 820, 340, 260, "#3b1a5a", stroke=INK, sw=6) + rect(700, 820, 340, 26, "#40d0e0"))
    d.add(fig("vesk", 800, 1000, 300, pose="sit", expr="worried"))
    d.add(fig("man", 950, 1000, 290, pose="sit", expr="smile"))
    d.add(rect(700, 960, 340, 120, "#3b1a5a", stroke=INK, sw=6))
    d.add(audience_row(rng, 1260, 1.0, "#140a22", lights=True))
    d.add(audience_row(rng, 1380, 1.2, "#0c0716", lights=True))


@pic("vesk4/page2")
def vesk4_p2(d, c):
    """Host: today's challenge — the world's largest killing maze. Low view up at the host before
    the towering maze walls."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#1a0f2e"))
    d.add(maze_gate(d, rng, floor_y=1250, glow="#40d0e0"))
    d.add(fig("host", 760, 1400, 820, pose="stop", expr="laugh", mic=True, turn=-0.4, flip=True))
    d.add(confetti(rng, 30, 0, 500))
    d.add(calm_bottom(d, "#0c0716", 1330, 1460))


@pic("vesk4/page3")
def vesk4_p3(d, c):
    """Host: traps everywhere; three hundred forks, one way out. Inside a corridor: floor spikes,
    a saw blade, gun slits in the walls, the passage forking."""
    d.add(rect(0, 0, 1080, 1920, "#1a0f2e"))
    d.add(poly([(0, 0), (400, 500), (400, 1000), (0, 1400)], "#3a2a4a", stroke=INK, sw=5))
    d.add(poly([(1080, 0), (680, 500), (680, 1000), (1080, 1400)], "#3a2a4a", stroke=INK, sw=5))
    d.add(rect(400, 500, 280, 500, "#2a1a3a"))
    d.add(rect(440, 560, 80, 440, "#0a0610") + rect(560, 560, 80, 440, "#0a0610"))
    d.add(poly([(0, 1400), (400, 1000), (680, 1000), (1080, 1400)], "#24123a"))
    for k in range(7):
        x = 200 + k * 100
        d.add(poly([(x - 30, 1300), (x, 1200), (x + 30, 1300)], "#c8ccd4", stroke=INK, sw=4))
    d.add(circle(220, 600, 110, "#c8ccd4", stroke=INK, sw=6) + poly(star(220, 600, 130, 100, 14), "#c8ccd4",
                                                                     stroke=INK, sw=4) + circle(220, 600, 20, INK))
    for k in range(3):
        y = 300 + k * 200
        d.add(rect(900, y, 120, 40, "#0a0610", stroke="#e0409a", sw=4) + circle(930, y + 20, 10, "#ff3a2a"))
    d.add(fig("host", 140, 1330, 380, pose="point", expr="shock", mic=True))
    d.add(calm_bottom(d, "#0c0716", 1330, 1460))


@pic("vesk4/page4")
def vesk4_p4(d, c):
    """Host: an impossible task; he asks Vesk, the old friend, whether Marro can make it. The
    camera's view: Vesk on the studio monitor, the mic pushed at him."""
    rng = c.rng
    d.add(studio(d, rng, floor_y=1180, audience=False, beams=False))
    content = rect(0, 0, 760, 520, "#3b1a5a") + circle(380, 300, 220, "#e0409a", fo=0.25) + g(
        person("vesk", "stand", "shock", turn=0.2, bust=True), 380, 820, s=1.18)
    d.add(tv_set(160, 250, 760, 520, content, stand=False))
    d.add(g(MIC, 780, 760, s=4, rot=-40))
    d.add(fig("host", 900, 1400, 600, pose="point_l", expr="laugh", mic=True, turn=-0.5))
    d.add(g(rect(-150, -100, 300, 200, "#2a2630", rx=20, stroke=INK, sw=6) + circle(-150, 0, 80, "#1a1820", stroke=INK, sw=6) +
            circle(-150, 0, 40, "#40d0e0") + rect(-60, 100, 40, 200, "#2a2630"), 300, 1100))


@pic("vesk4/page5")
def vesk4_p5(d, c):
    """Vesk, ill at ease before the black lens, forces a smile; worried, but he can only trust him.
    The huge camera lens in the foreground mirrors his strained face."""
    d.add(rect(0, 0, 1080, 1920, "#2a1a3a"))
    d.add(closeup("vesk", 740, s=3.2, pose="stand", expr="smile", turn=-0.5))
    d.add(sweat(900, 760), sweat(590, 780))
    d.add(circle(250, 900, 330, "#1a1820", stroke=INK, sw=10) + circle(250, 900, 250, "#24202a", stroke="#5a5468", sw=8) +
          circle(250, 900, 170, "#10141c"))
    # his strained face, dim in the black lens
    d.add(g(silhouette(person("vesk", "stand", "smile", turn=-0.5, bust=True), "#2c2a3a"), 262, 1062, s=0.4))
    d.add(circle(200, 840, 40, "#40d0e0", fo=0.5) + circle(290, 950, 16, WHITE, fo=0.5))
    d.add(circle(520, 520, 10, "#ff3a2a") + circle(520, 520, 20, "#ff3a2a", fo=0.3))


@pic("vesk4/page6")
def vesk4_p6(d, c):
    """Host: an ambiguous answer — in you go! Marro waves back from the gate; Vesk, from the guest
    seat, watches him go."""
    rng = c.rng
    d.add(studio(d, rng, floor_y=1150, audience=False, beams=False))
    d.add(maze_gate(d, rng, floor_y=1150, glow="#40d0e0"))
    d.add(fig("marro_star", 560, 1200, 440, pose="wave", expr="grin", turn=-0.2))
    d.add(fig("vesk", 860, 1950, 1150, back=True, pose="sit"))
    d.add(rect(600, 1500, 480, 420, "#3b1a5a", stroke=INK, sw=6))


@pic("vesk4/page7")
def vesk4_p7(d, c):
    """Host: he came out alive — a genius magician! Marro steps out of the maze, arms high,
    confetti and a storm of invitations."""
    rng = c.rng
    d.add(studio(d, rng, floor_y=1150, audience=False))
    d.add(maze_gate(d, rng, floor_y=1150, glow="#3fff9f"))
    d.add(confetti(rng, 90, 0, 1200))
    d.add(fig("marro_star", 540, 1280, 640, pose="armsup", expr="laugh"))
    for k in range(8):
        d.add(icon("letter", rng.uniform(80, 1000), rng.uniform(150, 900), 110, rot=rng.uniform(-30, 30)))
    d.add(fig("host", 920, 1400, 520, pose="cheer", expr="laugh", mic=True, turn=-0.4, flip=True))
    d.add(audience_row(rng, 1400, 1.1, "#0c0716", lights=True))


@pic("vesk4/page8")
def vesk4_p8(d, c):
    """Show after show, fans and money for Marro; Vesk joins a famous research organisation and
    is kept busy. Split in two: Marro on a stage in a rain of bills; Vesk in a white institute."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#3b1a5a"))
    d.add(circle(300, 360, 300, "#e0409a", fo=0.3))
    for k in range(10):
        d.add(icon("money", rng.uniform(40, 1040), rng.uniform(40, 640), 100, rot=rng.uniform(-40, 40)))
    d.add(fig("marro_star", 330, 760, 560, pose="cheer", expr="laugh", turn=0.4))
    d.add(audience_row(rng, 760, 0.6, "#1a0f2e", x0=560, lights=True))
    d.add(poly([(0, 820), (1080, 700), (1080, 1920), (0, 1920)], "#d9e6d6"))
    d.add(rect(80, 900, 520, 380, "#f3efe6", stroke=INK, sw=6))
    for k in range(4):
        for j in range(3):
            d.add(rect(110 + k * 120, 930 + j * 110, 90, 70, "#9fd0e0", stroke=INK, sw=3))
    d.add(poly([(60, 900), (340, 780), (620, 900)], "#3fbf7f", stroke=INK, sw=6) + icon("atom", 340, 860, 70))
    d.add(fig("vesk", 800, 1330, 560, pose="hold", expr="neutral", turn=-0.3,
              hold=rect(-40, -50, 80, 100, "#f3efe6", stroke=INK, sw=4)))
    d.add(poly([(0, 820), (1080, 700)], "#e2b04a") + line(0, 820, 1080, 700, "#e2b04a", 10))


@pic("vesk4/page9")
def vesk4_p9(d, c):
    """Parallel universes: at death the mind crosses to a near-identical universe and seems
    reborn, yet here death stays death; every return leaves a dead Marro behind. Vesk at the board
    before a chain of universe bubbles, a fallen Marro in each but the last."""
    rng = c.rng
    d.add(lab(d, rng, floor_y=1150))
    d.add(rect(0, 0, 1080, 1150, "#1a2430", fo=0.72))
    for k in range(4):
        cx, cy, r = 190 + k * 240, 420 + (k % 2) * 140, 120
        d.add(circle(cx, cy, r + 18, "#40d0e0", fo=0.15) + circle(cx, cy, r, "#203040", stroke="#40d0e0", sw=6))
        if k < 3:
            d.add(g(lying("marro", 0, 40, 200), cx, cy))
            d.add(path("M%d %d Q%d %d %d %d" % (cx + r, cy, cx + 120, cy - 200, cx + 240 - r, cy + (140 if k % 2 == 0 else -140)),
                       stroke="#e0409a", sw=6, so=0.8))
        else:
            d.add(g(person("marro", "armsup", "grin"), cx, cy + 90, s=0.28))
    d.add(fig("vesk", 300, 1330, 640, pose="point", expr="determined", turn=0.5))
    d.add(calm_bottom(d, "#1a2430", 1300, 1450))


@pic("vesk4/page10")
def vesk4_p10(d, c):
    """Vesk never gets the chance: Marro dies in a knife-throwing act. Vesk falls ill, leaves and
    lives an ordinary life. In a dim room, wrapped in a blanket, he stares at the TV's knife box."""
    d.add(rect(0, 0, 1080, 1920, "#1e1a2a"))
    d.add(rect(0, 1100, 1080, 820, "#16121e"))
    content = rect(0, 0, 520, 360, "#3b0a1a") + knife_box(260, 350, 0.6, knives=12, seed=4, smoke_=False)
    d.add(tv_set(480, 280, 520, 360, content))
    d.add(rect(480, 690, 520, 420, "#3a2a3a", stroke=INK, sw=5))
    d.add(fig("vesk", 300, 1330, 700, pose="hold", expr="sad", turn=0.6))
    d.add(path("M110 900 Q300 820 490 900 L520 1330 L80 1330Z", "#6a7a9a", stroke=INK, sw=6))
    d.add(poly([(480, 640), (1000, 640), (900, 1300), (100, 1300)], "#ff6a7a", fo=0.06))
    d.add(calm_bottom(d, "#120f18", 1300, 1440))


# ================================================================ scene Vesk5
def lab_with_tv(d, rng, tv_content="", vesk_pose="hold", vesk_expr="neutral", turn=0.5, knob=0, wave="noise",
                vesk_back=False, tint=None):
    """Vesk's lab: the instrument on the bench, the television on the shelf behind him."""
    d.add(lab(d, rng, floor_y=1150))
    d.add(tv_set(600, 560, 380, 260, tv_content))
    d.add(rect(560, 870, 460, 24, "#8a6a4a", stroke=INK, sw=4))
    d.add(fig("vesk", 330, 1420, 900, pose=vesk_pose, expr=vesk_expr, turn=turn, back=vesk_back))
    d.add(bench(40, 1060, 1000))
    d.add(instrument(600, 1060, 1.0, wave=wave, knob_rot=knob))
    d.add(g(kit.ICONS["flask"](), 180, 990, s=0.6) + g(kit.ICONS["flask"](), 900, 990, s=0.5))
    if tint:
        d.add(rect(0, 0, 1080, 1920, tint, fo=0.12))
    d.add(calm_bottom(d, "#24382e", 1330, 1460))


def knife_show(w, h, seed=1, knives=8, smoke_=True, host=True, timer=None, empty=False, gate=False, alive=False,
               scream=False, host_expr="laugh"):
    """What the television shows of the knife-throwing act, drawn into a w x h box."""
    rng = random.Random(seed)
    out = [rect(0, 0, w, h, "#2a0f2e"), ellipse(w / 2, h * 0.92, w * 0.5, h * 0.12, "#4a2370")]
    out.append(knife_box(w / 2, h * 0.9, h / 760.0, knives=knives, seed=seed, smoke_=smoke_ and not alive))
    if not empty:
        for k in range(5):
            x0 = rng.uniform(0.05, 0.3) * w if k % 2 else rng.uniform(0.7, 0.95) * w
            y0 = rng.uniform(0.2, 0.6) * h
            out.append(g(KNIFE, x0, y0, s=h / 500.0, rot=90 if x0 < w / 2 else -90))
            out.append(line(x0 + (-60 if x0 < w / 2 else 60), y0, x0 + (-160 if x0 < w / 2 else 160), y0, WHITE, 4, so=0.5))
    else:
        out.append(rect(w * 0.05, h * 0.3, w * 0.18, h * 0.5, "#5a3a28", stroke=INK, sw=3))
    if gate:
        out.append(rect(0, 0, w, h * 0.55, "#5a5468", fo=0.9) + line(0, h * 0.55, w, h * 0.55, INK, 6))
        for k in range(6):
            out.append(line(k * w / 6, 0, k * w / 6, h * 0.55, "#3a3440", 4))
    if alive:
        out.append(g(person("marro_star", "armsup", "laugh"), w / 2, h * 0.95, s=h / 900.0))
        out.append(confetti(rng, 20, 0, h * 0.6).replace("", ""))
    if timer:
        out.append(rect(w * 0.6, h * 0.05, w * 0.36, h * 0.16, "#141318", rx=8) +
                   digits(timer, w * 0.63, h * 0.07, h * 0.11, "#ff3a2a"))
    if host:
        out.append(g(person("host", "armsup" if scream else "point", "shock" if scream else host_expr, mic=True, bust=True),
                     w * 0.14, h * 1.1, s=h / 900.0))
    if scream:
        out.append(shock_lines(w * 0.14, h * 0.45, h * 0.2, WHITE))
    return "".join(out)


def tv_full(d, content_fn, frame="#2a2630", rot=0, s=1.0, fg=None):
    """A page that is the television itself, seen close up (tilted, nearer or with something in
    front, page by page)."""
    d.add(rect(0, 0, 1080, 1920, "#1c2a24"))
    w, h = 940, 1200
    d.add(g(tv_set(-w / 2, -h / 2, w, h, content_fn(w, h), stand=False, frame=frame), 540, 710, s=s, rot=rot))
    d.add(rect(0, 1360, 1080, 560, "#16221c"))
    if fg:
        d.add(fg)


@pic("vesk5/page0")
def vesk5_p0(d, c):
    """The story begins with the televised knife-throwing act: the screen lights a dark room."""
    d.add(rect(0, 0, 1080, 1920, "#10141c"))
    d.add(poly([(140, 300), (940, 300), (1300, 1920), (-220, 1920)], "#40d0e0", fo=0.06))
    d.add(tv_set(140, 300, 800, 560, knife_show(800, 560, seed=c.seed)))
    d.add(rect(80, 920, 920, 40, "#3a2a22", stroke=INK, sw=4))
    d.add(calm_bottom(d, "#0a0c12", 1200, 1400))


@pic("vesk5/page1")
def vesk5_p1(d, c):
    """Vesk experiments as usual while Marro's dangerous knife act plays on the TV behind him; the
    broadcast keeps breaking his concentration."""
    lab_with_tv(d, c.rng, knife_show(380, 260, seed=2), vesk_pose="hold", vesk_expr="worried", turn=0.7)


@pic("vesk5/page2")
def vesk5_p2(d, c):
    """Host: fog hides the box; blades fly in fast; no one could dodge them all."""
    tv_full(d, lambda w, h: knife_show(w, h, seed=3, knives=4))


@pic("vesk5/page3")
def vesk5_p3(d, c):
    """Vesk mutters over his experiment: his hands on the knob, the wave on the screen all wrong."""
    d.add(rect(0, 0, 1080, 1920, "#24382e"))
    d.add(instrument(540, 1200, 2.6, wave="noise", knob_rot=-30))
    for (hx, hy, bx, by) in ((800, 700, 1000, 1500), (380, 1040, 260, 1600)):
        d.add(line(bx, by, hx, hy + 30, INK, 110) + line(bx, by, hx, hy + 30, "#f3efe6", 96))
        d.add(circle(hx, hy, 52, SKIN, stroke=INK, sw=6))
    d.add(poly(star(860, 380, 60, 26, 6), "#ff6a5a"))
    d.add(calm_bottom(d, "#1a2a22", 1250, 1420))


@pic("vesk5/page4")
def vesk5_p4(d, c):
    """Host: time's nearly up and not a sign of life in the box — he can hardly be standing."""
    tv_full(d, lambda w, h: knife_show(w, h, seed=4, knives=16, timer="0:05", host_expr="worried"), frame="#3a2630", rot=-4, s=1.08)


@pic("vesk5/page5")
def vesk5_p5(d, c):
    """Vesk mutters: always just short — where is the mistake? Crumpled sheets pile up round him."""
    rng = c.rng
    d.add(lab(d, rng, floor_y=1150))
    d.add(fig("vesk", 540, 1500, 1100, pose="head_hold", expr="pain", turn=0.1))
    d.add(bench(40, 1160, 1000))
    for k in range(12):
        d.add(circle(rng.uniform(80, 1000), rng.uniform(1100, 1200), rng.uniform(26, 40), "#f3efe6", stroke=INK, sw=4))
    d.add(tv_set(800, 200, 220, 150, knife_show(220, 150, seed=5, host=False)))


@pic("vesk5/page6")
def vesk5_p6(d, c):
    """Host: every blade is thrown and the rack is empty; the smoke made dodging impossible —
    can he come out alive?"""
    tv_full(d, lambda w, h: knife_show(w, h, seed=6, knives=26, empty=True, host_expr="shock"), rot=3, s=0.92)


@pic("vesk5/page7")
def vesk5_p7(d, c):
    """Vesk mutters: once more — only this last bit. A close-up, the wave reflected in his glasses."""
    d.add(rect(0, 0, 1080, 1920, "#15302a"))
    d.add(closeup("vesk", 540, s=3.8, pose="stand", expr="determined"))
    hx, hy, ey, sc = closeup_head(540, s=3.8)
    for x in (540 - 31 * sc, 540 + 31 * sc):
        d.add(path("M%d %d q20 -30 40 0 t40 0" % (x - 40, ey), stroke="#3fff9f", sw=6, so=0.9))
    d.add(sweat(820, 700))


@pic("vesk5/page8")
def vesk5_p8(d, c):
    """Host: the gate comes down, the smoke thins — a look inside the box..."""
    tv_full(d, lambda w, h: knife_show(w, h, seed=8, knives=20, gate=True, host_expr="worried"), s=0.95,
            fg=fig("vesk", 860, 2200, 1500, back=True, pose="stand"))


@pic("vesk5/page9")
def vesk5_p9(d, c):
    """Vesk: ... A held breath; he freezes at the bench, glancing towards the screen."""
    rng = c.rng
    d.add(lab(d, rng, floor_y=1150))
    d.add(rect(0, 0, 1080, 1920, "#102018", fo=0.35))
    d.add(tv_set(330, 300, 420, 300, knife_show(420, 300, seed=9, gate=True, host=False)))
    d.add(poly([(330, 600), (750, 600), (1000, 1400), (80, 1400)], "#40d0e0", fo=0.08))
    d.add(fig("vesk", 540, 1900, 1250, back=True, pose="stand"))
    d.add(g(path("M0 0 h20 M34 0 h20 M68 0 h20", stroke=WHITE, sw=10, cap="round"), 800, 700))


@pic("vesk5/page10")
def vesk5_p10(d, c):
    """The host screams; startled, Vesk's hand gives the instrument a random turn; he spins round
    to the broadcast. Sparks fly from the knob."""
    rng = c.rng
    lab_with_tv(d, rng, knife_show(380, 260, seed=10, scream=True), vesk_pose="armsup", vesk_expr="shock", turn=0.8,
                knob=140, wave="peak")
    d.add(shock_lines(330, 620, 110), poly(star(700, 870, 70, 24, 8), "#ffd45e"))
    d.add(path(arc(700, 865, 90, 20, 200), stroke="#ffd45e", sw=8, cap="round"))


@pic("vesk5/page11")
def vesk5_p11(d, c):
    """Host: he's alive! A miracle! The crowd chants his name; relieved, Vesk switches the TV off."""
    rng = c.rng
    d.add(lab(d, rng, floor_y=1150))
    d.add(tv_set(420, 240, 600, 420, knife_show(600, 420, seed=11, alive=True, knives=20)))
    d.add(fig("vesk", 260, 1420, 960, pose="point", expr="smile", turn=0.7,
              hold=rect(-16, -60, 32, 90, "#2a2630", rx=8, stroke=INK, sw=3)))
    d.add(bench(-40, 1150, 1160))
    d.add(line(420, 700, 1020, 700, "#fff4d6", 3, so=0.5))


@pic("vesk5/page12")
def vesk5_p12(d, c):
    """That random turn solved his problem and the work leaps ahead; the last step needs a real
    crossing, so Vesk must ask Marro — but Marro's assistants turn him away. Vesk with his
    glowing device at a glass door, two assistants barring it under a poster of the star."""
    d.add(rect(0, 0, 1080, 1920, "#e8e2d8"))
    d.add(rect(0, 1150, 1080, 770, "#b8b0a4"))
    d.add(rect(380, 160, 660, 990, "#9fc4d4", fo=0.5, stroke=INK, sw=8))
    d.add(rect(540, 220, 360, 480, "#3b1a5a", stroke="#e2b04a", sw=10) + g(person("marro_star", "wave", "smug", bust=True),
                                                                             720, 900, s=0.8))
    d.add(fig("assistant", 560, 1300, 640, pose="stop", expr="cold", turn=-0.4, flip=True))
    d.add(fig("assistant", 860, 1300, 620, pose="hips", expr="smug", turn=-0.6, overrides=dict(hairstyle="short",
                                                                                                 hair="#2a2220")))
    d.add(circle(200, 860, 120, "#3fff9f", fo=0.18))
    d.add(fig("vesk", 200, 1330, 700, pose="hold_up", expr="worried", turn=0.6, hold=g(DEVICE, 0, 0, s=1.4)))
    d.add(thought(40, 120, 320, 230, 180, 480, seed=12) + g(kit.ICONS["wave"](), 200, 235, s=0.8))
    d.add(calm_bottom(d, "#8a8478", 1300, 1450))


def guards_scene(d, rng, marro_x=620, vesk_x=180, marro_pose="stand", marro_expr="cold", vesk_pose="wave",
                 vesk_expr="smile", marro_back=False, gap=True, fans=True, limo_at=None, marro_turn=-0.5):
    d.add(palace_street(d, rng, floor_y=1000))
    if limo_at:
        d.add(limo(limo_at, 1120, 0.7))
    if fans:
        for k in range(6):
            x = 40 + k * 190
            d.add(g(silhouette(person(rng.choice(["man", "woman", "passer_a", "passer_b"]), "cheer", "laugh"), "#7a4a5a"),
                    x, 1010, s=0.38))
            d.add(rect(x + 30, 860, 24, 36, "#40d0e0", rx=4))
    d.add(fig("guard", marro_x - 200, 1280, 620, pose="hips", expr="cold"))
    d.add(fig("guard", marro_x + 220, 1290, 640, pose="stand", expr="cold", turn=-0.3))
    d.add(fig("marro_star", marro_x, 1330, 660, pose=marro_pose, expr=marro_expr, turn=marro_turn, back=marro_back))
    if vesk_x is not None:
        d.add(fig("vesk", vesk_x, 1380, 640, pose=vesk_pose, expr=vesk_expr, turn=0.6))


@pic("vesk5/page13")
def vesk5_p13(d, c):
    """In front of Marro's bodyguards and followers: the star on the red carpet, guards in black,
    fans with glowing phones, the palace waiting on its hill."""
    guards_scene(d, c.rng, marro_x=540, vesk_x=None, marro_pose="wave", marro_expr="smug", marro_turn=0.0,
                 limo_at=900)


@pic("vesk5/page14")
def vesk5_p14(d, c):
    """Marro seems a stranger; Vesk asks how he has been — even the greeting is stiff. Vesk's
    small wave across an empty stretch of carpet."""
    guards_scene(d, c.rng, marro_x=720, vesk_x=160, vesk_pose="wave", vesk_expr="worried", fans=True)
    d.add(sweat(250, 680))


@pic("vesk5/page15")
def vesk5_p15(d, c):
    """Marro: he is fine, and in a hurry. Close on the star, eyes on his gold watch."""
    rng = c.rng
    d.add(palace_street(d, rng, floor_y=1000, carpet=False))
    d.add(fig("guard", 140, 1500, 900, pose="stand", expr="cold"))
    d.add(fig("marro_star", 600, 2200, 2000, pose=dict(ra=(40, -150), la=(-20, 60), rl=(4, 2), ll=(-4, -2)),
              expr="cold", turn=0.3))
    d.add(circle(640, 980, 46, "#e2b04a", stroke=INK, sw=6) + circle(640, 980, 30, "#fbf6ee") +
          line(640, 980, 640, 960, INK, 5) + line(640, 980, 656, 986, INK, 5))


@pic("vesk5/page16")
def vesk5_p16(d, c):
    """Before so many eyes Vesk can't speak of the experiment and only invites Marro over. Close on
    Vesk's hesitant open hand; the guards and fans watch from behind."""
    rng = c.rng
    d.add(palace_street(d, rng, floor_y=1000))
    for k in range(5):
        d.add(g(silhouette(person("guard" if k % 2 else "man", "stand", "cold"), "#6a3a4a"), 120 + k * 200, 1050, s=0.5))
    d.add(fig("vesk", 430, 2150, 1950, pose=dict(ra=(70, 100), la=(-12, -6), rl=(4, 2), ll=(-4, -2)), expr="worried",
              turn=0.4))
    d.add(sweat(640, 700))


@pic("vesk5/page17")
def vesk5_p17(d, c):
    """Marro: later — after a trip abroad; too busy now; the palace is waiting. He turns away,
    pointing to the limousine; the palace gleams beyond."""
    guards_scene(d, c.rng, marro_x=600, vesk_x=130, marro_pose="point", marro_expr="cold", vesk_pose="stand",
                 vesk_expr="sad", limo_at=880, fans=False, marro_turn=0.6)


@pic("vesk5/page18")
def vesk5_p18(d, c):
    """Marro walks off under guard — who knows when they'll meet again; Vesk panics and calls after
    him. Vesk's outstretched arm in the foreground, Marro's back far along the carpet."""
    rng = c.rng
    d.add(palace_street(d, rng, floor_y=1000))
    d.add(limo(760, 1060, 0.45))
    d.add(fig("guard", 470, 1110, 300, back=True, pose="walk"))
    d.add(fig("guard", 640, 1110, 300, back=True, pose="walk"))
    d.add(fig("marro_star", 555, 1100, 300, back=True, pose="walk"))
    d.add(fig("vesk", 260, 2000, 1500, back=True, pose=dict(ra=(120, 120), la=(-14, -8), rl=(4, 2), ll=(-4, -2))))


@pic("vesk5/page19")
def vesk5_p19(d, c):
    """Vesk shouts: if ever Marro wants to play the Backpack Hero again, he has plenty of props,
    he'll always be there. Marro stops. The props burst from Vesk's shout."""
    rng = c.rng
    d.add(palace_street(d, rng, floor_y=1000))
    d.add(fig("marro_star", 800, 1080, 320, back=True, pose="stand"))
    d.add(fig("guard", 700, 1080, 300, back=True, pose="stand") + fig("guard", 900, 1080, 300, back=True, pose="stand"))
    d.add(fig("vesk", 260, 1400, 900, pose="stop", expr="shock", turn=0.6))
    d.add(shock_lines(340, 560, 160, "#7a2a2a", n=6, a0=-60, a1=40))
    d.add(props_ring(640, 640, 230, ["umbrella", "shield", "mirror", "mask", "glasses", "balm", "book"], size=96,
                     rot0=-120))


@pic("vesk5/page20")
def vesk5_p20(d, c):
    """Marro: a star worth tens of millions a show needs no props from Vesk. Half turned, smug,
    the gold and cash of his fame behind him."""
    rng = c.rng
    d.add(palace_street(d, rng, floor_y=1000, carpet=True))
    d.add(rect(0, 0, 1080, 1920, "#e2b04a", fo=0.18))
    for k in range(9):
        d.add(icon("coin" if k % 2 else "money", rng.uniform(60, 1020), rng.uniform(100, 800), 120, rot=rng.uniform(-30, 30)))
    d.add(fig("marro_star", 560, 1700, 1400, pose="hips", expr="smug", turn=-0.6))


@pic("vesk5/page21")
def vesk5_p21(d, c):
    """Marro walks on: the Backpack Hero business is beneath him now. His old backpack lies
    abandoned on the carpet while he and his guards recede."""
    rng = c.rng
    d.add(palace_street(d, rng, floor_y=1000))
    d.add(fig("marro_star", 600, 1060, 240, back=True, pose="walk"))
    d.add(fig("guard", 520, 1060, 230, back=True, pose="walk") + fig("guard", 690, 1060, 230, back=True, pose="walk"))
    d.add(g(backpack(1.0), 520, 1380, s=0.75, rot=-70))
    d.add(ellipse(400, 1390, 300, 40, "#000000", fo=0.2))


@pic("vesk5/page22")
def vesk5_p22(d, c):
    """Back in the lab, the last step can't be simulated; like Marro after the accident Vesk may need
    a brush with death. Vesk at his bench at dusk, head in hand before the noisy trace, the memory of
    the red car swerving clear in his thoughts. (The attack that ends the page is the next page.)"""
    rng = c.rng
    d.add(lab(d, rng, floor_y=1150))
    d.add(rect(0, 0, 1080, 1920, "#101820", fo=0.45))
    d.add(window(620, 160, 380, 420, "#5a4a7a", night=True, seed=4))
    d.add(thought(580, 600, 420, 260, 480, 660, col="#e8eef0", seed=22))
    d.add(g(car_side("marro"), 800, 770, s=0.36, rot=-10))
    for k in range(3):
        d.add(line(660 - k * 10, 700 + k * 30, 710 - k * 10, 710 + k * 30, INK, 5, so=0.6))
    d.add(fig("vesk", 360, 1420, 900, pose="think", expr="worried", turn=0.7))
    d.add(bench(40, 1080, 1000))
    d.add(instrument(700, 1080, 0.9, wave="noise"))


@pic("vesk5/page23")
def vesk5_p23(d, c):
    """Terrorists take hostages and strap a bomb to Vesk; the police close in. Run with the bomb, or
    wait for rescue? The hall: hostages crouched, the masked gunmen, Vesk with the bomb, police
    lights through the windows, all above the two choice buttons."""
    rng = c.rng
    d.add(hall(d, rng, floor_y=1100))
    d.add(circle(540, 740, 300, "#ff3a2a", fo=0.12))
    d.add(fig("terrorist", 950, 1160, 800, pose="hips", expr="angry", turn=-0.5, flip=True))
    d.add(fig("vesk", 540, 1180, 900, pose="stand", expr="shock", bomb=True))
    d.add(fig("terrorist", 120, 1160, 820, pose=dict(ra=(120, 96), la=(-12, -6), rl=(4, 2), ll=(-4, -2)),
              expr="angry", pistol=True, turn=0.5))
    d.add(sweat(670, 420))
    for k in range(6):
        d.add(fig(rng.choice(["man", "woman", "passer_a", "passer_b"]), 90 + k * 180, 1190, 250, pose="cover",
                  expr="worried"))
    d.add(calm_bottom(d, "#22202a", 1150, 1260))


@pic("vesk5/die1")
def vesk5_die1(d, c):
    """Running out with the bomb hugged to his chest — and the blast."""
    d.add(rect(0, 0, 1080, 1920, "#2a0a0e"))
    d.add(burst(540, 760, 700, seed=c.seed, n=14))
    d.add(speedlines(540, 760, 300, 1400, n=40, col="#fff3b0", op=0.4, seed=c.seed, w=12))
    d.add(g(silhouette(person("vesk", "hug_bomb", "pain"), "#2a0a0e"), 540, 1100, s=0.8))
    d.add(smoke(540, 1350, 500, seed=c.seed, col="#3a1a1a", n=10))
    d.add(rect(0, 1350, 1080, 570, "#1a0608"))


@pic("vesk5/page24")
def vesk5_p24(d, c):
    """The terrorists set off the bomb and are shot; the others are barely hurt. Dying in the
    rubble, Vesk gambles and presses his half-finished device for jumping to parallel universes."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#2a2228"))
    d.add(smoke(540, 500, 600, seed=3, col="#4a3a3e", n=12))
    d.add(rect(0, 1050, 1080, 870, "#3a2e30"))
    for k in range(8):
        d.add(g(rect(-60, -30, 120, 60, "#6a5a54", stroke=INK, sw=4), rng.uniform(40, 1040), rng.uniform(1040, 1300),
                rot=rng.uniform(-30, 30)))
    d.add(lying("vesk", 500, 1230, 780, pose=dict(ra=(20, 10), la=(-110, -160), rl=(10, 4), ll=(-6, -4)), expr="pain",
                turn=0.4, flip=True))
    d.add(g(DEVICE, 620, 920, s=1.6))
    d.add(circle(620, 880, 130, "#35d0c0", fo=0.25) + circle(620, 880, 220, "#35d0c0", fo=0.1))
    d.add(fig("police", 900, 1100, 360, pose="point_l", expr="shock", pistol=False, flip=False, turn=-0.5))
    d.add(calm_bottom(d, "#1e1a1c", 1300, 1440))


@pic("vesk5/loading")
def vesk5_loading(d, c):
    """The jump: the device tears open the rings between universes."""
    d.add(rect(0, 0, 1080, 1920, "#0a0a20"))
    d.add(rings(d, 540, 820, 620, seed=c.seed, n=12))
    d.add(rect(0, 1500, 1080, 420, "#0a0a20", fo=0.6))


@pic("vesk5/page25")
def vesk5_page25(d, c):
    """Vesk wakes in an unfamiliar world; Marro has vanished from a palace hotel; in his dusty
    house Vesk finds a big backpack, shoulders it and becomes the new Backpack Hero."""
    rng = c.rng
    d.add(dusty_room(d, rng, floor_y=1150))
    d.add(fig("vesk", 560, 1330, 760, pose="hips", expr="determined", pack=True, turn=0.2))
    d.add(rect(100, 400, 220, 160, "#f3efe6", stroke="#8a6a4a", sw=10) + g(person("marro", "wave", "grin", bust=True),
                                                                         210, 640, s=0.32))
    d.add(line(100, 400, 320, 560, "#b8a890", 3))
    d.add(calm_bottom(d, "#5a5040", 1300, 1450))


def busy_street(d, rng, girl=False, old=False, car_x=None, speed=False, vesk=None):
    d.add(street(d, rng, horizon=820))
    if car_x is not None:
        d.add(g(car_side("black"), car_x, 1190, s=0.9))
        if speed:
            for k in range(6):
                d.add(line(car_x - 320 - k * 40, 1000 + k * 30, car_x - 520 - k * 60, 1000 + k * 30, WHITE, 8, so=0.6))
    if girl:
        d.add(fig("girl", 700, 1330, 320, pose="stand", expr="shock"))
    if old:
        d.add(fig("marro_old", 880, 1330, 560, pose="reach", expr="shock", turn=-0.5, flip=True))


@pic("vesk5/end1")
def vesk5_end1(d, c):
    """A day of good deeds: the new Backpack Hero on a busy street, helping a passer-by."""
    rng = c.rng
    busy_street(d, rng)
    d.add(g(car_side("van"), 300, 1030, s=0.45) + g(car_side("white"), 820, 1040, s=0.45, sx=-0.45, sy=0.45))
    d.add(fig("vesk", 420, 1330, 640, pose="hold", expr="smile", pack=True, turn=0.5,
              hold=rect(-50, -40, 100, 80, "#c86a6a", rx=10, stroke=INK, sw=4)))
    d.add(fig("woman", 680, 1330, 520, pose="wave", expr="smile", turn=-0.5, overrides=dict(hair="#d2d0d6")))
    d.add(calm_bottom(d, "#4a4850", 1330, 1460))


@pic("vesk5/end2")
def vesk5_end2(d, c):
    """A car speeds down the street, horn blaring."""
    rng = c.rng
    busy_street(d, rng, car_x=620, speed=True)
    d.add(shock_lines(880, 1000, 120, "#ff3a2a", n=5, a0=-60, a1=60))
    d.add(calm_bottom(d, "#4a4850", 1330, 1460))


@pic("vesk5/end3")
def vesk5_end3(d, c):
    """A little girl stands frozen in the road; an old man with grey spiky hair lunges for her,
    too slow; the headlights are on them."""
    rng = c.rng
    busy_street(d, rng, girl=True, old=True)
    d.add(poly([(0, 900), (700, 1150), (700, 1330), (0, 1500)], "#fff6c8", fo=0.3))
    d.add(g(car_front("black"), 80, 1300, s=1.3))
    d.add(calm_bottom(d, "#4a4850", 1330, 1460))


@pic("vesk5/end4")
def vesk5_end4(d, c):
    """Vesk sees it: his eyes go wide behind his glasses."""
    d.add(rect(0, 0, 1080, 1920, "#f0a040"))
    d.add(speedlines(540, 760, 380, 1400, n=40, col="#fff4d6", op=0.6, seed=c.seed, w=12))
    d.add(fig("vesk", 540, 2400, 2300, pose="stand", expr="shock", pack=True))
    d.add(rect(0, 1350, 1080, 570, "#3a2a2a", fo=0.4))


@pic("vesk5/page26")
def vesk5_p26(d, c):
    """Vesk: danger! He slams the device's button and leaps, rings flaring round him."""
    rng = c.rng
    busy_street(d, rng, car_x=160)
    d.add(rings(d, 600, 820, 380, seed=26, n=7))
    d.add(g(person("vesk", "leap", "determined", pack=True, device=True), 600, 1100, s=0.9, rot=20))


@pic("vesk5/page27")
def vesk5_p27(d, c):
    """Vesk: old man, are you all right? On the kerb, Vesk kneels by the old man and the girl; the
    car has swept past."""
    rng = c.rng
    d.add(street(d, rng, horizon=820, cross=False))
    d.add(g(car_side("black"), 1060, 1030, s=0.5))
    d.add(fig("marro_old", 700, 1330, 520, pose="sit", expr="shock", turn=-0.6))
    d.add(fig("girl", 900, 1330, 330, pose="hold", expr="sad", turn=-0.4))
    d.add(fig("vesk", 380, 1330, 640, pose="reach", expr="worried", pack=True, turn=0.6))
    d.add(calm_bottom(d, "#4a4850", 1330, 1460))


@pic("vesk5/end6")
def vesk5_end6(d, c):
    """The old man looks up: it is Marro, grey and aged, face to face with his friend again."""
    d.add(rect(0, 0, 1080, 1920, "#f3c48a"))
    d.add(circle(540, 700, 520, "#fff1c8", fo=0.6))
    d.add(fig("marro_old", 300, 2000, 1700, pose="stand", expr="shock", turn=0.7))
    d.add(fig("vesk", 860, 2000, 1650, pose="stand", expr="smile", turn=-0.7, pack=True))
    d.add(sweat(420, 760))
    d.add(rect(0, 1400, 1080, 520, "#5a3a3a", fo=0.45))


@pic("vesk5/page28")
def vesk5_p28(d, c):
    """Vesk's part: the end. The two friends from behind at sunset, one grey, one with the pack."""
    rng = c.rng
    d.add(sky(d, "#2d2650", "#f0a060", 1000), circle(540, 960, 200, "#ffd08a"))
    d.add(skyline(rng, 1000, "#4a2e4a", "#ffc45e", 80, 300))
    d.add(rect(0, 1000, 1080, 920, "#3a2e3e"))
    d.add(fig("marro_old", 430, 1330, 600, back=True, pose="stand"))
    d.add(fig("vesk", 660, 1330, 640, back=True, pose="stand", pack=True))
    d.add(rings(d, 540, 420, 220, seed=28, n=6))
    d.add(calm_bottom(d, "#1a1424", 1300, 1440))


# ================================================================ scene Vesk6
@pic("vesk6/page0")
def vesk6_p0(d, c):
    """The other ending: Vesk was rescued at the cost of ten police officers; he left research for
    charity and became a famous philanthropist; the parallel-universe work stopped where he left it;
    the rich, retired Marro donates to renew their ties, but both know it's gone. A charity gala:
    the two shake hands over a giant cheque, a crack running between them."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#6a2a40"))
    for x in range(40, 1080, 160):
        d.add(rect(x, 0, 8, 1150, "#54203a"))
    d.add(rect(0, 1150, 1080, 770, "#3a1a2a"))
    for k in range(5):
        d.add(circle(120 + k * 210, 110, 36, "#fff4d6", fo=0.8) + circle(120 + k * 210, 110, 80, "#fff4d6", fo=0.1))
    d.add(rect(140, 260, 800, 300, "#fbf6ee", stroke="#e0b050", sw=12))
    d.add(line(200, 340, 600, 340, "#8a8f9a", 10) + line(200, 420, 500, 420, "#8a8f9a", 10) + icon("heart", 800, 400, 150))
    d.add(fig("vesk", 340, 1330, 720, pose="point", expr="smile", turn=0.5,
              overrides=dict(coat="#3a3a4a", coat_sh="#2a2a34", top="#fbf6ee", hair="#5a5460")))
    d.add(fig("marro_old", 740, 1330, 700, pose="point_l", expr="smile", turn=-0.5,
              overrides=dict(jacket="#2a2433", jacket_sh="#1a1622", tie="#e2b04a")))
    d.add(pline([(540, 60), (520, 300), (560, 520), (530, 760), (560, 1000), (530, 1330)], "#1a0a12", 10))
    d.add(audience_row(rng, 1420, 1.0, "#2a1020"))
