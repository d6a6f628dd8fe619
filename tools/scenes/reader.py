"""The overlay drawn above every scene: the continue marker, the empty box's hint, the speaker's
name plate, a choice's question and a chapter's end card; the story bar (fast-forward, auto,
backlog), settings on every scene, the loop record on the menu, and the panels they open. The
reader component places the first ones on the scene's own text box each frame."""
from scenegen import W, H, obj, fading, label, call, text, CLICK
from story import TEXTBOX, TEXT, TEXT_SIZE, LINE_SPACING, STRIP_Y, CONTROL, CONTROL_GAP

SCENE = "Reader"

MARK = (0, 0, 44, 36)
PLATE_W, PLATE_H = 330, 70
END = (100, 560, W - 200, 560)
# The reading bar: at the right of the strip under the text box.
BAR_W, BAR_H = 124, CONTROL
R = "Reader."
CAPTION = 40  # captions and panel text: at least 14 CSS px on a 390 px wide phone
MENUBAR_Y = 20
NOTICE = (40, MENUBAR_Y + CONTROL + 24, W - 80, 110)

# The deaths of the loop record: the name of the death's game-over card, its title, its picture.
DEATHS = [("gameover_marro", "death.Marro", "pictures/marro/death1_3.svg")] + [
    ("gameover%d" % (i + 1), "death.round" + n, "pictures/marro1/%s.svg" % p)
    for i, (n, p) in enumerate([("one", "dead2"), ("two", "dead5"), ("three", "dead8"),
                                ("four", "dead11"), ("five", "dead13"), ("six", "dead15"),
                                ("seven", "dead17")])] + [
    ("gameover_maze", "death.maze", "pictures/marro2/die.svg")]
ENDINGS = ["Marro2", "Vesk5", "Vesk6"]


def small_button(name, rect, caption, op, size=CAPTION):
    pic = "pictures/common/button_%dx%d.svg" % (rect[2], rect[3])
    return obj(name, rect, picture=pic, button=call(R + op),
               sound=CLICK, children=[obj(name + "_caption", (0, 0, rect[2], rect[3]),
                                          label=label(caption, size, "#fff8e8", "center", "middle"))])


def gear(rect):
    """The settings button: a gear, the same on every scene."""
    return obj("settings", rect, picture="pictures/common/gear.svg", button=call(R + "opensettings"),
               sound=CLICK)


def panel(name, title, children):
    """A full-screen panel over a dimmed scene; it takes every press while open."""
    return obj(name, (0, 0, W, H), active=False, picture="pictures/common/black.svg",
               tint=[1, 1, 1, 0.82], children=[
                   obj(name + "_frame", (50, 150, W - 100, H - 300), picture="pictures/common/panel.svg"),
                   obj(name + "_title", (50, 190, W - 100, 90),
                       label=label(title, 60, "#fff4d6", "center", "middle")),
                   small_button("close", (W // 2 - 150, H - 290, 300, CONTROL), text("reader.close"),
                                "close", 44),
               ] + children)


def settings_panel():
    rows = [("music", "musicdown", "musicup"), ("sound", "sounddown", "soundup"),
            ("mute", None, "mutetoggle"), ("size", None, "sizetoggle"),
            ("autospeed", None, "autospeed"), ("unread", None, "unreadtoggle")]
    kids = []
    for i, (key, down, up) in enumerate(rows):
        y = 330 + i * 175
        kids.append(obj("setting_" + key, (90, y, 420, 120),
                        label=label(text("settings." + key), 46, "#fdf6e3", "left", "middle")))
        kids.append(obj("settingvalue_" + key, (510, y, 180, 120),
                        label=label("", 46, "#f2c77e", "center", "middle")))
        if down:
            kids.append(small_button("setting_" + down, (700, y, 130, CONTROL), "－", down, 56))
            kids.append(small_button("setting_" + up, (850, y, 130, CONTROL), "＋", up, 56))
        else:
            kids.append(small_button("setting_" + up, (700, y, 280, CONTROL), text("settings.change"), up, 44))
    # Back to the title from inside a story, once the player has said so: what was not saved is
    # lost. The question stands over the rows, which it keeps from being pressed.
    y = 330 + len(rows) * 175 + 20
    kids.append(small_button("totitle", (90, y, W - 180, CONTROL), text("settings.totitle"), "totitle", 44))
    kids.append(obj("titleconfirm", (50, 150, W - 100, H - 300), active=False,
                    picture="pictures/common/panel.svg", children=[
                        obj("titleconfirm_text", (60, 450, W - 220, 300),
                            label=label(text("confirm.totitle"), 48, "#fdf6e3", "center", "middle", 1.5)),
                        small_button("totitleyes", (W // 2 - 50 - 340, 900, 340, CONTROL), text("confirm.yes"),
                                     "totitleyes", 44),
                        small_button("totitleno", (W // 2 + 50 - 50, 900, 340, CONTROL), text("confirm.no"),
                                     "totitleno", 44),
                    ]))
    return panel("settingspanel", text("settings.title"), kids)


def backlog_panel():
    return panel("backlogpanel", text("reader.log"), [
        obj("backlogtext", (100, 300, W - 200, 1220), label=label("", CAPTION, "#fdf6e3", "left", "top", 1.4)),
        small_button("logup", (100, H - 290, 200, CONTROL), text("reader.up"), "logup"),
        small_button("logdown", (W - 300, H - 290, 200, CONTROL), text("reader.down"), "logdown"),
    ])


def record_panel():
    cw, ch, gap = 290, 340, 20
    x0 = (W - 3 * cw - 2 * gap) // 2
    kids = []
    for i, (card, title, pic) in enumerate(DEATHS):
        x, y = x0 + (i % 3) * (cw + gap), 310 + (i // 3) * (ch + gap)
        kids.append(obj("deathcard%d" % i, (x, y, cw, ch), picture="pictures/common/card.svg", children=[
            # The death's own picture, in its shape.
            obj("deathcard%d_picture" % i, ((cw - 135) // 2, 16, 135, 240), picture=pic),
            obj("deathcard%d_title" % i, (10, ch - 85, cw - 20, 70),
                label=label(text(title), CAPTION, "#fff4d6", "center", "middle")),
            obj("deathcard%d_locked" % i, (0, 0, cw, ch), picture="pictures/common/lock.svg", children=[
                obj("deathcard%d_lockedtext" % i, (0, ch - 85, cw, 70),
                    label=label(text("record.locked"), CAPTION, "#bfb3a0", "center", "middle"))]),
        ]))
    y = 310 + 3 * (ch + gap)
    kids.append(obj("recordsummary", (90, y, W - 180, 60), label=label("", 42, "#f2c77e", "center", "middle")))
    for i, scene in enumerate(ENDINGS):
        ey = y + 66 + i * 58
        kids.append(obj("endingmark%d" % i, (120, ey, W - 240, 56), children=[
            obj("endingmark%d_name" % i, (0, 0, 560, 56),
                label=label(text("end.%s.title" % scene), CAPTION, "#fdf6e3", "left", "middle")),
            # An ending not reached keeps its name to itself.
            obj("endingmark%d_lockedname" % i, (0, 0, 560, 56),
                label=label(text("record.locked"), CAPTION, "#8f8578", "left", "middle")),
            obj("endingmark%d_reached" % i, (560, 0, W - 800, 56),
                label=label(text("record.reached"), CAPTION, "#f2c77e", "right", "middle")),
            obj("endingmark%d_locked" % i, (560, 0, W - 800, 56),
                label=label(text("record.notyet"), CAPTION, "#8f8578", "right", "middle")),
        ]))
    return panel("recordpanel", text("record.title"), kids)


def build():
    x, y = TEXTBOX[0], TEXTBOX[1]
    tx, ty = TEXT[0] - x, TEXT[1] - y
    bar_x = [W - 40 - BAR_W * k - CONTROL_GAP * (k - 1) for k in (4, 3, 2)]
    return [
        # The question stands where the line stood, in a box like the text box.
        fading("question", TEXTBOX, picture="pictures/common/textbox.svg",
               children=[obj("questiontext", (tx, ty, TEXT[2], TEXT[3]),
                             label=label("", TEXT_SIZE, "#fdf6e3", "left", "top", LINE_SPACING))]),
        fading("endcard", END, picture="pictures/common/endcard.svg", children=[
            obj("endtitle", (40, 60, END[2] - 80, 130), label=label("", 64, "#fff4d6", "center", "middle")),
            obj("enddone", (40, 190, END[2] - 80, 90), label=label(text("end.done"), 56, "#f2c77e", "center",
                                                                 "middle")),
            obj("endcredits", (40, 300, END[2] - 80, 220),
                label=label("", 40, "#e8d9b8", "center", "middle", 1.5)),
        ]),
        obj("plate", (x + 34, y - PLATE_H + 18, PLATE_W, PLATE_H), group={"opacity": 0, "pointer": False},
            picture="pictures/common/plate.svg",
            children=[obj("platetext", (0, 0, PLATE_W, PLATE_H),
                          label=label("", 40, "#fff4d6", "center", "middle"))]),
        fading("nextmark", (x + TEXTBOX[2] - MARK[2] - 34, y + TEXTBOX[3] - MARK[3] - 30, MARK[2], MARK[3]),
               picture="pictures/common/nextmark.svg"),
        fading("nexthint", (x, y, TEXTBOX[2], 60),
               label=label(text("reader.tap"), 40, "#bfb3a0", "center", "middle")),
        obj("storybar", (0, STRIP_Y, W, BAR_H), active=False, group={"opacity": 1, "pointer": True}, children=[
            small_button("skip", (bar_x[0], 0, BAR_W, BAR_H), text("reader.skip"), "skip"),
            obj("skipmark", (bar_x[0] + 15, BAR_H - 12, BAR_W - 30, 8), active=False,
                picture="pictures/common/barmark.svg"),
            small_button("auto", (bar_x[1], 0, BAR_W, BAR_H), text("reader.auto"), "autoplay"),
            obj("automark", (bar_x[1] + 15, BAR_H - 12, BAR_W - 30, 8), active=False,
                picture="pictures/common/barmark.svg"),
            small_button("log", (bar_x[2], 0, BAR_W, BAR_H), text("reader.log"), "log"),
            gear((W - 40 - BAR_W, 0, BAR_W, BAR_H)),
        ]),
        # Above the menu's title, clear of its glyphs.
        obj("menubar", (0, MENUBAR_Y, W, CONTROL), active=False, group={"opacity": 1, "pointer": True},
            children=[
                small_button("looprecord", (40, 0, 300, CONTROL), text("record.title"), "openrecord", 44),
                gear((W - 40 - BAR_W, 0, BAR_W, BAR_H)),
            ]),
        backlog_panel(),
        settings_panel(),
        record_panel(),
        # Under the menu's bar, over nothing that can be pressed, and wide enough for the longest
        # notice on one row.
        fading("notice", NOTICE, picture="pictures/common/toast.svg",
               children=[obj("noticetext", (20, 0, NOTICE[2] - 40, NOTICE[3]),
                             label=label("", CAPTION, "#fff4d6", "center", "middle"))]),
        obj("reader", (0, 0, 0, 0), components=[{"type": "Reader", "fields": {
            "nextmark": "nextmark", "nexthint": "nexthint", "plate": "plate",
            "platetext": "platetext", "question": "question", "questiontext": "questiontext",
            "endcard": "endcard", "endtitle": "endtitle", "endcredits": "endcredits",
            "storybar": "storybar", "skipmark": "skipmark", "automark": "automark",
            "menubar": "menubar", "backlog": "backlogpanel", "backlogtext": "backlogtext",
            "settings": "settingspanel", "record": "recordpanel", "recordsummary": "recordsummary",
            "settingvalues": ["settingvalue_" + k for k in
                              ("music", "sound", "mute", "size", "autospeed", "unread")],
            "deathcards": ["deathcard%d" % i for i in range(len(DEATHS))],
            "endingmarks": ["endingmark%d" % i for i in range(len(ENDINGS))],
            "notice": "notice", "noticetext": "noticetext",
            "titlebutton": "totitle", "titleconfirm": "titleconfirm"}}]),
    ]
