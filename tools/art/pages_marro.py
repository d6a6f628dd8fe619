"""Pages and overlays of the Marro route (scenes Marro, Marro1, Marro2). One function per picture;
the gist of each is in its docstring. Panels (pages without lines) are drawn like comic panels."""
import math
import random

from registry import pic
from common import *  # noqa: F401,F403
import kit
from kit import fig, lying, INK, WHITE, SKIN
from svg import rect, circle, ellipse, line, path, poly, pline, g, star, arc

NIGHT = MOOD["night"]


def panel_frame(d, col="#0b0f1e"):
    """Comic panel edge: a dark frame with a slight tilt to the inner border."""
    d.add(path("M0 0 H1080 V1920 H0 Z M40 40 L1040 60 L1030 1300 L50 1290 Z", col).replace(
        "<path", '<path fill-rule="evenodd"', 1))


def pov_windscreen(d, rng, scene="", hands="drive", dusk=False, glow=None, wheel_rot=0):
    """Marro's own view from the driver's seat: the road through the glass, his hands on the wheel."""
    m = MOOD["dusk" if dusk else "night"]
    d.add(sky(d, m["sky0"], m["sky1"], 720))
    if not dusk:
        d.add(stars(rng, 30, 500))
    d.add(skyline(rng, 720, "#16203c" if not dusk else "#4a2e4a", m["accent"], 60, 200))
    d.add(rect(0, 720, 1080, 1200, "#141a2c" if not dusk else "#2a2030"))
    d.add(road(d, 720, w_bottom=2600))
    if scene:
        d.add(scene)
    # cabin
    d.add(path("M0 0 H1080 V160 Q540 90 0 160Z", "#2a2630"))
    d.add(poly([(0, 140), (130, 120), (40, 1100), (0, 1120)], "#2a2630"))
    d.add(poly([(1080, 140), (950, 120), (1040, 1100), (1080, 1120)], "#2a2630"))
    d.add(rect(470, 110, 140, 44, "#1a1820", rx=10) + rect(480, 116, 120, 32, "#4a5a7a", rx=8))
    d.add(path("M-20 1050 Q540 980 1100 1050 L1100 1940 L-20 1940Z", "#3a3440", stroke=INK, sw=6))
    d.add(rect(140, 1090, 240, 90, "#1a1820", rx=20) + circle(200, 1135, 30, "#40d0e0", fo=0.6) +
          circle(320, 1135, 30, "#ffd45e", fo=0.6))
    wy = 1300
    wheel = (circle(0, 0, 300, stroke="#1a1820", sw=52) + line(-300, 0, 300, 0, "#1a1820", 38) +
             line(0, 0, 0, 300, "#1a1820", 38) + circle(0, 0, 76, "#24202a", stroke=INK, sw=5))
    d.add(g(wheel, 540, wy, rot=wheel_rot))
    for sx_ in (-1, 1):
        a = math.radians(wheel_rot)
        hx = 540 + sx_ * 290 * math.cos(a)
        hy = wy + sx_ * 290 * math.sin(a)
        d.add(line(hx + sx_ * 60, hy + 420, hx, hy + 20, INK, 130) + line(hx + sx_ * 60, hy + 420, hx, hy + 20, "#d7443a", 116))
        d.add(circle(hx, hy, 62, SKIN, stroke=INK, sw=6))
    if glow:
        d.add(rect(0, 0, 1080, 1920, glow, fo=0.18))


def over_shoulder_vesk(d, rng, vesk_expr="laugh", marro_expr="neutral", bubble_icons=("atom", "flask"), swirl_=False,
                       dusk=False, point=False):
    """Marro's side of the car: Vesk talking in the passenger seat, seen past Marro's shoulder."""
    m = MOOD["dusk" if dusk else "night"]
    d.add(rect(0, 0, 1080, 1920, "#2a2630"))
    d.add(rect(640, 200, 440, 520, m["sky1"]))
    d.add(skyline(rng, 720, "#16203c", m["accent"], 80, 300, x0=640))
    d.add(rect(620, 180, 460, 560, stroke="#1a1820", sw=40))
    d.add(rect(380, 480, 420, 900, "#4a3a44", rx=80))
    d.add(fig("vesk", 600, 1900, 1400, pose="point_l" if point else "sit_talk", expr=vesk_expr, turn=-0.6))
    d.add(fig("marro", 150, 2300, 1900, pose="drive", expr=marro_expr, turn=0.6))
    if bubble_icons:
        d.add(bubble(470, 90, 560, 280, 700, 520))
        for k, nm in enumerate(bubble_icons):
            d.add(icon(nm, 590 + k * 160, 230, 140))
    if swirl_:
        d.add(swirl(180, 300, 70), swirl(330, 230, 40))


# ================================================================ scene Marro
@pic("marro/page0")
def marro_p0(d, c):
    """Credit line and the hint to save at every choice: the route's title page. A dusk highway,
    the red car from behind, a great clock of time rings rising in the sky."""
    d.add(sky(d, "#2d2650", "#e0875a", 900))
    d.add(rings(d, 540, 560, 430, cols=("#ffd08a", "#e0409a", "#fff4d6", "#d7443a"), seed=31, n=10))
    for k in range(12):
        a = math.radians(k * 30)
        d.add(line(540 + math.sin(a) * 330, 560 - math.cos(a) * 330, 540 + math.sin(a) * 380, 560 - math.cos(a) * 380,
                   "#fff4d6", 8 if k % 3 else 14, so=0.7))
    d.add(line(540, 560, 540, 330, "#fff4d6", 12) + line(540, 560, 700, 640, "#fff4d6", 10))
    d.add(hills(900, "#5a3a5a", 40, 2), rect(0, 900, 1080, 1020, "#2a2030"))
    d.add(road(d, 900, col="#3a2e3e", edge="#e8d0c0", w_bottom=1600))
    d.add(g(car_rear("marro", brake=False).replace(CAR["ahead"][0], "#d7443a"), 540, 1230, s=0.9))
    d.add(calm_bottom(d, "#1a1424", 1300, 1440))


@pic("marro/page1")
def marro_p1(d, c):
    """The story begins one day on a highway: from an overpass, lanes of traffic at dusk, the red
    car among them."""
    rng = c.rng
    d.add(sky(d, "#2d2650", "#e0875a", 640), circle(240, 520, 90, "#ffd08a"))
    d.add(skyline(rng, 640, "#4a2e4a", "#ffc45e", 100, 320))
    d.add(poly([(0, 640), (1080, 640), (1080, 1920), (0, 1920)], "#3a2e3e"))
    for k, x in enumerate((0.18, 0.38, 0.62, 0.82)):
        d.add(line(540 + (x - 0.5) * 200, 640, 540 + (x - 0.5) * 2600, 1920, "#e8d0c0", 6, so=0.7))
    d.add(g(car_rear("grey", brake=False), 470, 760, s=0.3) + g(car_rear("white", brake=True), 640, 800, s=0.38))
    d.add(g(car_rear("ahead", brake=False), 760, 960, s=0.6))
    d.add(g(car_rear("marro", brake=False).replace(CAR["marro"][0], CAR["marro"][0]), 380, 1150, s=0.9))
    d.add(rect(0, 1240, 1080, 80, "#6a5a6a", stroke=INK, sw=5))
    for x in range(0, 1080, 70):
        d.add(rect(x, 1180, 14, 60, "#6a5a6a"))
    d.add(line(0, 1180, 1080, 1180, "#6a5a6a", 10))
    d.add(calm_bottom(d, "#1a1424", 1320, 1450))


@pic("marro/page2")
def marro_p2(d, c):
    """A car ahead breaks the rules and crashes into another — seen from Marro's own seat."""
    rng = c.rng
    sc = (g(car_rear("other", brake=True), 640, 880, s=0.8) + g(car_rear("ahead", brake=True), 430, 850, s=0.75, rot=-22) +
          poly(star(560, 780, 90, 36, 9), "#fff3b0") + speedlines(560, 780, 100, 320, n=16, col="#ffd45e", op=0.6, seed=5))
    pov_windscreen(d, rng, sc)


@pic("marro/page3")
def marro_p3(d, c):
    """Panel: the blue car spins straight at the windscreen — impact."""
    d.add(rect(0, 0, 1080, 1920, "#1a1030"))
    d.add(burst(540, 700, 520, seed=33, n=12))
    d.add(g(car_front("ahead"), 540, 900, s=1.6, rot=24))
    d.add(shards(540, 700, 500, seed=34, n=24))
    panel_frame(d)


@pic("marro/page4")
def marro_p4(d, c):
    """Panel: Marro's red car tumbles through the air above the road."""
    rng = c.rng
    d.add(sky(d, NIGHT["sky0"], NIGHT["sky1"], 1300), stars(rng, 30, 600))
    d.add(rect(0, 1100, 1080, 820, "#141a2c"))
    d.add(g(car_side("marro", crumple=50), 560, 760, s=1.0, rot=150))
    d.add(smoke(380, 1050, 220, seed=35, col="#3a3a4a"))
    d.add(burst(300, 1060, 160, seed=36, n=9))
    d.add(speedlines(560, 700, 380, 800, n=18, col=WHITE, op=0.4, seed=37))
    panel_frame(d)


@pic("marro/page5")
def marro_p5(d, c):
    """Marro can't accept that his life ends like this — all because of one accident. He lies on
    the road by the wreck, one hand reaching."""
    rng = c.rng
    d.add(sky(d, "#0a1230", "#24305a", 1100), stars(rng, 50, 900))
    d.add(rect(0, 960, 1080, 960, "#1a1e30"))
    d.add(wreck(820, 1000, 0.5, seed=38))
    d.add(lying("marro", 420, 1220, 760, flip=True, pose=dict(ra=(20, 10), la=(-100, -130), rl=(10, 4), ll=(-6, -4)),
                expr="pain", turn=0.5))
    d.add(circle(420, 1180, 380, "#ff3a2a", fo=0.08))
    d.add(calm_bottom(d, "#10131f", 1290, 1430))


def rewind(d, c, cols=("#40d0e0", "#b478f0", "#fff4d6", "#e0409a"), bg="#0a0a20"):
    d.add(rect(0, 0, 1080, 1920, bg))
    d.add(rings(d, 540, 700, 560, cols=cols, seed=c.seed, n=11))
    for k in range(6):
        a = k * 1.05 + 0.3
        d.add(g(circle(0, 0, 46, "#fbf6ee", stroke=INK, sw=5) + line(0, 0, 0, -30, INK, 5) + line(0, 0, 20, 8, INK, 4),
                540 + math.cos(a) * 430, 700 + math.sin(a) * 430, rot=-k * 50))


@pic("marro/page6")
def marro_p6(d, c):
    """Panel: time winds back — clocks spin in rings of light."""
    rewind(d, c)
    panel_frame(d)


@pic("marro/page7")
def marro_p7(d, c):
    """Panel: Marro's eyes snap open."""
    d.add(rect(0, 0, 1080, 1920, "#2a2630"))
    d.add(g(person("marro", "stand", "shock", bust=True), 540, 2160, s=3.0))
    d.add(shock_lines(540, 330, 300, "#fff4d6", n=7, a0=-160, a1=-20))
    panel_frame(d)


@pic("marro/page8")
def marro_p8(d, c):
    """Panel: the same road, the same seat — the car rolls on as if nothing happened."""
    rng = c.rng
    pov_windscreen(d, rng, g(car_rear("ahead", brake=False), 540, 860, s=0.5) + g(car_rear("other", brake=False),
                                                                                  700, 900, s=0.55), wheel_rot=0)
    d.add(swirl(540, 420, 60, "#fff4d6"))
    panel_frame(d)


@pic("marro/page9")
def marro_p9(d, c):
    """Vesk, beside him, chats on as if nothing had happened."""
    over_shoulder_vesk(d, c.rng, vesk_expr="laugh", bubble_icons=("atom", "flask", "wave"))


@pic("marro/page10")
def marro_p10(d, c):
    """Marro: he has heard this very sentence before — then Vesk cries a warning."""
    over_shoulder_vesk(d, c.rng, vesk_expr="shock", marro_expr="shock", bubble_icons=(), swirl_=True, point=True)
    d.add(rect(0, 0, 1080, 1920, "#ff3a2a", fo=0.12))
    d.add(shock_lines(640, 600, 160, "#fff4d6", n=6))


@pic("marro/page11")
def marro_p11(d, c):
    """Panel: headlights flood the windscreen."""
    rng = c.rng
    pov_windscreen(d, rng, g(car_front("ahead"), 540, 980, s=1.4, rot=-10), glow="#fff6c8")
    d.add(ellipse(420, 820, 400, 200, "#fff6c8", fo=0.5) + ellipse(700, 820, 400, 200, "#fff6c8", fo=0.5))
    panel_frame(d)


@pic("marro/page12")
def marro_p12(d, c):
    """Panel: impact again — the glass shatters in a white burst."""
    d.add(rect(0, 0, 1080, 1920, "#fff4d6"))
    d.add(burst(540, 660, 640, seed=c.seed, cols=("#ffffff", "#fff3b0", "#ffc43a", "#ff7a2a"), n=14))
    for k in range(16):
        a = k * 0.4
        d.add(pline([(540, 660), (540 + math.cos(a) * 400, 660 + math.sin(a) * 380),
                     (540 + math.cos(a + 0.1) * 900, 660 + math.sin(a + 0.1) * 900)], INK, 4, so=0.6))
    d.add(shards(540, 660, 560, seed=c.seed, n=30))
    panel_frame(d)


@pic("marro/page13")
def marro_p13(d, c):
    """Panel: darkness; Marro's silhouette falls away among fading rings."""
    d.add(rect(0, 0, 1080, 1920, "#08060e"))
    d.add(rings(d, 540, 700, 420, cols=("#3a3a6a", "#5a3a6a", "#6a6a8a", "#3a2a4a"), seed=c.seed, n=8))
    d.add(g(silhouette(person("marro", "leap", "closed"), "#000000"), 560, 560, s=1.2, rot=160))
    panel_frame(d)


@pic("marro/page14")
def marro_p14(d, c):
    """Marro: is it a gift of prophecy? Useless now... if only he had one more chance. He floats in
    the dark among stopped clocks, reaching for one point of light."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, d.rad(720, 400, 1300, [(0, "#3a3a7a"), (1, "#08060e")])))
    d.add(stars(rng, 60, 1300))
    for k in range(7):
        x, y = rng.uniform(80, 1000), rng.uniform(150, 1200)
        d.add(g(circle(0, 0, 50, "#fbf6ee", fo=0.5, stroke="#8a8fb0", sw=5) + line(0, 0, 0, -34, "#8a8fb0", 5) +
                line(0, 0, 22, 0, "#8a8fb0", 4), x, y, s=rng.uniform(0.6, 1.3)))
    d.add(circle(800, 320, 40, "#fff4d6") + circle(800, 320, 110, "#fff4d6", fo=0.15) + poly(star(800, 320, 90, 12, 4),
                                                                                            "#fff4d6", fo=0.7))
    d.add(g(person("marro", dict(ra=(140, 150), la=(-30, -10), rl=(20, 10), ll=(-14, -30)), "sad", turn=0.4), 420, 1150,
            s=1.0, rot=-20))
    d.add(calm_bottom(d, "#08060e", 1280, 1420))


@pic("marro/page15")
def marro_p15(d, c):
    """Panel: the rings wind back once more, redder this time."""
    rewind(d, c, cols=("#ff7a5a", "#e0409a", "#fff4d6", "#ffd45e"), bg="#1a0a18")
    panel_frame(d)


@pic("marro/page16")
def marro_p16(d, c):
    """Panel: the dashboard clock shows the very same minute again."""
    d.add(rect(0, 0, 1080, 1920, "#2a2630"))
    d.add(rect(120, 420, 840, 460, "#1a1820", rx=60, stroke=INK, sw=8))
    d.add(rect(180, 480, 720, 340, "#0e1a20", rx=30))
    d.add(digits("19:07", 230, 540, 220, "#40d0e0", off="#13262c"))
    d.add(path(arc(540, 650, 420, -60, 60), stroke="#ffd45e", sw=12, cap="round"))
    d.add(poly([(140, 440), (120, 520), (200, 500)], "#ffd45e"))
    panel_frame(d)


@pic("marro/page17")
def marro_p17(d, c):
    """Panel: Marro grips the wheel, jaw set."""
    d.add(rect(0, 0, 1080, 1920, "#3a2630"))
    d.add(speedlines(540, 600, 300, 1200, n=30, col="#ffd45e", op=0.25, seed=c.seed))
    d.add(g(person("marro", "stand", "determined", bust=True), 540, 2050, s=2.6))
    d.add(circle(540, 1500, 520, stroke="#1a1820", sw=70))
    panel_frame(d)


@pic("marro/page18")
def marro_p18(d, c):
    """Marro: again — the same scene! Vesk chats on word for word; this time Marro will make it.
    Through the windscreen: Vesk talking, Marro alert and ready."""
    rng = c.rng
    m = MOOD["night"]
    d.add(sky(d, m["sky0"], m["sky1"], 600), skyline(rng, 520, "#16203c", "#ffd45e", 80, 240))
    d.add(windshield_view(d, "determined", "laugh", vesk_pose="shrug"))
    d.add(bubble(40, 60, 520, 250, 300, 500) + icon("atom", 180, 185, 130) + icon("wave", 400, 185, 130))


@pic("marro/page19")
def marro_p19(d, c):
    """Marro agrees to come and see Vesk's invention; Vesk is surprised; Vesk warns again — Marro:
    now! He grips the wheel hard as the car ahead skids. The wheel is still straight: which way he
    steers is the choice that follows, and the picture must not tell."""
    rng = c.rng
    pov_windscreen(d, rng, g(car_rear("ahead", brake=True), 560, 860, s=0.9, rot=-18), wheel_rot=0)
    for a0, a1 in ((-165, -125), (-55, -15)):
        d.add(shock_lines(540, 1300, 340, "#fff4d6", n=3, a0=a0, a1=a1))


@pic("marro/page20")
def marro_p20(d, c):
    """Panel: the blue car slews across the lanes ahead."""
    d.add(rect(0, 0, 1080, 1920, "#5a5a66"))
    for y in range(0, 1920, 180):
        d.add(rect(350, y, 14, 100, "#f3efe6") + rect(716, y, 14, 100, "#f3efe6"))
    # The blue car's skid marks trail from its own rear wheels and stop well short of the red car,
    # so that they do not read as the way Marro will steer.
    for x0, y0 in ((455, 745), (600, 567)):
        d.add(path("M%d %d q70 50 120 120" % (x0, y0), stroke="#2a2a30", sw=16, cap="round", so=0.5))
    d.add(g(car_top("ahead", brake=True), 420, 560, s=1.1, rot=-50))
    d.add(g(car_top("other"), 760, 420, s=1.0, rot=10))
    d.add(g(car_top("marro"), 540, 1250, s=1.0))
    panel_frame(d)


@pic("marro/page21")
def marro_p21(d, c):
    """Panel: Marro's hands on the wheel — left or right?"""
    rng = c.rng
    pov_windscreen(d, rng, g(car_rear("ahead", brake=True), 540, 880, s=0.9, rot=-30) + burst(560, 820, 140, seed=7))
    for sx_ in (-1, 1):
        d.add(poly([(540 + sx_ * 420, 560), (540 + sx_ * 300, 460), (540 + sx_ * 300, 660)], "#ffd45e", stroke=INK,
                   sw=6))
        d.add(rect(540 + sx_ * 240 - 60, 530, 120, 60, "#ffd45e", stroke=INK, sw=6))
    panel_frame(d)


@pic("marro/page22")
def marro_p22(d, c):
    """Quick — which way to steer? From above: the pile-up blocks the middle of the road ahead, a gap
    on each side; the red car rushes at it with a curved arrow to each gap. All of it above the two
    answer buttons."""
    d.add(rect(0, 0, 1080, 1920, "#a8c07a"))
    d.add(rect(150, 0, 780, 1920, "#5a5a66"))
    d.add(rect(150, 0, 12, 1920, "#f3efe6") + rect(918, 0, 12, 1920, "#f3efe6"))
    for y in range(-60, 1920, 180):
        d.add(rect(404, y, 14, 100, "#f3efe6") + rect(662, y, 14, 100, "#f3efe6"))
    d.add(g(car_top("ahead", brake=True), 470, 330, s=0.62, rot=72) + g(car_top("other"), 620, 380, s=0.62, rot=-38))
    d.add(burst(545, 350, 130, seed=22, n=9) + smoke(545, 270, 140, seed=23, col="#6a6a78"))
    d.add(g(car_top("marro"), 540, 840, s=0.62))
    for sx_ in (-1, 1):
        x1 = 540 + sx_ * 290
        d.add(path("M%d 690 Q%d 560 %d 300" % (540 + sx_ * 40, 540 + sx_ * 300, x1), stroke=INK, sw=26, cap="round"))
        d.add(path("M%d 690 Q%d 560 %d 300" % (540 + sx_ * 40, 540 + sx_ * 300, x1), stroke="#ffd45e", sw=14,
                   cap="round"))
        d.add(poly([(x1 - 34, 318), (x1, 240), (x1 + 34, 318)], "#ffd45e", stroke=INK, sw=6, join="round"))
    d.add(speedlines(540, 1000, 60, 260, n=10, col="#f3efe6", op=0.4, seed=22, w=6))
    d.add(calm_bottom(d, "#3a3a40", 1020, 1200))


@pic("marro/death1_1")
def marro_death1_1(d, c):
    """The wrong way: the red car ploughs into the pile-up."""
    d.add(rect(0, 0, 1080, 1920, "#2a1020"))
    d.add(burst(540, 800, 600, seed=c.seed, n=13))
    d.add(g(car_side("marro", crumple=80), 520, 1000, s=1.1, rot=-24))
    d.add(shards(540, 800, 520, seed=c.seed, n=24))
    d.add(rect(0, 1300, 1080, 620, "#140810"))


@pic("marro/page23")
def marro_p23(d, c):
    """Marro: if only heaven would give him one more chance... He lies dying, eyes half closed,
    the crash's glow on his face."""
    d.add(rect(0, 0, 1080, 1920, d.rad(540, 700, 1100, [(0, "#7a1a2a"), (1, "#1a0408")])))
    d.add(g(g(person("marro", "limp", "sad", turn=0.3), -320, 0, rot=90), 520, 980, s=1.5))
    d.add(rings(d, 820, 320, 150, cols=("#ff9a8a", "#e0409a", "#fff4d6", "#ffd45e"), seed=23, n=5))
    d.add(calm_bottom(d, "#1a0408", 1280, 1420))


@pic("marro/death1_3")
def marro_death1_3(d, c):
    """Death: the dark red flash, Marro's fallen silhouette on the road."""
    d.add(death_flash(d, seed=c.seed, who="marro", y=1100))


@pic("marro/live1")
def marro_live1(d, c):
    """The right way: the red car swerves clear, arcs of motion behind it."""
    d.add(rect(0, 0, 1080, 1920, "#1e3a40"))
    d.add(speedlines(540, 760, 200, 1300, n=36, col="#bff0e0", op=0.35, seed=c.seed, w=12))
    d.add(g(car_side("marro", heads=[("marro", "determined"), ("vesk", "shock")]), 560, 1000, s=1.2, rot=-8))
    for k in range(3):
        d.add(path(arc(560, 1500, 700 + k * 70, -70, -20), stroke="#fff4d6", sw=14 - k * 4, cap="round", so=0.8))
    d.add(rect(0, 1300, 1080, 620, "#12262a"))


@pic("marro/page24")
def marro_p24(d, c):
    """Vesk praises his reflexes, Marro calls it luck — but inside he thinks he may really have a
    power, and means to use it well. Parked at dawn, Marro looks at his hand, a ring of light in
    his palm."""
    d.add(sky(d, "#f3c48a", "#fbe8c6", 900), circle(900, 780, 110, "#fff1c8"))
    d.add(hills(900, "#b8a06a", 40, 24), rect(0, 900, 1080, 1020, "#8a9a6a"))
    d.add(poly([(420, 900), (660, 900), (1200, 1920), (-120, 1920)], "#5a5a66"))
    d.add(g(car_side("marro"), 850, 1140, s=0.6, sx=-0.6, sy=0.6))
    d.add(fig("vesk", 200, 1330, 620, pose="shrug", expr="laugh", turn=0.6))
    # his open hand held out beside him, palm up, the ring of light above it and clear of his face
    d.add(fig("marro", 500, 1360, 760, pose=dict(ra=(70, 150), la=(-14, -6), rl=(6, 2), ll=(-6, -2)), expr="smug",
              turn=0.4))
    d.add(circle(735, 728, 62, "#fff4d6", fo=0.5) + rings(d, 735, 728, 66, seed=24, n=4))
    d.add(calm_bottom(d, "#4a4a4a", 1330, 1460))


@pic("marro/page25")
def marro_p25(d, c):
    """The last panel: Marro's grin against the rising sun and the rings — a hero is born."""
    d.add(sky(d, "#f0a040", "#fbe8c6", 1300))
    d.add(rings(d, 540, 620, 520, cols=("#fff4d6", "#ffd45e", "#e0409a", "#d7443a"), seed=25, n=10))
    d.add(g(person("marro", "hips", "grin", bust=True), 540, 1850, s=2.4))
    panel_frame(d, "#2a1a10")


# ================================================================ scene Marro1
def mall_scene(d, rng, floor_y=1080, crowd=True, tint=None):
    d.add(mall(d, rng, floor_y=floor_y))
    if crowd:
        for k in range(5):
            x = 80 + k * 230
            d.add(fig(rng.choice(["man", "woman", "passer_a", "passer_b"]), x, floor_y + 60, 300, pose="cover",
                      expr="worried", turn=rng.uniform(-0.5, 0.5)))
    if tint:
        d.add(rect(0, 0, 1080, 1920, tint, fo=0.15))


def robber(x, y, h=700, pose="fight", expr="angry", flip=False, **kw):
    return fig("robber", x, y, h, pose=pose, expr=expr, flip=flip, **kw)


# The laser gun as held in a hand (hand units, the hand at the origin): the hand closes on the
# grip and the muzzle points along +x, which the figure's left hand mirrors towards -x.
LASER_GRIP = (-43, 35)   # the grip in the icon's own units
LASER_TIP = (100, -5)    # the end of the muzzle's glow


def laser_held(s=1.0):
    return g(kit.ICONS["laser"](), -LASER_GRIP[0] * s, -LASER_GRIP[1] * s, s=s)


def laser_muzzle(x, y, h, s=1.0, pose="point_l"):
    """Where the muzzle of a laser gun held in the left hand of a figure (feet at x, y, h tall,
    not flipped) is on the page, so that a beam starts there."""
    a1, a2 = kit.POSES[pose]["la"]
    hx, hy = kit._limb((-54, -397), a1, 92, a2, 86)[2]
    k = h / 640.0
    tx, ty = (LASER_TIP[0] - LASER_GRIP[0]) * s, (LASER_TIP[1] - LASER_GRIP[1]) * s
    return x + k * (hx - tx), y + k * (hy + ty)


def hero(x, y, h=700, pose="fight", expr="determined", flip=False, **kw):
    kw.setdefault("pack", True)
    return fig("marro", x, y, h, pose=pose, expr=expr, flip=flip, **kw)


@pic("marro1/title")
def marro1_title(d, c):
    """Chapter card 'Backpack Hero': the hero's silhouette with his huge pack on a rooftop over the
    city at dusk; a calm dark band carries the chapter's title."""
    rng = c.rng
    d.add(sky(d, "#2d2650", "#e0875a", 800), circle(540, 620, 160, "#ffd08a", fo=0.9))
    d.add(skyline(rng, 800, "#4a2e4a", "#ffc45e", 120, 360))
    d.add(rect(0, 780, 1080, 1140, "#1a1424"))
    d.add(fig("marro", 540, 790, 500, back=True, pose="hips", pack=True))
    d.add(rect(0, 800, 1080, 200, "#0e0a16", fo=0.85) + line(0, 800, 1080, 800, "#e2b04a", 4) +
          line(0, 1000, 1080, 1000, "#e2b04a", 4))
    d.add(rings(d, 540, 1420, 260, cols=("#ffd08a", "#e0409a", "#fff4d6", "#d7443a"), seed=41, n=7))
    d.add(rect(0, 1100, 1080, 820, "#1a1424", fo=0.5))


@pic("marro1/page0")
def marro1_p0(d, c):
    """A gang robs a big mall; the boss demands every valuable and leers; the crowd begs; a loud
    voice cuts in — Marro: stop! Robbers with knives and swag bags, shoppers cowering."""
    rng = c.rng
    mall_scene(d, rng)
    d.add(robber(520, 1240, 680, pose="point", expr="smug", knife=False, pistol=False))
    d.add(robber(860, 1220, 600, pose="hold", expr="angry",
                 hold=rect(-60, -40, 120, 110, "#8a7a5a", rx=30, stroke=INK, sw=5)))
    d.add(robber(200, 1220, 600, pose="fight", expr="angry", knife=True))
    d.add(bubble(560, 140, 460, 170, 1000, 40, col="#ffd45e"))
    d.add(poly(star(790, 225, 70, 30, 10), "#d7443a"))
    d.add(calm_bottom(d, "#8a7a60", 1300, 1440))


@pic("marro1/page1")
def marro1_p1(d, c):
    """Marro orders them to free the innocent; the robbers gasp: the Backpack Hero! The mysterious,
    lucky knight-errant whose huge pack always holds the tool he needs."""
    rng = c.rng
    mall_scene(d, rng, crowd=False)
    d.add(circle(360, 700, 460, "#fff4d6", fo=0.35))
    d.add(speedlines(360, 700, 420, 900, n=24, col="#ffd45e", op=0.5, seed=c.seed))
    d.add(hero(360, 1250, 820, pose="point", expr="determined", turn=0.4))
    d.add(robber(800, 1250, 560, pose="shrug", expr="shock", flip=True, turn=0.4))
    d.add(robber(980, 1260, 520, pose="armsup", expr="shock", turn=-0.4))
    d.add(g(poly(star(0, 0, 40, 14, 4), "#fff4d6"), 200, 300) + g(poly(star(0, 0, 30, 10, 4), "#fff4d6"), 560, 240))
    d.add(calm_bottom(d, "#8a7a60", 1300, 1440))


def round_floor(d, rng, floor_y, board_y, col="#8a7a60"):
    """The floor of a round's page: the mall above, the floor settling into one calm colour above
    the board (its top at board_y), so the fight reads above the panel and nothing under it matters."""
    d.add(calm_bottom(d, col, board_y - 80, board_y + 20))


def shoppers_back(d, rng, y, n=5, s=0.9):
    """Shoppers cowering at the front of the picture, seen from behind (heads and shoulders)."""
    for k in range(n):
        x = 90 + k * (900 / max(1, n - 1)) + rng.uniform(-30, 30)
        d.add(crowd_head(x, y + rng.uniform(-10, 10), s, rng.choice(["#e08a3a", "#5a9a7a", "#8a7aa0", "#c86a6a"]),
                         hair=rng.choice(["#3b2a22", "#2a2226", "#5a2f25"])))


@pic("marro1/page2")
def marro1_p2(d, c):
    """The robber stammers, threatens, and comes at him with a knife: what will you use? The robber
    lunges across the hall, knife first; the hero braces, both above the item board."""
    rng = c.rng
    mall_scene(d, rng, floor_y=900, crowd=False)
    d.add(speedlines(380, 600, 200, 640, n=20, col=INK, op=0.25, seed=2, w=5))
    d.add(hero(240, 960, 560, pose="block", expr="determined", turn=0.5))
    d.add(robber(700, 990, 800, pose="point_l", expr="angry", turn=-0.4, hold_l=g(KNIFE, 0, 0, s=1.5, rot=-90)))
    round_floor(d, rng, 900, 1040)


@pic("marro1/page3")
def marro1_p3(d, c):
    """The robber admits the hero has some skill but won't give in: up goes a flask of acid over his
    head, drops flying; across the hall the hero waits, hands on hips."""
    rng = c.rng
    mall_scene(d, rng, floor_y=900, crowd=False)
    d.add(hero(260, 960, 540, pose="hips", expr="smug", turn=0.4))
    d.add(robber(720, 990, 760, pose=dict(ra=(160, 176), la=(-40, -20), rl=(8, 4), ll=(-8, -4)), expr="angry",
                 turn=-0.3, hold=g(kit.ICONS["acid"](), 0, -70, s=0.9, rot=-30)))
    for k in range(6):
        d.add(circle(640 - k * 60, 220 + k * 26 + rng.uniform(-20, 20), 12 - k, "#b8e04a", stroke=INK, sw=3))
    round_floor(d, rng, 900, 1040)


@pic("marro1/page4")
def marro1_p4(d, c):
    """The robber mocks the umbrella — it's been sunny all week! — and comes again with a bucket of
    leeches. He points and laughs at the umbrella on the floor, the sun blazing in the skylight."""
    rng = c.rng
    mall_scene(d, rng, floor_y=900, crowd=False)
    d.add(circle(820, 200, 140, "#fff1c8", fo=0.5) + circle(820, 200, 80, "#fff1c8"))
    d.add(icon("umbrella", 420, 930, 190, rot=150))
    d.add(robber(620, 990, 760, pose="point_l", expr="laugh", turn=-0.2,
                 hold=path("M-60 -100 L60 -100 L44 30 L-44 30Z", "#8a8f9a", stroke=INK, sw=5) +
                 g(kit.ICONS["leech"](), 0, -110, s=0.5) + g(kit.ICONS["leech"](), 30, -140, s=0.4, rot=40)))
    d.add(hero(190, 960, 540, pose="shrug", expr="worried", turn=0.5))
    round_floor(d, rng, 900, 1040)


@pic("marro1/page5")
def marro1_p5(d, c):
    """The robber is speechless — then won't lose here: he levels a laser gun, its muzzle glowing,
    at the hero across the darkened hall."""
    rng = c.rng
    d.add(mall(d, rng, floor_y=900))
    d.add(rect(0, 0, 1080, 1920, "#141a30", fo=0.4))
    d.add(robber(820, 1000, 820, pose="point_l", expr="angry", turn=-0.5, hold_l=laser_held(1.0)))
    mx, my = laser_muzzle(820, 1000, 820, 1.0)
    d.add(circle(mx, my, 80, "#ff3a6a", fo=0.35) + circle(mx, my, 34, "#ffd0e0"))
    d.add(line(mx - 30, my, mx - 140, my - 10, "#ff3a6a", 8, so=0.6))
    d.add(hero(170, 960, 520, pose="block", expr="shock", turn=0.5))
    round_floor(d, rng, 900, 1040, col="#3a3448")


@pic("marro1/page6")
def marro1_p6(d, c):
    """The robber can't believe it: he twists open a canister of poison gas, green fumes rolling
    across the floor towards the hero."""
    rng = c.rng
    mall_scene(d, rng, floor_y=900, crowd=False)
    d.add(robber(250, 990, 700, pose="hold_up", expr="smug", turn=0.5,
                 hold=rect(-40, -120, 80, 140, "#6a7a3a", rx=18, stroke=INK, sw=5) + g(kit.ICONS["skull"](), 0, -50, s=0.3)))
    d.add(smoke(560, 700, 260, seed=6, col="#9ac04a", n=10) + smoke(780, 860, 220, seed=7, col="#b8d86a", n=8))
    d.add(hero(860, 970, 560, pose="cover", expr="pain", turn=-0.5))
    d.add(smoke(720, 960, 200, seed=8, col="#9ac04a", n=7))
    round_floor(d, rng, 900, 1040)


@pic("marro1/page7")
def marro1_p7(d, c):
    """Something strange is needed: the robber calls up a mob of brain-dead fans, light sticks and
    hearts in the air, swarming at the hero (the three-item board sits lower)."""
    rng = c.rng
    mall_scene(d, rng, floor_y=1000, crowd=False)
    d.add(hero(200, 1120, 600, pose="block", expr="shock", turn=0.5))
    d.add(robber(880, 720, 380, pose="point_l", expr="smug", turn=-0.3))
    for k in range(6):
        x = 480 + (k % 3) * 200 + (k // 3) * 60
        y = 1040 + (k // 3) * 110
        d.add(fig(rng.choice(["man", "woman", "passer_a", "passer_b"]), x, y, 400, pose="cheer", expr="laugh",
                  hold=rect(-8, -90, 16, 90, rng.choice(["#e0409a", "#40d0e0", "#ffd45e"]), rx=6)))
    for k in range(8):
        d.add(icon("heart", rng.uniform(460, 1040), rng.uniform(230, 560), 70))
    round_floor(d, rng, 1000, 1200)


@pic("marro1/page8")
def marro1_p8(d, c):
    """The robber is speechless — and shows off his romance: he and his sweetheart glow in a dazzle
    of hearts and sparkle; the hero shields his eyes (the two-item board sits lowest)."""
    rng = c.rng
    mall_scene(d, rng, floor_y=1060, crowd=False)
    d.add(circle(760, 800, 420, "#ffe0f0", fo=0.6) + speedlines(760, 800, 300, 800, n=30, col="#ff9ad0", op=0.6, seed=8))
    d.add(robber(660, 1260, 720, pose="hold", expr="smug", turn=0.4))
    d.add(fig("woman", 870, 1260, 660, pose="hold", expr="smile", turn=-0.4, overrides=dict(top="#e0409a")))
    for k in range(8):
        d.add(icon("heart", rng.uniform(500, 1050), rng.uniform(250, 560), rng.uniform(60, 110)))
        d.add(poly(star(rng.uniform(480, 1060), rng.uniform(200, 900), 30, 8, 4), "#fff4d6"))
    d.add(hero(210, 1250, 620, pose="cover", expr="pain", turn=0.5))
    round_floor(d, rng, 1060, 1360)


@pic("marro1/page9")
def marro1_p9(d, c):
    """After his failures the robber draws a pistol; the crowd cries out; Marro turns grave. Which
    way to dodge? Hero and gunman face off above the direction pad."""
    rng = c.rng
    mall_scene(d, rng, floor_y=880, crowd=False)
    for k in range(4):
        x = 420 + k * 110
        d.add(fig(rng.choice(["man", "woman", "passer_a", "passer_b"]), x, 880, 260, pose="cover", expr="shock",
                  turn=rng.uniform(-0.5, 0.5)))
    d.add(robber(860, 970, 720, pose="point_l", expr="laugh", turn=-0.5, hold_l=g(PISTOL, 0, 0, sx=1, sy=1)))
    d.add(hero(220, 960, 560, pose="stand", expr="determined", turn=0.6))
    d.add(line(700, 590, 262, 580, "#ff3a2a", 3, so=0.7) + circle(262, 580, 22, stroke="#ff3a2a", sw=4))
    round_floor(d, rng, 880, 1030)


@pic("marro1/page10")
def marro1_p10(d, c):
    """Marro dodges left and right, every bullet misses; the robber, out of tricks, is knocked flat."""
    rng = c.rng
    mall_scene(d, rng, crowd=False)
    for k, (x, op) in enumerate(((220, 0.25), (380, 0.45))):
        d.add(g(silhouette(person("marro", "run", "determined", pack=True), "#d7443a").replace(
            'fill="#d7443a"', 'fill="#d7443a" fill-opacity="%s"' % op), x, 1250, s=0.95))
    d.add(hero(560, 1250, 620, pose="run", expr="grin", turn=0.5))
    for k in range(4):
        y = 560 + k * 120
        d.add(line(0, y, 1080, y + 30, "#ffd45e", 4, so=0.7))
    d.add(lying("robber", 800, 1250, 470, expr="dead"))
    d.add(g(PISTOL, 980, 1150, s=1.2, rot=30))
    d.add(calm_bottom(d, "#8a7a60", 1300, 1440))


@pic("marro1/page11")
def marro1_p11(d, c):
    """Closing picture: the Backpack Hero stands tall, the freed shoppers cheer."""
    rng = c.rng
    d.add(mall(d, rng, floor_y=1080))
    d.add(circle(540, 700, 520, "#fff4d6", fo=0.35))
    d.add(confetti(rng, 50, 0, 900, cols=("#ffd45e", "#fbf6ee", "#3fa7a0")))
    for k in range(6):
        d.add(fig(rng.choice(["man", "woman", "passer_a", "passer_b"]), 80 + k * 184, 1300, 360, pose="cheer",
                  expr="laugh", turn=rng.uniform(-0.5, 0.5)))
    d.add(hero(540, 1240, 820, pose="wave", expr="grin"))
    d.add(calm_bottom(d, "#8a7a60", 1300, 1440))


@pic("marro1/board2", "marro1/board3", "marro1/board5")
def marro1_board(d, c):
    """The round's panel behind the item buttons: the backpack opened flat, its leather rim and
    stitched canvas showing in the gaps between the buttons; as tall as the round has rows."""
    w, h = c.w, c.h
    d.add(rect(5, 5, w - 10, h - 10, "#6d5230", rx=34, stroke=INK, sw=10))
    d.add(rect(14, 14, w - 28, h - 28, d.lin(0, 0, 0, h, [(0, "#5e4529"), (1, "#4a3620")]), rx=26))
    stitch = rect(10, 10, w - 20, h - 20, rx=30, stroke="#d8b878", sw=4, so=0.75)
    d.add(stitch.replace('stroke-width="4"', 'stroke-width="4" stroke-dasharray="16 12"'))
    # the flap's buckle straps at the corners, and the seam between the two columns
    for x in (30, w - 30):
        d.add(rect(x - 9, 0, 18, 30, "#8a6a3a", rx=5, stroke=INK, sw=3) + rect(x - 9, h - 30, 18, 30, "#8a6a3a", rx=5,
                                                                               stroke=INK, sw=3))
    d.add(line(w / 2, 24, w / 2, h - 24, "#3a2a18", 6, so=0.6))
    if c.key[-1] in "35":
        # the lowest row holds one button in the middle: a pocket on each side of it
        for x0 in (36, w - 36 - 210):
            d.add(rect(x0, h - 176, 210, 148, "#7a5c34", rx=22, stroke=INK, sw=5))
            d.add(path("M%d %d Q%d %d %d %d" % (x0, h - 136, x0 + 105, h - 100, x0 + 210, h - 136), "#8a6a3a",
                       stroke=INK, sw=4))
            d.add(circle(x0 + 105, h - 112, 9, "#e2b04a", stroke=INK, sw=3))


ITEM_ICON = {"umbrella": "umbrella", "shield": "shield", "mirror": "mirror", "mask": "mask", "glasses": "glasses",
             "medicine": "balm", "nothing": "nothing", "reason": "book", "dance": "dance"}
# The icons' own extents differ (200-unit boxes drawn edge to edge or not): each is scaled to one
# visible size here, so that no item looks smaller than another.
ITEM_SCALE = {"umbrella": 0.95, "shield": 1.02, "mirror": 0.97, "mask": 0.97, "glasses": 1.12, "balm": 1.1,
              "book": 1.1, "nothing": 0.95, "dance": 1.0}


@pic("marro1/item_*")
def marro1_item(d, c):
    """An item button, one template for all: the item's icon in a disc in the left 140 px, the
    caption laid by the scene in the right 330 px."""
    import ui
    ic = ITEM_ICON.get(c.key.split("item_", 1)[1], "star")
    w, h = c.w, c.h
    d.add(ui.button_face(d, w, h, fill="#3a2438"))
    d.add(ui.icon_disc(72, h / 2, 50))
    d.add(icon(ic, 72, h / 2, 70 * ITEM_SCALE[ic]))


# --- the rounds' pictures -----------------------------------------------------------------
def attack_flash(d, rng, bg="#2a1a2a", burst_col=None):
    d.add(rect(0, 0, 1080, 1920, bg))
    d.add(speedlines(540, 700, 200, 1300, n=36, col="#fff4d6", op=0.3, seed=rng.randrange(99), w=12))


def round_death(d, c, col="#7a0e16", tint=None, extra=None, y=None):
    """A lost round: the red flash with the hero's fallen silhouette, placed a little differently
    every time."""
    rng = c.rng
    pose = rng.choice(["limp", "run", "leap", "crouch", "reach"])
    d.add(death_flash(d, seed=c.seed, who="marro", y=y or rng.choice([1000, 1080, 1160]), col=col,
                      flip=rng.random() < 0.5, x=rng.choice([440, 540, 640]), pose=pose, s=rng.choice([0.8, 0.95, 1.1]),
                      rot=rng.choice([84, 90, 96]), centre=(rng.choice([380, 540, 700]), rng.choice([700, 820, 940]))))
    if tint:
        d.add(rect(0, 0, 1080, 1920, tint, fo=0.25))
    if extra:
        d.add(extra)


def floor_still(d, prop, col="#1a1018", spot="#fff4d6"):
    """After the moment: one object left on the dark floor under a spotlight."""
    d.add(rect(0, 0, 1080, 1920, col))
    d.add(poly([(440, 0), (640, 0), (900, 1200), (180, 1200)], spot, fo=0.08))
    d.add(ellipse(540, 1180, 380, 70, spot, fo=0.15))
    d.add(prop)


@pic("marro1/dead1")
def m1_dead1(d, c):
    """Round one, the attack: the robber lunges, knife first."""
    attack_flash(d, c.rng)
    d.add(robber(560, 1500, 1250, pose="point_l", expr="angry", turn=-0.3,
                 hold_l=g(KNIFE, 0, 0, s=2.0, rot=-90)))


@pic("marro1/live1")
def m1_live1(d, c):
    """Round one, saved: the shield takes the knife with a clang of sparks."""
    attack_flash(d, c.rng, bg="#1e3a40")
    d.add(hero(420, 1500, 1100, pose="block", expr="determined", turn=0.5, pack=False, hold=g(kit.ICONS["shield"](), 0, -40, s=2.2)))
    d.add(g(KNIFE, 780, 820, s=2.2, rot=-100) + burst(700, 820, 120, seed=3, cols=("#fff3b0", "#ffd45e", "#fff4d6"), n=8))


@pic("marro1/dead2")
def m1_dead2(d, c):
    """Round one, lost: the red flash; the hero falls, his knife-wound never shown."""
    round_death(d, c, extra=g(KNIFE, 760, 1100, s=1.4, rot=100))


@pic("marro1/dead3")
def m1_dead3(d, c):
    """Round one, after: the knife lies on the dark floor under a spotlight."""
    floor_still(d, g(KNIFE, 540, 1180, s=2.4, rot=-75))


@pic("marro1/dead4")
def m1_dead4(d, c):
    """Round two, the attack: a wave of acid flies from the robber's flask."""
    attack_flash(d, c.rng, bg="#1e2a1a")
    d.add(robber(760, 1500, 1100, pose="point_l", expr="smug", turn=-0.5, hold_l=g(kit.ICONS["acid"](), 0, -60, s=1.0)))
    d.add(path("M560 700 Q300 500 60 760 Q260 620 560 780Z", "#b8e04a", stroke=INK, sw=5))
    for k in range(8):
        d.add(circle(100 + k * 60, 700 + (k % 3) * 40, 14, "#b8e04a", stroke=INK, sw=3))


@pic("marro1/live2")
def m1_live2(d, c):
    """Round two, saved: the umbrella catches the acid; it hisses off the canopy."""
    attack_flash(d, c.rng, bg="#1e3a40")
    d.add(hero(380, 1500, 1100, pose="hold_up", expr="grin", turn=0.5, pack=False))
    d.add(icon("umbrella", 560, 560, 620, rot=30))
    for k in range(10):
        d.add(circle(760 + (k % 4) * 50, 330 + k * 30, 12, "#b8e04a", stroke=INK, sw=3))
    d.add(smoke(720, 420, 120, seed=4, col="#d8f0c0", n=5))


@pic("marro1/dead5")
def m1_dead5(d, c):
    """Round two, lost: a sickly green-red flash, steam rising from the fallen hero."""
    round_death(d, c, col="#5a2a0e", tint="#6ab02a", extra=smoke(540, 820, 200, seed=5, col="#d8f0c0", n=6))


@pic("marro1/dead6")
def m1_dead6(d, c):
    """Round two, after: the empty acid flask rolls on the floor, a wisp of steam."""
    floor_still(d, g(kit.ICONS["acid"](), 540, 1120, s=1.8, rot=-80) + smoke(540, 960, 90, seed=6, col="#d8f0c0", n=4),
                col="#141a14")


@pic("marro1/dead7")
def m1_dead7(d, c):
    """Round three, the attack: a bucketful of leeches sails at the hero."""
    attack_flash(d, c.rng, bg="#2a1a24")
    d.add(robber(800, 1500, 1100, pose="hold_up", expr="laugh", turn=-0.5))
    d.add(g(path("M-110 -140 L110 -140 L84 60 L-84 60Z", "#8a8f9a", stroke=INK, sw=6), 660, 330, rot=-50))
    rng = c.rng
    for k in range(10):
        d.add(icon("leech", rng.uniform(80, 620), rng.uniform(250, 800), 130, rot=rng.uniform(-60, 60)))


@pic("marro1/live3")
def m1_live3(d, c):
    """Round three, saved: a spray of balm, the leeches curl up and drop."""
    rng = c.rng
    attack_flash(d, rng, bg="#1e3a30")
    d.add(hero(320, 1500, 1050, pose="point", expr="grin", turn=0.5, pack=False, hold=g(kit.ICONS["balm"](), 0, -50, s=1.1)))
    d.add(poly([(560, 640), (1080, 380), (1080, 980)], "#9fe0b0", fo=0.4))
    for k in range(7):
        d.add(icon("leech", rng.uniform(620, 1000), rng.uniform(900, 1300), 110, rot=180 + rng.uniform(-40, 40)))


@pic("marro1/dead8")
def m1_dead8(d, c):
    """Round three, lost: the flash, leeches all over the fallen silhouette."""
    rng = c.rng
    round_death(d, c, col="#4a0e2a")
    for k in range(9):
        d.add(icon("leech", rng.uniform(200, 880), rng.uniform(980, 1150), 100, rot=rng.uniform(-50, 50)))


@pic("marro1/dead9")
def m1_dead9(d, c):
    """Round three, who's the real Backpack Hero? The robber hauls out a sack even bigger than
    Marro's pack."""
    rng = c.rng
    d.add(mall(d, rng, floor_y=1150))
    d.add(rect(0, 0, 1080, 1920, "#2a1a24", fo=0.45))
    d.add(path("M520 1180 Q420 300 760 220 Q1100 300 1020 1180Z", "#8a7a5a", stroke=INK, sw=8))
    d.add(path("M640 260 Q760 180 880 260", stroke="#5a4a3a", sw=20))
    d.add(robber(520, 1330, 760, pose="hold_up", expr="laugh", turn=0.4))
    d.add(g(silhouette(person("marro", "stand", "shock", pack=True), "#3a2a34"), 170, 1330, s=0.7))
    d.add(calm_bottom(d, "#1a1018", 1300, 1440))


@pic("marro1/live4")
def m1_live4(d, c):
    """Round four, saved: the mirror throws the laser beam straight back at the robber."""
    rng = c.rng
    attack_flash(d, rng, bg="#141a30")
    d.add(hero(280, 1500, 1050, pose="hold_up", expr="grin", turn=0.5, pack=False))
    d.add(icon("mirror", 420, 620, 420, rot=-20))
    d.add(line(1080, 560, 450, 620, "#ff3a6a", 26) + line(1080, 560, 450, 620, "#ffd0e0", 8))
    d.add(line(450, 620, 1080, 880, "#ff3a6a", 26) + line(450, 620, 1080, 880, "#ffd0e0", 8))
    d.add(burst(1040, 870, 120, seed=4, cols=("#fff3b0", "#ff9ad0", "#ff3a6a"), n=8))


@pic("marro1/dead10")
def m1_dead10(d, c):
    """Round four, the wrong item: the laser beam fires true."""
    attack_flash(d, c.rng, bg="#141a30")
    d.add(robber(820, 1500, 1050, pose="point_l", expr="laugh", turn=-0.5, hold_l=laser_held(1.0)))
    mx, my = laser_muzzle(820, 1500, 1050, 1.0)
    d.add(line(mx, my, 0, my - 100, "#ff3a6a", 40) + line(mx, my, 0, my - 100, "#ffd0e0", 12))


@pic("marro1/dead11")
def m1_dead11(d, c):
    """Round four, lost: a magenta flash with scorch lines; the hero falls."""
    round_death(d, c, col="#5a0e3a")
    d.add(line(0, 500, 1080, 1100, "#ff9ad0", 10, so=0.6) + line(0, 560, 1080, 1160, "#ff9ad0", 4, so=0.5))


@pic("marro1/live5")
def m1_live5(d, c):
    """Round five, saved: in the green cloud the hero wears his gas mask and gives a thumbs-up."""
    d.add(rect(0, 0, 1080, 1920, "#2a3a1a"))
    d.add(smoke(540, 700, 700, seed=5, col="#9ac04a", n=14))
    d.add(hero(540, 1500, 1150, pose="wave", expr="grin", pack=False))
    d.add(g(kit.ICONS["mask"](), 540, 1500 - 1150 * 0.81, s=1.05))


@pic("marro1/dead12")
def m1_dead12(d, c):
    """Round five, the wrong item: poison gas swallows the hero."""
    d.add(rect(0, 0, 1080, 1920, "#2a3a1a"))
    d.add(hero(540, 1500, 1100, pose="cover", expr="pain", pack=False))
    d.add(smoke(540, 800, 800, seed=12, col="#9ac04a", n=16))
    d.add(g(kit.ICONS["skull"](), 540, 520, s=1.2))


@pic("marro1/dead13")
def m1_dead13(d, c):
    """Round five, lost: the flash turns sickly green; the hero lies still."""
    round_death(d, c, col="#3a4a0e", tint="#9ac04a")


@pic("marro1/live6")
def m1_live6(d, c):
    """Round six, saved: the hero reads the book of reason in a halo of calm; the fans bounce off."""
    d.add(rect(0, 0, 1080, 1920, "#2a2450"))
    d.add(circle(540, 760, 420, "#fff4d6", fo=0.25) + circle(540, 760, 300, "#fff4d6", fo=0.25))
    d.add(hero(540, 1500, 1050, pose="hold", expr="closed", pack=False, hold=g(kit.ICONS["book"](), -60, -40, s=1.2)))
    for k in range(6):
        a = k * 1.05
        d.add(g(silhouette(person("man", "cheer", "laugh"), "#e0409a"), 540 + math.cos(a) * 470, 800 + math.sin(a) * 430,
                s=0.3, rot=math.degrees(a)))
        d.add(icon("heart", 540 + math.cos(a + 0.5) * 380, 760 + math.sin(a + 0.5) * 340, 60))


@pic("marro1/dead14")
def m1_dead14(d, c):
    """Round six, the wrong item: the brain-dead fans swarm the hero, light sticks waving."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#3a1a3a"))
    for k in range(8):
        d.add(fig(rng.choice(["man", "woman", "passer_a", "passer_b"]), 80 + (k % 4) * 300 + rng.uniform(-40, 40),
                  1000 + (k % 3) * 170,
                  480, pose="cheer", expr="laugh", hold=rect(-8, -90, 16, 90, rng.choice(["#e0409a", "#40d0e0"]), rx=6)))
    d.add(g(person("marro", "armsup", "pain"), 540, 820, s=0.7))
    for k in range(10):
        d.add(icon("heart", rng.uniform(60, 1020), rng.uniform(150, 700), 80))


@pic("marro1/dead15")
def m1_dead15(d, c):
    """Round six, lost: a pink flash, a broken heart over the fallen hero."""
    round_death(d, c, col="#6a0e4a")
    d.add(g(kit.ICONS["heart"](), 520, 520, s=1.6, rot=-10) + pline([(520, 400), (490, 480), (540, 540), (500, 640)],
                                                                      "#3a0a2a", 14))


@pic("marro1/live7")
def m1_live7(d, c):
    """Round seven, saved: sunglasses on, the hero stands firm in the dazzling glare."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#ffe0f0"))
    d.add(speedlines(900, 300, 100, 1600, n=40, col="#ffffff", op=0.9, seed=7, w=20))
    d.add(hero(480, 1500, 1150, pose="hips", expr="smug", pack=False, overrides=dict(shades=True)))
    for k in range(6):
        d.add(icon("heart", rng.uniform(600, 1050), rng.uniform(100, 600), 80))


@pic("marro1/dead16")
def m1_dead16(d, c):
    """Round seven, the wrong item: the couple's romance flashes out blinding white and pink."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#fff0f8"))
    d.add(burst(700, 600, 700, seed=16, cols=("#ffffff", "#ffe0f0", "#ff9ad0", "#e0409a"), n=14))
    d.add(hero(300, 1500, 1000, pose="cover", expr="pain", pack=False, turn=0.5))
    for k in range(10):
        d.add(icon("heart", rng.uniform(400, 1050), rng.uniform(150, 1000), rng.uniform(60, 120)))


@pic("marro1/dead17")
def m1_dead17(d, c):
    """Round seven, lost: the flash; the hero lies dazzled, dizzy swirls for eyes."""
    round_death(d, c, col="#7a1a5a", tint="#ffffff")
    d.add(swirl(600, 1000, 40, "#fff4d6") + swirl(700, 980, 40, "#fff4d6"))


# ================================================================ scene Marro2
@pic("marro2/title")
def marro2_title(d, c):
    """Chapter card 'The Magician': a top hat and a wand under a spotlight on a dark stage, sparks
    in the air; a calm dark band carries the chapter's title."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#1a0f2e"))
    d.add(poly([(440, 0), (640, 0), (820, 760), (260, 760)], "#fff4d6", fo=0.12))
    d.add(ellipse(540, 740, 300, 50, "#3b1a5a"))
    d.add(rect(420, 460, 240, 250, "#141018", stroke=INK, sw=6) + ellipse(540, 710, 190, 40, "#141018", stroke=INK, sw=6) +
          rect(420, 640, 240, 40, "#e0409a"))
    d.add(g(rect(-12, -200, 24, 300, "#141018", stroke=INK, sw=4) + rect(-12, -200, 24, 40, WHITE), 760, 640, rot=30))
    for k in range(10):
        d.add(poly(star(rng.uniform(200, 880), rng.uniform(150, 600), rng.uniform(10, 26), 5, 4), "#fff4d6"))
    d.add(rect(0, 800, 1080, 200, "#0a0614", fo=0.9) + line(0, 800, 1080, 800, "#e0409a", 4) +
          line(0, 1000, 1080, 1000, "#e0409a", 4))
    d.add(maze_map(240, 1120, 600, 600, n=10, seed=42, wall="#3b1a5a", floor="#1a0f2e", traps=False))


@pic("marro2/page0")
def marro2_p0(d, c):
    """Home after beating the armed robber: Marro boasts of a hundred deaths dodging bullets; Vesk
    lists the props he fetched again and again and begs him to stop; Marro decides to earn money his
    own way and trouble Vesk no more; Vesk is left silent. In Vesk's workshop the props lie in a
    heap; Marro, pack dropped, heads for the door with a grin."""
    rng = c.rng
    d.add(home_room(d, rng, floor_y=1150, night=True, sofa=False))
    d.add(rect(560, 860, 480, 40, "#8a6a4a", stroke=INK, sw=5) + rect(590, 900, 30, 250, "#6a4a3a") +
          rect(980, 900, 30, 250, "#6a4a3a"))
    for k, nm in enumerate(["umbrella", "shield", "mirror", "mask", "glasses", "balm"]):
        d.add(icon(nm, 620 + (k % 3) * 130, 800 - (k // 3) * 100, 120, rot=rng.uniform(-20, 20)))
    d.add(fig("vesk", 860, 1330, 700, pose="shrug", expr="worried", turn=-0.6))
    d.add(g(backpack(0.6), 110, 1330, rot=-8))
    d.add(fig("marro", 360, 1330, 700, pose="hips", expr="grin", turn=0.5))
    d.add(thought(60, 120, 340, 240, 300, 420, seed=43) + icon("coin", 170, 240, 110) + icon("star", 290, 230, 80))
    d.add(calm_bottom(d, "#5a4030", 1300, 1450))


@pic("marro2/page1")
def marro2_p1(d, c):
    """The famous magician Marro is announced: a theatre front, its marquee ablaze with bulbs, a
    poster of the star, a queue of fans."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#1a1030"), stars(rng, 30, 300))
    d.add(rect(80, 200, 920, 1000, "#3b1a5a", stroke=INK, sw=8))
    d.add(rect(120, 260, 840, 180, "#7a2a5a", stroke=INK, sw=6))
    for k in range(20):
        d.add(circle(140 + k * 42, 250, 12, "#ffd45e") + circle(140 + k * 42, 450, 12, "#ffd45e"))
    d.add(poly(star(540, 350, 70, 28, 5), "#ffd45e", stroke=INK, sw=4))
    d.add(rect(300, 520, 480, 600, "#e0409a", stroke="#ffd45e", sw=12))
    d.add(g(person("marro_star", "wave", "smug", bust=True), 540, 1150, s=1.15))
    for k in range(6):
        d.add(g(silhouette(person(rng.choice(["man", "woman", "passer_a"]), "cheer", "laugh"), "#0e0a1a"), 90 + k * 180,
                1330, s=0.5))
    d.add(calm_bottom(d, "#0e0a1a", 1300, 1440))


@pic("marro2/page2")
def marro2_p2(d, c):
    """Host: today's challenge — the world's largest deadly maze. A hologram of the maze hangs over
    the stage; the host flings out an arm."""
    rng = c.rng
    d.add(studio(d, rng, floor_y=1150, audience=True, beams=False))
    d.add(poly([(540, 1120), (140, 760), (940, 760)], "#40d0e0", fo=0.12))
    d.add(g(maze_map(0, 0, 600, 600, n=10, seed=c.seed, wall="#40d0e0", floor="#1a0f2e"), 240, 120))
    d.add(rect(240, 120, 600, 600, stroke="#40d0e0", sw=6, so=0.6))
    d.add(fig("host", 800, 1380, 620, pose="stop", expr="laugh", mic=True, turn=-0.4, flip=True))


@pic("marro2/page3")
def marro2_p3(d, c):
    """Host: traps everywhere; three hundred forks, one way out. The maze in a tilted bird's-eye
    view, saws and spikes glinting at the forks."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#1a0f2e"))
    d.add(g(maze_map(0, 0, 900, 900, n=12, seed=c.seed, wall="#e2b04a", floor="#2a1a3a"), 540, 700, sx=1.0, sy=0.55,
            rot=0).replace('<g transform="translate(540 700) scale(1 0.55)">', '<g transform="translate(540 350) rotate(45) scale(0.8 0.8)">'))
    for k in range(5):
        d.add(icon(rng.choice(["skull", "knife", "laser", "star"]), rng.uniform(150, 930), rng.uniform(200, 1000), 90))
    d.add(fig("host", 170, 1350, 440, pose="point", expr="shock", mic=True, turn=0.5))
    d.add(calm_bottom(d, "#0c0716", 1320, 1450))


@pic("marro2/page4")
def marro2_p4(d, c):
    """Host: an impossible task — and Marro takes it on today; his friend Vesk is asked his view. The
    spotlight swings onto Vesk in the front row."""
    rng = c.rng
    d.add(studio(d, rng, floor_y=1000, audience=False, beams=False))
    d.add(fig("host", 250, 1120, 520, pose="point", expr="laugh", mic=True, turn=0.5))
    d.add(audience_row(rng, 1250, 1.0, "#140a22"))
    d.add(poly([(700, 0), (820, 0), (980, 1300), (560, 1300)], "#fff4d6", fo=0.18))
    d.add(fig("vesk", 770, 1560, 620, pose="sit", expr="shock", turn=-0.3))
    d.add(audience_row(rng, 1420, 1.15, "#0c0716"))


@pic("marro2/page5")
def marro2_p5(d, c):
    """Vesk: he is worried, but he can only trust Marro. Hands clasped in his lap, looking up at the
    stage."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#24123a"))
    d.add(audience_row(rng, 900, 0.7, "#1a0c2a"))
    d.add(circle(540, 760, 460, "#fff4d6", fo=0.08))
    d.add(fig("vesk", 540, 1900, 1500, pose="hold", expr="worried", turn=0.2))
    d.add(sweat(700, 720))


@pic("marro2/page6")
def marro2_p6(d, c):
    """Host: an ambiguous answer — but the audience believes in Marro! In he goes: the crowd's light
    sticks wave as the star waves from the gate."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#1a0f2e"))
    d.add(maze_gate(d, rng, floor_y=1050, glow="#e0409a"))
    d.add(fig("marro_star", 540, 1080, 380, pose="wave", expr="grin"))
    d.add(audience_row(rng, 1250, 1.0, "#140a22", lights=True))
    for k in range(10):
        x = 60 + k * 105
        d.add(rect(x, 1040 - (k % 3) * 30, 16, 110, rng.choice(["#e0409a", "#40d0e0", "#ffd45e"]), rx=6))
    d.add(audience_row(rng, 1380, 1.2, "#0c0716", lights=True))


def maze_pov(d, rng, seed=0, trap_side=None, lit="#e0409a"):
    """Inside the maze at a fork, seen in depth: the corridor goes on ahead to a glow, and halfway
    along it opens to the left and to the right. Everything that tells the fork stands above the
    direction pad."""
    fl, top = 1.0, -1.3

    def P(x, y, z):
        return (540 + 560 * x / z, 540 + 560 * y / z)

    def quad(x0, y0, z0, x1, y1, z1, plane):
        if plane == "x":  # a wall along the view at x0, from z0 to z1
            return [P(x0, y0, z0), P(x0, y0, z1), P(x0, y1, z1), P(x0, y1, z0)]
        if plane == "y":  # floor or ceiling at y0
            return [P(x0, y0, z0), P(x1, y0, z0), P(x1, y0, z1), P(x0, y0, z1)]
        return [P(x0, y0, z0), P(x1, y0, z0), P(x1, y1, z0), P(x0, y1, z0)]  # a face towards us at z0

    zn, z1, z2, zf = 0.5, 1.12, 2.1, 7.0
    d.add(rect(0, 0, 1080, 540, "#1e1230"), rect(0, 540, 1080, 1380, "#24123a"))
    # the far end: the way forward, lit
    d.add(poly(quad(-1, top, zf, 1, fl, zf, "z"), d.lin(0, P(0, top, zf)[1], 0, P(0, fl, zf)[1],
                                                       [(0, "#fff4d6"), (1, "#ffb0d8")])))
    d.add(circle(540, 560, 150, "#fff4d6", fo=0.12))
    for k in (-1, 1):
        # the side corridors: their far walls face us, their floors and ceilings run off sideways
        bx0, bx1 = P(k * 1, 0, z2)[0], P(k * 4, 0, z2)[0]
        d.add(poly(quad(k * 1, top, z2, k * 4, fl, z2, "z"), d.lin(bx0, 0, bx1, 0, [(0, "#3a2450"), (1, "#6a4282")])))
        d.add(poly(quad(k * 1, fl, z1, k * 4, fl, z2, "y"), d.lin(bx0, 0, bx1, 0, [(0, "#2a1842"), (1, "#4a2e62")])))
        d.add(poly(quad(k * 1, top, z1, k * 4, top, z2, "y"), "#160c24"))
        d.add(line(*P(k * 1, fl, z2), *P(k * 4, fl, z2), lit, 5, so=0.8))
        for z in (1.4, 1.75):
            d.add(line(*P(k * 1, fl, z), *P(k * 4, fl, z), "#5a3a72", 3, so=0.8))
        for x in (1.6, 2.4):
            d.add(line(*P(k * x, fl, z1), *P(k * x, fl, z2), "#5a3a72", 3, so=0.8))
        # the corridor ahead, beyond the fork
        d.add(poly(quad(k * 1, top, z2, 0, fl, zf, "x"), "#3a2a4a", stroke=INK, sw=4))
        # the near walls, up to the fork
        d.add(poly(quad(k * 1, top, zn, 0, fl, z1, "x"), "#4a3a5a", stroke=INK, sw=5))
        for z in (z1, z2):
            d.add(line(*P(k * 1, top, z), *P(k * 1, fl, z), lit, 7, so=0.85))
        d.add(line(*P(k * 1, top, zn), *P(k * 1, top, z1), lit, 5, so=0.6) +
              line(*P(k * 1, fl, zn), *P(k * 1, fl, z1), lit, 5, so=0.6))
        d.add(line(*P(k * 1, fl, z2), *P(k * 1, fl, zf), lit, 4, so=0.5))
        # glowing arrows on the floor pointing into the openings
        ax, ay = P(k * 1.3, fl, 1.75)
        d.add(g(poly([(-34, -12), (8, -12), (8, -30), (40, 0), (8, 30), (8, 12), (-34, 12)], lit, fo=0.7), ax, ay,
                sx=k * 1.6, sy=0.7))
    ax, ay = P(0, fl, 3.4)
    d.add(g(poly([(-12, 34), (-12, -8), (-30, -8), (0, -40), (30, -8), (12, -8), (12, 34)], lit, fo=0.7), ax, ay,
            sx=1.5, sy=0.9))
    if trap_side == "left":
        d.add(g(circle(0, 0, 90, "#c8ccd4", stroke=INK, sw=5) + poly(star(0, 0, 110, 86, 14), "#c8ccd4", stroke=INK,
                                                                      sw=4) + circle(0, 0, 18, INK), 150, 400))
    if trap_side == "right":
        for k in range(4):
            d.add(rect(860, 300 + k * 80, 100, 28, "#0a0610", stroke="#ff3a2a", sw=3) +
                  circle(890, 314 + k * 80, 7, "#ff3a2a"))
    d.add(calm_bottom(d, "#120a1e", 980, 1100))


@pic("marro2/page7")
def marro2_p7(d, c):
    """Into the maze: the first fork — which way? (save now)"""
    maze_pov(d, c.rng, trap_side="right")


@pic("marro2/page8")
def marro2_p8(d, c):
    """The first turn was right; the next fork waits, a saw blade in the left-hand wall."""
    maze_pov(d, c.rng, trap_side="left", lit="#40d0e0")


@pic("marro2/die")
def marro2_die(d, c):
    """A wrong turn: the walls' blades and guns; the red flash and Marro's fallen silhouette."""
    d.add(death_flash(d, seed=c.seed, who="marro_star", y=1140, flip=True, x=600, pose="run", rot=84))
    d.add(g(circle(0, 0, 160, "#6a2a30", stroke="#14040a", sw=8) + poly(star(0, 0, 190, 150, 16), "#6a2a30",
                                                                          stroke="#14040a", sw=6), 220, 420))
    for k in range(5):
        d.add(poly([(860 + k * 40, 1140), (880 + k * 40, 1040), (900 + k * 40, 1140)], "#2a0608"))


@pic("marro2/page9")
def marro2_p9(d, c):
    """Host: he came out alive — nobody knows how! Marro becomes famous. Camera flashes pop as the
    press surround him at the maze's exit."""
    d.add(rect(0, 0, 1080, 1920, "#241438"))
    d.add(rect(0, 0, 1080, 900, "#3b1a5a"))
    d.add(rect(380, 200, 320, 700, "#0a0610", stroke="#3fff9f", sw=10))
    d.add(fig("marro_star", 540, 1120, 620, pose="armsup", expr="laugh"))
    for k in range(6):
        x = 90 + k * 180
        y = 1250 + (k % 2) * 60
        d.add(g(silhouette(person("man", "hold_up", "neutral"), "#120a1e"), x, y, s=0.6))
        d.add(rect(x - 40, y - 460, 80, 60, "#2a2630", rx=10) + poly(star(x, y - 430, 70, 20, 8), "#ffffff", fo=0.8))
    d.add(calm_bottom(d, "#120a1e", 1320, 1450))


@pic("marro2/page10")
def marro2_p10(d, c):
    """Show after show, fans and money; he is the hottest star in the world. A tour map of stars
    and a rain of cash round the star's poster."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#2a1a4a"))
    d.add(ellipse(540, 640, 500, 300, "#3a5a9a", stroke=INK, sw=6))
    for k in range(6):
        d.add(path("M%d %d Q540 300 %d %d" % (rng.uniform(100, 400), rng.uniform(500, 800), rng.uniform(650, 1000),
                                              rng.uniform(500, 800)), stroke="#ffd45e", sw=5, so=0.7))
    for k in range(8):
        d.add(poly(star(rng.uniform(120, 960), rng.uniform(380, 900), 24, 10, 5), "#ffd45e"))
    d.add(fig("marro_star", 540, 1330, 600, pose="cheer", expr="grin"))
    for k in range(12):
        d.add(icon("money", rng.uniform(40, 1040), rng.uniform(80, 1200), 100, rot=rng.uniform(-40, 40)))
    d.add(calm_bottom(d, "#1a1030", 1300, 1440))


@pic("marro2/page11")
def marro2_p11(d, c):
    """Honours pour in, even a royal invitation; Marro and Vesk drift apart. Marro holds up a
    crown-sealed letter; far behind, Vesk's figure fades into grey."""
    d.add(rect(0, 0, 1080, 1920, "#f3dcc0"))
    d.add(rect(0, 1100, 1080, 820, "#c0303a"))
    d.add(fig("marro_star", 360, 1330, 760, pose="hold_up", expr="smug", turn=0.4,
              hold=g(kit.ICONS["letter"](), 0, -40, s=1.0) + poly([(-30, -70), (-15, -100), (0, -75), (15, -100), (30, -70)],
                                                                 "#e2b04a", stroke=INK, sw=3)))
    for k in range(3):
        d.add(circle(180 + k * 90, 1000, 34, "#e2b04a", stroke=INK, sw=4))
    d.add(g(silhouette(person("vesk", "stand", "sad"), "#b8aaa0"), 880, 1150, s=0.6))
    d.add(rect(700, 600, 380, 600, "#f3dcc0", fo=0.45))
    d.add(calm_bottom(d, "#8a2a30", 1300, 1440))


@pic("marro2/page12")
def marro2_p12(d, c):
    """The friends stop meeting; Vesk's calls go to the assistant; Marro now laughs at his Backpack
    Hero days. In a glossy office the assistant takes the call; Marro lounges; the old pack gathers
    dust in a corner."""
    d.add(rect(0, 0, 1080, 1920, "#e8e2d8"))
    d.add(rect(0, 1120, 1080, 800, "#6a5a6a"))
    d.add(window(120, 160, 840, 420, "#9fd0e6", night=False, seed=4))
    d.add(fig("marro_star", 340, 1330, 600, pose="sit", expr="smug", turn=0.5))
    d.add(rect(150, 1050, 420, 280, "#3a2433", rx=30, stroke=INK, sw=6))
    d.add(fig("assistant", 740, 1330, 640, pose=dict(ra=(30, -150), la=(-14, -6), rl=(4, 2), ll=(-4, -2)), expr="cold",
              turn=-0.4, hold=rect(-14, -30, 28, 60, "#2a2630", rx=6)))
    d.add(g(backpack(0.7), 990, 1300) + rect(880, 760, 220, 560, "#8a8478", fo=0.35))
    d.add(calm_bottom(d, "#4a404a", 1300, 1440))


@pic("marro2/page13")
def marro2_p13(d, c):
    """After a show Marro gets back to his luxury hotel: tired, he flops on the bed and aims the
    remote at the television."""
    rng = c.rng
    d.add(hotel_room(d, rng, floor_y=1150))
    d.add(tv_set(140, 820, 300, 200, rect(0, 0, 300, 200, "#203040")))
    d.add(fig("marro_star", 820, 1020, 520, pose="point_l", expr="closed", turn=-0.5,
              hold_l=rect(-12, -30, 24, 50, "#2a2630", rx=6)))
    d.add(path("M640 980 L1080 980 L1080 1150 L640 1150Z", "#f3efe6", stroke=INK, sw=5))
    d.add(calm_bottom(d, "#220c18", 1250, 1420))


def news(w, h, seed=0, blast=True, names=False, static=False, show=False):
    rng = random.Random(seed)
    out = [rect(0, 0, w, h, "#203050")]
    if static:
        for _ in range(260):
            x, y = rng.uniform(0, w), rng.uniform(0, h)
            out.append(rect(x, y, rng.uniform(6, 30), 4, rng.choice(["#ffffff", "#8a8f9a", "#3a3f4a"])))
        return "".join(out)
    if show:
        bs = 0.9 * h / 422.0
        out.append(rect(0, 0, w, h, "#3b1a5a") + g(person("marro_star", "wave", "grin", bust=True), w / 2, h + 218 * bs,
                                                    s=bs))
        return "".join(out)
    out.append(skyline(rng, h * 0.75, "#3a4a6a", "#ffd45e", h * 0.2, h * 0.5, 0, w))
    if blast:
        out.append(burst(w * 0.6, h * 0.45, h * 0.3, seed=seed, n=9) + smoke(w * 0.6, h * 0.3, h * 0.3, seed=seed,
                                                                               col="#4a4a5a"))
    if names:
        out.append(rect(w * 0.08, h * 0.1, w * 0.84, h * 0.62, "#102040", fo=0.92))
        # the list of names only: whose they are comes with the page's last line, and the photo after it
        out.append(rect(w * 0.14, h * 0.15, w * 0.36, h * 0.06, "#e0b050"))
        for col in range(2):
            for k in range(4):
                out.append(rect(w * (0.14 + col * 0.38), h * (0.27 + k * 0.11), w * rng.uniform(0.2, 0.3), h * 0.05,
                                "#c8d0e0"))
    out.append(rect(0, h * 0.8, w, h * 0.2, "#c0303a") + rect(w * 0.05, h * 0.85, w * 0.5, h * 0.08, "#fbf6ee"))
    return "".join(out)


@pic("marro2/page14")
def marro2_p14(d, c):
    """Breaking news: bomb attacks in the south of town — Marro's home district. He sits up on the
    bed, staring at the screen."""
    rng = c.rng
    d.add(hotel_room(d, rng, floor_y=1150))
    d.add(rect(0, 0, 1080, 1920, "#101018", fo=0.5))
    d.add(tv_set(90, 560, 520, 360, news(520, 360, seed=14)))
    d.add(poly([(90, 920), (610, 920), (900, 1400), (0, 1400)], "#fff4d6", fo=0.06))
    d.add(fig("marro_star", 820, 1330, 700, pose="sit", expr="worried", turn=-0.6))
    d.add(sweat(900, 770))


@pic("marro2/page15")
def marro2_p15(d, c):
    """The list of the dead... (its last line names Vesk; his photo is the overlay that follows). The
    screen fills the view: rows of names, Marro's back before it."""
    tv_full_news = lambda w, h: news(w, h, seed=15, blast=False, names=True)
    d.add(rect(0, 0, 1080, 1920, "#141018"))
    d.add(tv_set(70, 180, 940, 700, tv_full_news(940, 700), stand=False))
    d.add(g(person("marro_star", "stand", "shock", bust=True, back=True), 540, 1700, s=1.6))


@pic("marro2/veskdie")
def marro2_veskdie(d, c):
    """Vesk is dead: his portrait in a black frame with a black ribbon, white lilies, grey light."""
    d.add(rect(0, 0, 1080, 1920, "#2a2a30"))
    d.add(rect(290, 300, 500, 640, "#141418", stroke="#8a8a90", sw=10))
    d.add(rect(330, 340, 420, 560, "#c8c8cc"))
    d.add(g(person("vesk", "stand", "smile", bust=True), 540, 1160, s=1.2).replace(SKIN, "#e0d8d0"))
    d.add(poly([(290, 300), (430, 300), (290, 440)], "#000000") + poly([(790, 300), (650, 300), (790, 440)], "#000000"))
    d.add(path("M540 960 Q460 1020 420 1120 M540 960 Q620 1020 660 1120", stroke="#000000", sw=30))
    for k in range(5):
        x = 200 + k * 170
        d.add(line(x, 1350, x + 20, 1050, "#4a6a4a", 8) + poly(star(x + 20, 1040, 50, 20, 6), "#f3efe6", stroke=INK, sw=3))


@pic("marro2/page16")
def marro2_p16(d, c):
    """The report breaks up into noise... next, a magic show. The screen: static on one half, Marro's
    own grinning face on the other."""
    d.add(rect(0, 0, 1080, 1920, "#141018"))
    w, h = 900, 640
    content = news(w, h, seed=16, static=True) + g(news(w / 2, h, seed=17, show=True), w / 2, 0)
    d.add(tv_set(90, 260, w, h, content))
    d.add(rect(0, 1000, 1080, 920, "#1e1418"))


@pic("marro2/page17")
def marro2_p17(d, c):
    """Marro: no — Vesk can't be dead; he himself came back so many times... but you... Head in
    hands on the hotel bed; a broken ring over him."""
    rng = c.rng
    d.add(hotel_room(d, rng, floor_y=1150))
    d.add(rect(0, 0, 1080, 1920, "#100812", fo=0.55))
    d.add(fig("marro_star", 540, 1360, 800, pose="head_hold", expr="sad"))
    d.add(path(arc(540, 420, 170, 20, 160), stroke="#8a8fb0", sw=14, cap="round") +
          path(arc(540, 420, 170, 200, 330), stroke="#8a8fb0", sw=14, cap="round"))
    d.add(line(470, 330, 610, 510, "#d7443a", 14) + line(610, 330, 470, 510, "#d7443a", 14))


@pic("marro2/page18")
def marro2_p18(d, c):
    """Not even once. Marro small and alone in a black void; a single clock that does not turn."""
    d.add(rect(0, 0, 1080, 1920, "#060408"))
    d.add(circle(540, 600, 200, stroke="#3a3a4a", sw=10) + line(540, 600, 540, 470, "#3a3a4a", 10) +
          line(540, 600, 620, 640, "#3a3a4a", 8))
    d.add(fig("marro_star", 540, 1250, 340, pose="stand", expr="sad", back=True))
    d.add(ellipse(540, 1260, 160, 24, "#1a1820"))


@pic("marro2/months")
def marro2_months(d, c):
    """Months pass: calendar pages fly off into the dark."""
    rng = c.rng
    d.add(rect(0, 0, 1080, 1920, "#101018"))
    for k in range(9):
        x, y = rng.uniform(100, 980), rng.uniform(150, 1300)
        pg = (rect(-110, -130, 220, 260, "#f3efe6", stroke=INK, sw=5) + rect(-110, -130, 220, 60, "#d7443a") +
              digits("%02d" % rng.randint(1, 28), -60, -40, 120, "#2a2630", off="#e8e2d8"))
        d.add(g(pg, x, y, s=rng.uniform(0.5, 1.0), rot=rng.uniform(-40, 40)))
    d.add(speedlines(540, 700, 300, 1200, n=20, col=WHITE, op=0.2, seed=5))


@pic("marro2/page19")
def marro2_p19(d, c):
    """Passers-by miss the vanished Backpack Hero; an alarm wails — another bomb; a new disposal
    expert never fails. Two passers-by talk on the street; a siren flashes on the corner."""
    rng = c.rng
    d.add(street(d, rng, horizon=860, cross=False))
    d.add(fig("passer_a", 300, 1330, 660, pose="shrug", expr="sad", turn=0.5))
    d.add(fig("passer_b", 640, 1330, 640, pose="point", expr="shock", turn=-0.3))
    d.add(rect(900, 700, 24, 640, "#5a5f6a") + rect(860, 620, 104, 90, "#2a2630", rx=20, stroke=INK, sw=5) +
          circle(912, 665, 30, "#ff3a2a") + circle(912, 665, 80, "#ff3a2a", fo=0.25))
    d.add(shock_lines(912, 665, 110, "#ff3a2a", n=5, a0=-150, a1=-30))
    d.add(g(backpack(0.5), 150, 1000) + rect(60, 560, 180, 440, "#f3efe6", fo=0.55) + rect(70, 580, 160, 200, "#c8c2b8"))
    d.add(calm_bottom(d, "#4a4850", 1330, 1460))


@pic("marro2/page20")
def marro2_p20(d, c):
    """Tick, tick, tick... the bomb's red digits count down in the dark."""
    d.add(rect(0, 0, 1080, 1920, "#1a0608"))
    d.add(bomb_box(540, 640, 1.4, time="0259"))
    for k in range(3):
        d.add(path(arc(540, 560, 500 + k * 60, -40, 40), stroke="#ff3a2a", sw=8, so=0.4 - k * 0.1))
    d.add(calm_bottom(d, "#100406", 1250, 1420))


@pic("marro2/page21")
def marro2_p21(d, c):
    """Squad member: a new kind of bomb — nobody can defuse it. Bomb-suited figures round the device,
    one shaking his helmeted head."""
    rng = c.rng
    d.add(hall(d, rng, floor_y=1150, police=True))
    d.add(bomb_box(540, 1050, 0.55, time="0241"))
    d.add(fig("squad", 230, 1330, 700, pose="shrug", expr="worried", turn=0.4))
    d.add(fig("squad", 860, 1330, 680, pose="hips", expr="worried", turn=-0.4))
    d.add(calm_bottom(d, "#22202a", 1320, 1450))


@pic("marro2/page22")
def marro2_p22(d, c):
    """Marro steps in: let me try. They recognise the star — this isn't a magic trick; what does an
    actor know? He walks through the tape while the squad points and scoffs."""
    rng = c.rng
    d.add(hall(d, rng, floor_y=1150, police=True))
    d.add(line(0, 980, 1080, 1040, "#ffd45e", 16) + line(0, 980, 1080, 1040, INK, 4))
    for x in range(40, 1080, 120):
        d.add(rect(x, 990 + x * 0.055, 40, 14, INK))
    d.add(fig("squad", 200, 1330, 640, pose="point", expr="angry", turn=0.5))
    d.add(fig("squad", 950, 1330, 620, pose="stop", expr="shock", turn=-0.5, flip=True))
    d.add(fig("marro_star", 560, 1360, 760, pose="stop", expr="determined", turn=0.1))
    d.add(calm_bottom(d, "#22202a", 1320, 1450))


@pic("marro2/page23")
def marro2_p23(d, c):
    """Marro: he'll defuse it easily, and then everyone goes home. Kneeling at the bomb, cutters in
    hand, a cocky smile."""
    rng = c.rng
    d.add(hall(d, rng, floor_y=1150, police=False))
    d.add(bomb_box(760, 1140, 0.6, time="0212"))
    d.add(fig("marro_star", 360, 1330, 620, pose="crouch", expr="smug", turn=0.6,
              hold=g(cutters(0, 0, 0.6, rot=60), 0, 0)))
    d.add(calm_bottom(d, "#22202a", 1320, 1450))


BOMB_Y = 480  # the centre of the bomb on the wire pages


def wire_page(d, rng, time="0130", hand=True):
    """The bomb close up at the top of the page; the middle holds the wire buttons. Every return
    puts the bomb back as it was before the blast, so all three wires are whole on every wire
    page: which of them are still to try is the player's knowledge, and the buttons say it. The
    bomb sits low enough that the reader's buttons in the top corner leave its countdown clear."""
    d.add(rect(0, 0, 1080, 1920, "#1e0a0e"))
    d.add(circle(540, 510, 460, "#ff3a2a", fo=0.08))
    d.add(bomb_box(540, BOMB_Y, 1.15, time=time))
    if hand:
        d.add(g(cutters(0, 0, 1.1, rot=-140, col="#e2b04a"), 960, 820))
    d.add(rect(0, 1200, 1080, 720, "#140608"))


@pic("marro2/page24")
def marro2_p24(d, c):
    """The defusing begins: red, green or blue — which wire?"""
    wire_page(d, c.rng, time="0130")


@pic("marro2/cut")
def marro2_cut(d, c):
    """Close on the cutters' jaws round the wires, the timer's glow on the blades."""
    d.add(rect(0, 0, 1080, 1920, "#140406"))
    for i, col in enumerate(("#e0342a", "#3fbf5f", "#3a7ae0")):
        d.add(path("M-40 %d Q540 %d 1120 %d" % (300 + i * 220, 200 + i * 260, 420 + i * 200), stroke=INK, sw=60))
        d.add(path("M-40 %d Q540 %d 1120 %d" % (300 + i * 220, 200 + i * 260, 420 + i * 200), stroke=col, sw=44))
    d.add(cutters(560, 600, 2.2, rot=-20))
    d.add(rect(0, 1250, 1080, 670, "#0c0204", fo=0.8))


@pic("marro2/wire")
def marro2_wire(d, c):
    """A wire button, the same for every wire: a dark face with the cutters at its left end and no
    wire colour, since after a cut a button stands for another wire (its caption says which)."""
    import ui
    w, h = c.w, c.h
    d.add(ui.button_face(d, w, h, fill="#2c2226", edge="#fde7b0"))
    for x, k in ((70, 1), (w - 70, -1)):
        d.add(ui.icon_disc(x, h / 2, 48, fill="#5a4850", edge="#fde7b0"))
        d.add(cutters(x + k * 10, h / 2 - 11, 0.28, rot=k * 42, col="#e2b04a"))


def blast(d, c, seed, cx=540, cy=640, cols=("#fff3b0", "#ffc43a", "#ff7a2a", "#e0342a"), bg="#2a0a0e"):
    d.add(rect(0, 0, 1080, 1920, bg))
    d.add(burst(cx, cy, 720, seed=seed, cols=cols, n=15))
    d.add(speedlines(cx, cy, 400, 1500, n=44, col="#fff3b0", op=0.4, seed=seed, w=14))
    d.add(shards(cx, cy, 700, seed=seed, n=30, col="#5a4a3a"))


@pic("marro2/boom1")
def marro2_boom1(d, c):
    """The first wire was wrong: the bomb goes off."""
    blast(d, c, 51)


@pic("marro2/boom2")
def marro2_boom2(d, c):
    """White-out: everything dissolves into light and rings (after a blast, and after the last wire)."""
    d.add(rect(0, 0, 1080, 1920, "#fffaf0"))
    d.add(rings(d, 540, 760, 600, cols=("#f3e2bf", "#e8d0ff", "#d0f0f0", "#ffe0c0"), seed=52, n=10))
    d.add(rect(0, 0, 1080, 1920, "#ffffff", fo=0.35))


@pic("marro2/boom3")
def marro2_boom3(d, c):
    """The second wire was wrong too: another blast, off-centre, redder."""
    blast(d, c, 53, cx=420, cy=760, cols=("#ffd0a0", "#ff7a2a", "#e0342a", "#8a1a1a"), bg="#1a0406")


@pic("marro2/boom4")
def marro2_boom4(d, c):
    """After the second blast: the red flash, Marro's fallen silhouette among the debris."""
    d.add(death_flash(d, seed=54, who="marro_star", y=1120, flip=True, x=520, pose="reach", rot=96))
    d.add(shards(540, 1000, 500, seed=54, n=20, col="#2a0608"))


@pic("marro2/boom5")
def marro2_boom5(d, c):
    """The last wire parts with a small bright snip. Which wire is last depends on the cuts before,
    so it is seen dark against the flash, with no colour of its own."""
    d.add(rect(0, 0, 1080, 1920, "#141018"))
    d.add(circle(540, 690, 420, "#fff4d6", fo=0.1) + circle(540, 690, 240, "#fff4d6", fo=0.15))
    for a, b in (("M-40 700 Q300 560 470 680", "M-40 688 Q300 548 470 668"),
                 ("M610 700 Q800 820 1120 640", "M610 688 Q800 808 1120 628")):
        d.add(path(a, stroke=INK, sw=60) + path(a, stroke="#2a2430", sw=44) +
              path(b, stroke="#c8b8a8", sw=6, cap="round", so=0.8))
    d.add(poly(star(540, 690, 160, 30, 8), "#fff4d6") + circle(540, 690, 60, "#ffffff"))
    d.add(cutters(560, 980, 2.4, rot=-10))
    d.add(rect(0, 1300, 1080, 620, "#0a080c", fo=0.8))


@pic("marro2/boom6")
def marro2_boom6(d, c):
    """The countdown freezes one second from zero."""
    d.add(rect(0, 0, 1080, 1920, "#0c0a10"))
    d.add(rect(90, 480, 900, 460, "#141318", rx=30, stroke=INK, sw=10))
    d.add(digits("00:01", 150, 600, 220, "#ff3a2a", off="#2a1012"))
    d.add(path(arc(540, 710, 520, -60, 60), stroke="#3fbf5f", sw=12, cap="round", so=0.7))


@pic("marro2/boom7")
def marro2_boom7(d, c):
    """Saved: the hostages and the squad cheer; Marro sits back on his heels, spent."""
    rng = c.rng
    d.add(hall(d, rng, floor_y=1150, police=False))
    d.add(rect(0, 0, 1080, 1920, "#fff4d6", fo=0.2))
    for k in range(6):
        d.add(fig(rng.choice(["man", "woman", "squad", "passer_a"]), 80 + k * 184, 1150, 380, pose="cheer", expr="laugh"))
    d.add(fig("marro_star", 540, 1330, 640, pose="sit", expr="closed"))
    d.add(confetti(rng, 40, 0, 900))
    d.add(calm_bottom(d, "#22202a", 1320, 1450))


@pic("marro2/page25")
def marro2_p25(d, c):
    """Marro, back before the blast: it hurts... He clutches his chest at the bomb, cold sweat."""
    d.add(rect(0, 0, 1080, 1920, "#241014"))
    d.add(bomb_box(780, 520, 0.6, time="0118"))
    d.add(fig("marro_star", 400, 1700, 1400, pose="cover", expr="pain", turn=0.4))
    d.add(sweat(560, 700), sweat(250, 720))
    d.add(rect(0, 1350, 1080, 570, "#140608", fo=0.6))


@pic("marro2/loading", "marro2/loading2")
def marro2_loading(d, c):
    """Back again: the rings of return (the game tints this picture black once it has been seen)."""
    seed = 61 if c.key.endswith("loading") else 62
    cols = ("#40d0e0", "#b478f0", "#fff4d6", "#e0409a") if seed == 61 else ("#ffd45e", "#ff7a5a", "#fff4d6", "#e0409a")
    d.add(rect(0, 0, 1080, 1920, "#0a0a20"))
    d.add(rings(d, 540 if seed == 61 else 520, 760 if seed == 61 else 680, 600, cols=cols, seed=seed, n=11))


@pic("marro2/page26")
def marro2_p26(d, c):
    """Two wires left — which one now? Back before the blast, the bomb is whole again."""
    wire_page(d, c.rng, time="0102")


@pic("marro2/page27")
def marro2_p27(d, c):
    """Marro: it really hurts... Vesk, did it hurt this much when you died? He kneels, a tear on his
    cheek; a faint image of Vesk's smile in the smoke."""
    d.add(rect(0, 0, 1080, 1920, "#1e1218"))
    d.add(smoke(600, 460, 380, seed=27, col="#3a2a34", n=9))
    d.add(g(silhouette(person("vesk", "stand", "smile", bust=True), "#5a4a5a"), 720, 900, s=1.1))
    d.add(fig("marro_star", 380, 1360, 860, pose="crouch", expr="sad", turn=0.4))
    d.add(calm_bottom(d, "#120a10", 1300, 1440))


@pic("marro2/page28")
def marro2_p28(d, c):
    """Only the last wire is left — to Marro, who knows the other two; the bomb is whole again."""
    wire_page(d, c.rng, time="0031", hand=False)
    d.add(circle(540, 680, 160, "#fff4d6", fo=0.08))


@pic("marro2/page29")
def marro2_p29(d, c):
    """Cut it, and everyone is saved. Marro's steady hand raises the cutters to the wires; the
    picture does not say which one is the last, since that depends on the cuts before."""
    rng = c.rng
    wire_page(d, rng, time="0009", hand=False)
    d.add(line(1120, 1400, 640, 1190, INK, 110) + line(1120, 1400, 640, 1190, "#7c2f8a", 96))
    d.add(cutters(534, 1023, 1.2, rot=-30, col="#e2b04a"))
    d.add(circle(630, 1185, 52, SKIN, stroke=INK, sw=6))


@pic("marro2/page30")
def marro2_p30(d, c):
    """Thirty years pass: a wall calendar's pages turn through the seasons beside a ticking clock."""
    d.add(rect(0, 0, 1080, 1920, "#efd9b8"))
    for k, col in enumerate(("#8ac07a", "#f0c040", "#e0703a", "#d8e8f0")):
        d.add(g(rect(-150, -190, 300, 380, "#fbf6ee", stroke=INK, sw=6) + rect(-150, -190, 300, 80, col) +
                circle(0, 40, 70, col, fo=0.6), 220 + k * 210, 520 + (k % 2) * 80, rot=-8 + k * 6, s=0.8))
    d.add(circle(540, 1020, 170, "#fbf6ee", stroke=INK, sw=10) + line(540, 1020, 540, 900, INK, 12) +
          line(540, 1020, 620, 1060, INK, 10) + path(arc(540, 1020, 220, 30, 330), stroke="#d7443a", sw=10, cap="round"))
    d.add(calm_bottom(d, "#8a6a4a", 1300, 1440))


@pic("marro2/page31")
def marro2_p31(d, c):
    """Marro: hardly room left on the wall for more medals; he stayed on the front line of bomb
    disposal until he grew old. Grey-haired in his squad jacket before a wall of medals."""
    d.add(rect(0, 0, 1080, 1920, "#5a4a5a"))
    d.add(rect(0, 1150, 1080, 770, "#3a2e3a"))
    for r in range(5):
        for k in range(7):
            x, y = 120 + k * 140, 150 + r * 150
            d.add(line(x - 20, y - 50, x, y, "#3a6aa0", 10) + line(x + 20, y - 50, x, y, "#d7443a", 10) +
                  circle(x, y + 20, 30, "#e2b04a", stroke=INK, sw=4) + poly(star(x, y + 20, 16, 7, 5), "#fff1c8"))
    d.add(fig("marro_old", 540, 1340, 720, pose="hips", expr="smile", overrides=dict(jacket="#5d6b3d", jacket_sh="#4a552f",
                                                                                     top="#e8e2d4")))
    d.add(calm_bottom(d, "#2a222a", 1320, 1450))


@pic("marro2/page32")
def marro2_p32(d, c):
    """Even the reborn grow old; Marro hopes to see Vesk again soon — then a horn blares and brakes
    scream. The old man on the pavement looks up at the sky."""
    rng = c.rng
    d.add(street(d, rng, horizon=820))
    d.add(fig("marro_old", 380, 1330, 640, pose="stand", expr="smile", turn=0.2,
              hold=line(0, 0, 10, 330, "#6a4a3a", 14)))
    d.add(shock_lines(880, 900, 120, "#d7443a", n=6, a0=-140, a1=-40))
    d.add(poly(star(900, 980, 110, 46, 10), "#ffd45e", stroke=INK, sw=5))
    d.add(calm_bottom(d, "#4a4850", 1330, 1460))


def ending_street(d, rng, dark=0.0):
    d.add(street(d, rng, horizon=820))
    if dark:
        d.add(rect(0, 0, 1080, 1920, "#101018", fo=dark))


@pic("marro2/ending0")
def marro2_ending0(d, c):
    """Ending, one: a car tears down the street, too fast."""
    rng = c.rng
    ending_street(d, rng)
    d.add(g(car_side("black"), 560, 1200, s=1.0))
    for k in range(6):
        d.add(line(200 - k * 30, 980 + k * 40, -60, 980 + k * 40, WHITE, 8, so=0.6))


@pic("marro2/ending1")
def marro2_ending1(d, c):
    """Ending, two: a little girl stands frozen in the middle of the road."""
    rng = c.rng
    ending_street(d, rng)
    d.add(fig("girl", 540, 1330, 560, pose="stand", expr="shock"))
    d.add(poly([(1080, 900), (560, 1200), (560, 1330), (1080, 1500)], "#fff6c8", fo=0.35))


@pic("marro2/ending2")
def marro2_ending2(d, c):
    """Ending, three: the old man throws himself forward, arms out."""
    rng = c.rng
    ending_street(d, rng)
    d.add(g(person("marro_old", "reach", "shock"), 460, 1300, s=1.05, rot=18))


@pic("marro2/ending3")
def marro2_ending3(d, c):
    """Ending, four: headlights — a white flash."""
    d.add(rect(0, 0, 1080, 1920, "#fffaf0"))
    d.add(ellipse(380, 760, 360, 200, "#fff6c8") + ellipse(720, 760, 360, 200, "#fff6c8"))
    d.add(speedlines(540, 760, 300, 1400, n=40, col="#f0e0c0", op=0.7, seed=73, w=14))


@pic("marro2/ending4")
def marro2_ending4(d, c):
    """Ending, five: the rings of return turn once more."""
    d.add(rect(0, 0, 1080, 1920, "#0a0a20"))
    d.add(rings(d, 540, 760, 540, seed=74, n=10))


@pic("marro2/ending5")
def marro2_ending5(d, c):
    """Ending, six: again he tries; his old legs give way and he falls short on the tarmac."""
    rng = c.rng
    ending_street(d, rng, dark=0.25)
    d.add(fig("girl", 780, 1330, 330, pose="stand", expr="shock"))
    d.add(lying("marro_old", 420, 1320, 600, flip=False, pose=dict(ra=(100, 110), la=(-30, -20), rl=(10, 4), ll=(-6, -4)),
                expr="pain"))


@pic("marro2/ending6")
def marro2_ending6(d, c):
    """Ending, seven: his trembling old hands on the road."""
    d.add(rect(0, 0, 1080, 1920, "#5a5860"))
    for y in range(200, 1400, 200):
        d.add(rect(0, y, 1080, 6, "#6a6870"))
    for x, r in ((360, 20), (720, -20)):
        d.add(g(line(0, 200, 0, 700, INK, 150) + line(0, 200, 0, 700, "#b8463c", 136) +
                ellipse(0, 120, 90, 110, SKIN, stroke=INK, sw=6) + path("M-50 80 q10 -20 20 0 M-10 70 q10 -20 20 0 M30 80 q10 -20 20 0",
                                                                       stroke=SKIN_SH, sw=5), x, 600, rot=r))
    for k in range(4):
        d.add(path("M%d 560 q-20 -30 0 -60" % (300 + k * 150), stroke=INK, sw=5, so=0.5))


@pic("marro2/ending7")
def marro2_ending7(d, c):
    """Ending, eight: the girl again, the headlights closer."""
    rng = c.rng
    ending_street(d, rng, dark=0.35)
    d.add(poly([(1080, 700), (500, 1150), (500, 1340), (1080, 1800)], "#fff6c8", fo=0.5))
    d.add(fig("girl", 420, 1330, 700, pose="cover", expr="shock", turn=0.5))


@pic("marro2/ending8")
def marro2_ending8(d, c):
    """Ending, nine: on his knees, spent: no matter how often he returns, he can't reach her."""
    rng = c.rng
    ending_street(d, rng, dark=0.5)
    d.add(fig("marro_old", 540, 1330, 700, pose="crouch", expr="sad"))
    d.add(rings(d, 540, 500, 200, cols=("#5a5a7a", "#6a5a7a", "#8a8aa0", "#4a4a6a"), seed=78, n=5))


@pic("marro2/ending9")
def marro2_ending9(d, c):
    """Ending, ten: the dark closes in; the rings fade out."""
    d.add(rect(0, 0, 1080, 1920, "#050408"))
    d.add(rings(d, 540, 760, 300, cols=("#2a2a3a", "#3a2a3a", "#4a4a5a", "#2a2a2a"), seed=79, n=6))


@pic("marro2/endingtext")
def marro2_endingtext(d, c):
    """The panel behind the closing words: dark, with a thin gold edge and faint rings."""
    import ui
    d.add(ui.text_panel(d, c.w, c.h, fill="#0e0c14", op=0.9))
    d.add(path(arc(c.w / 2, c.h + 200, 420, -50, 50), stroke="#e2b04a", sw=3, so=0.3))


@pic("marro2/endloading")
def marro2_endloading(d, c):
    """Between the passes: grey rings of return winding slowly."""
    d.add(rect(0, 0, 1080, 1920, "#0c0c14"))
    d.add(rings(d, 540, 820, 480, cols=("#4a4a6a", "#6a5a8a", "#8a8aa0", "#3a3a5a"), seed=80, n=9))


@pic("marro2/page33")
def marro2_p33(d, c):
    """A little girl stands dazed in the road; Marro wants to rush out but his legs won't obey; once,
    twice, three times — however often he returns he can't save her; he is too old to leap."""
    rng = c.rng
    d.add(street(d, rng, horizon=820))
    d.add(rect(0, 0, 1080, 1920, "#101018", fo=0.3))
    d.add(poly([(1080, 820), (640, 1150), (640, 1330), (1080, 1600)], "#fff6c8", fo=0.45))
    d.add(fig("girl", 760, 1330, 360, pose="stand", expr="shock"))
    d.add(fig("marro_old", 330, 1330, 620, pose="reach", expr="pain", turn=0.5))
    for k in range(3):
        d.add(g(silhouette(person("marro_old", "reach", "pain"), "#8a8aa0").replace('fill="#8a8aa0"',
                                                                                   'fill="#8a8aa0" fill-opacity="0.25"'),
                180 - k * 60, 1330, s=620 / 640.0))


@pic("marro2/page34")
def marro2_p34(d, c):
    """This time he feels no wheels crush him. Huh? What happened? Marro sits up on the kerb, blinking;
    a wisp of ring-light fades beside him."""
    rng = c.rng
    d.add(street(d, rng, horizon=820, cross=False))
    d.add(fig("marro_old", 480, 1330, 560, pose="sit", expr="shock", turn=0.3))
    d.add(thought(560, 380, 220, 170, 560, 620, seed=34) + g(path("M-20 20 Q-20 -30 10 -30 Q40 -30 30 0 Q20 14 8 20 L8 34",
                                                                 stroke=INK, sw=10, cap="round") + circle(8, 56, 7, INK),
                                                            670, 440))
    d.add(rings(d, 860, 1000, 130, seed=35, n=5))
    d.add(calm_bottom(d, "#4a4850", 1330, 1460))


@pic("marro2/page35")
def marro2_p35(d, c):
    """A stranger with an absurdly big backpack has saved him and the girl: old man, are you all
    right? Seen from where Marro sits: the young stranger in glasses bends down, hand held out."""
    rng = c.rng
    d.add(sky(d, "#9fd0e6", "#fbe8c6", 1000), circle(860, 260, 110, "#fff6d8"))
    d.add(skyline(rng, 1000, "#c9b8a8", "#f3e6c0", 200, 500, lit=0.2))
    d.add(rect(0, 1000, 1080, 920, "#6a6870"))
    d.add(fig("vesk", 560, 1800, 1500, pose="reach", expr="smile", pack=True, turn=-0.2))
    d.add(fig("girl", 960, 1360, 380, pose="hold", expr="smile", turn=-0.5))
    d.add(rect(0, 1360, 1080, 560, "#4a4850", fo=0.5))


@pic("marro2/page36")
def marro2_p36(d, c):
    """Marro's part: the end. An old hand and a young hand clasp, the rings of time round them."""
    d.add(rect(0, 0, 1080, 1920, "#f3c48a"))
    d.add(rings(d, 540, 720, 460, cols=("#fff4d6", "#ffd45e", "#e0409a", "#40d0e0"), seed=36, n=9))
    d.add(line(-40, 980, 430, 760, INK, 170) + line(-40, 980, 430, 760, "#b8463c", 154))
    d.add(line(1120, 980, 650, 760, INK, 170) + line(1120, 980, 650, 760, "#f3efe6", 154))
    d.add(ellipse(470, 730, 110, 90, SKIN, stroke=INK, sw=6) + ellipse(610, 730, 110, 90, SKIN, stroke=INK, sw=6))
    d.add(path("M520 680 q30 20 60 0 M520 720 q30 20 60 0 M520 760 q30 20 60 0", stroke=SKIN_SH, sw=6))
    d.add(calm_bottom(d, "#5a3a3a", 1250, 1420))
