"""The overlay drawn above every scene, and kept across loads: what the reader has beyond the
scenes themselves. One component for each concern, each with its objects and its table of fields
below: the notices, the story text's size, the read marks, the cards (a chapter's end, a death),
the bars, the cues on the story's own text box (the continue marker, the empty box's hint, the
speaker's plate, a choice's question), fast-forward and auto-advance, and the three panels
(backlog, settings, loop record).

The components step in the order of their holders at the top of the tree; what they draw stands
below in drawing order."""
from scenegen import W, H, obj, fading, label, call, text, describe, CLICK
from story import (TEXTBOX, TEXT, TEXT_SIZE, LINE_SPACING, STRIP_Y, CONTROL, CONTROL_GAP,
                   picture_path)

SCENE = "Reader"

MARK = (0, 0, 44, 36)
PLATE_W, PLATE_H = 330, 70
END = (100, 560, W - 200, 560)
# The reading bar: at the right of the strip under the text box.
BAR_W, BAR_H = 124, CONTROL
CAPTION = 40  # captions and panel text: at least 14 CSS px on a 390 px wide phone
MENUBAR_Y = 20
NOTICE = (40, MENUBAR_Y + CONTROL + 24, W - 80, 110)


def component(holder, ctype, fields):
    """An object holding one component of the overlay, with the fields it refers to."""
    return obj(holder, (0, 0, 0, 0), components=[{"type": ctype, "fields": fields}])


def small_button(name, rect, caption, call_, size=CAPTION, arg=None):
    pic = "pictures/common/button_%dx%d.svg" % (rect[2], rect[3])
    return obj(name, rect, picture=pic, button=call(call_, arg),
               sound=CLICK, children=[obj(name + "_caption", (0, 0, rect[2], rect[3]),
                                          label=label(caption, size, "#fff8e8", "center", "middle"))])


def gear(rect):
    """The settings button: a gear, the same on every scene."""
    return obj("settings", rect, picture="pictures/common/gear.svg", button=call("Settings.opensettings"),
               sound=CLICK)


def panel(name, ctype, title, children):
    """A full-screen panel over a dimmed scene, with its component; it takes every press while
    open."""
    return obj(name, (0, 0, W, H), active=False, picture="pictures/common/black.svg",
               tint=[1, 1, 1, 0.82], children=[
                   obj(name + "_frame", (50, 150, W - 100, H - 300), picture="pictures/common/panel.svg"),
                   obj(name + "_title", (50, 190, W - 100, 90),
                       label=label(title, 60, "#fff4d6", "center", "middle")),
                   small_button("close", (W // 2 - 150, H - 290, 300, CONTROL), text("reader.close"),
                                ctype + ".close", 44),
               ] + children)


# Notices ----------------------------------------------------------------------------------------

def notices():
    # Under the menu's bar, over nothing that can be pressed, and wide enough for the longest
    # notice on one row.
    draws = [fading("notice", NOTICE, picture="pictures/common/toast.svg",
                    children=[obj("noticetext", (20, 0, NOTICE[2] - 40, NOTICE[3]),
                                  label=label("", CAPTION, "#fff4d6", "center", "middle"))])]
    return component("notices", "Notices", {"notice": "notice", "noticetext": "noticetext"}), draws


# The cards --------------------------------------------------------------------------------------

def cards():
    draws = [fading("endcard", END, picture="pictures/common/endcard.svg", children=[
        obj("endtitle", (40, 60, END[2] - 80, 130), label=label("", 64, "#fff4d6", "center", "middle")),
        obj("enddone", (40, 190, END[2] - 80, 90), label=label(text("end.done"), 56, "#f2c77e", "center",
                                                             "middle")),
        obj("endcredits", (40, 300, END[2] - 80, 220),
            label=label("", 40, "#e8d9b8", "center", "middle", 1.5)),
    ])]
    fields = {"endcard": "endcard", "endtitle": "endtitle", "endcredits": "endcredits"}
    return component("cards", "Cards", fields), draws


# The bars ---------------------------------------------------------------------------------------

def bars():
    bar_x = [W - 40 - BAR_W * k - CONTROL_GAP * (k - 1) for k in (4, 3, 2)]
    draws = [
        obj("storybar", (0, STRIP_Y, W, BAR_H), active=False, group={"opacity": 1, "pointer": True}, children=[
            small_button("skip", (bar_x[0], 0, BAR_W, BAR_H), text("reader.skip"), "Drive.skip"),
            obj("skipmark", (bar_x[0] + 15, BAR_H - 12, BAR_W - 30, 8), active=False,
                picture="pictures/common/barmark.svg"),
            small_button("auto", (bar_x[1], 0, BAR_W, BAR_H), text("reader.auto"), "Drive.autoplay"),
            obj("automark", (bar_x[1] + 15, BAR_H - 12, BAR_W - 30, 8), active=False,
                picture="pictures/common/barmark.svg"),
            small_button("log", (bar_x[2], 0, BAR_W, BAR_H), text("reader.log"), "Backlog.log"),
            gear((W - 40 - BAR_W, 0, BAR_W, BAR_H)),
        ]),
        # Above the menu's title, clear of its glyphs.
        obj("menubar", (0, MENUBAR_Y, W, CONTROL), active=False, group={"opacity": 1, "pointer": True},
            children=[
                small_button("looprecord", (40, 0, 300, CONTROL), text("record.title"),
                             "LoopRecord.openrecord", 44),
                gear((W - 40 - BAR_W, 0, BAR_W, BAR_H)),
            ]),
    ]
    fields = {"storybar": "storybar", "menubar": "menubar", "endcard": "endcard"}
    return component("bars", "Bars", fields), draws


# The cues on the story's own text box --------------------------------------------------------

def cues():
    x, y = TEXTBOX[0], TEXTBOX[1]
    tx, ty = TEXT[0] - x, TEXT[1] - y
    question = [
        # The question stands where the line stood, in a box like the text box.
        fading("question", TEXTBOX, picture="pictures/common/textbox.svg",
               children=[obj("questiontext", (tx, ty, TEXT[2], TEXT[3]),
                             label=label("", TEXT_SIZE, "#fdf6e3", "left", "top", LINE_SPACING))]),
    ]
    marks = [
        obj("plate", (x + 34, y - PLATE_H + 18, PLATE_W, PLATE_H), group={"opacity": 0, "pointer": False},
            picture="pictures/common/plate.svg",
            children=[obj("platetext", (0, 0, PLATE_W, PLATE_H),
                          label=label("", 40, "#fff4d6", "center", "middle"))]),
        fading("nextmark", (x + TEXTBOX[2] - MARK[2] - 34, y + TEXTBOX[3] - MARK[3] - 30, MARK[2], MARK[3]),
               picture="pictures/common/nextmark.svg"),
        fading("nexthint", (x, y, TEXTBOX[2], 60),
               label=label(text("reader.tap"), 40, "#bfb3a0", "center", "middle")),
    ]
    fields = {"nextmark": "nextmark", "nexthint": "nexthint", "plate": "plate", "platetext": "platetext",
              "question": "question", "questiontext": "questiontext", "cards": "cards"}
    return component("cues", "Cues", fields), question, marks


# Panels -----------------------------------------------------------------------------------------

def settings_panel():
    kids = []
    rows = describe()["settings"]
    # The rows stand between the title and the way back to the title, which stays clear of 关闭
    # below it, a control's height and gap apart; more rows than fit go on pages of their own,
    # which a button beside 回到标题 turns.
    top, bottom = 330, H - 290 - CONTROL_GAP - CONTROL - 20
    per_page = (bottom - top + CONTROL_GAP) // (CONTROL + CONTROL_GAP + 16)
    pages = [rows[k:k + per_page] for k in range(0, len(rows), per_page)]
    step = min(175, (bottom - top) // max(len(p) for p in pages))
    page_objects = []
    for n, page_rows in enumerate(pages):
        page_kids = []
        for i, row in enumerate(page_rows):
            key, down, up = row["key"], row["down"], row["up"]
            y = top + i * step
            page_kids.append(obj("settinglabel_" + key, (90, y, 420, 120),
                                 label=label(text(row["caption"]), 46, "#fdf6e3", "left", "middle")))
            page_kids.append(obj("settingvalue_" + key, (510, y, 180, 120),
                                 label=label("", 46, "#f2c77e", "center", "middle")))
            if down:
                page_kids.append(small_button("setting_" + down, (700, y, 130, CONTROL), "－",
                                              "Settings." + down, 56))
                page_kids.append(small_button("setting_" + up, (850, y, 130, CONTROL), "＋",
                                              "Settings." + up, 56))
            else:
                page_kids.append(small_button("setting_" + up, (700, y, 280, CONTROL),
                                              text("settings.change"), "Settings." + up, 44))
        page_objects.append("settingspage_%d" % n)
        kids.append(obj("settingspage_%d" % n, (0, 0, W, H), active=n == 0, children=page_kids))
    # Back to the title from inside a story, once the player has said so: what was not saved is
    # lost. The question stands over the rows, which it keeps from being pressed.
    y = top + max(len(p) for p in pages) * step + 20
    if len(pages) > 1:
        kids.append(small_button("settingspages", (W // 2 + 20, y, W // 2 - 110, CONTROL),
                                 text("settings.pagenext"), "Settings.nextpage", 44))
        kids.append(small_button("totitle", (90, y, W // 2 - 110, CONTROL), text("settings.totitle"),
                                 "Settings.totitle", 44))
    else:
        kids.append(small_button("totitle", (90, y, W - 180, CONTROL), text("settings.totitle"),
                                 "Settings.totitle", 44))
    kids.append(obj("titleconfirm", (50, 150, W - 100, H - 300), active=False,
                    picture="pictures/common/panel.svg", children=[
                        obj("titleconfirm_text", (60, 450, W - 220, 300),
                            label=label(text("confirm.totitle"), 48, "#fdf6e3", "center", "middle", 1.5)),
                        small_button("totitleyes", (W // 2 - 50 - 340, 900, 340, CONTROL), text("confirm.yes"),
                                     "Settings.totitleyes", 44),
                        small_button("totitleno", (W // 2 + 50 - 50, 900, 340, CONTROL), text("confirm.no"),
                                     "Settings.totitleno", 44),
                    ]))
    p = panel("settingspanel", "Settings", text("settings.title"), kids)
    p["components"] = [{"type": "Settings", "fields": {
        "settingvalues": ["settingvalue_" + row["key"] for row in rows],
        "pages": page_objects, "titlebutton": "totitle", "titleconfirm": "titleconfirm"}}]
    if len(pages) > 1:
        p["components"][0]["fields"]["pagebutton"] = "settingspages_caption"
    return p


def backlog_panel():
    p = panel("backlogpanel", "Backlog", text("reader.log"), [
        obj("backlogtext", (100, 300, W - 200, 1220), label=label("", CAPTION, "#fdf6e3", "left", "top", 1.4)),
        small_button("logup", (100, H - 290, 200, CONTROL), text("reader.up"), "Backlog.logup"),
        small_button("logdown", (W - 300, H - 290, 200, CONTROL), text("reader.down"), "Backlog.logdown"),
    ])
    p["components"] = [{"type": "Backlog", "fields": {"backlogtext": "backlogtext"}}]
    return p


def record_panel():
    """The deaths the game's scenes state (--describe), each a card named after its game-over
    card, and the route endings, each a mark named after the scene that ends the route."""
    deaths, endings = describe()["deaths"], describe()["endings"]
    cw, ch, gap = 290, 340, 20
    x0 = (W - 3 * cw - 2 * gap) // 2
    kids = []
    for i, d in enumerate(deaths):
        x, y = x0 + (i % 3) * (cw + gap), 310 + (i // 3) * (ch + gap)
        name = "deathcard_" + d["card"]
        kids.append(obj(name, (x, y, cw, ch), picture="pictures/common/card.svg", children=[
            # The death's own picture, in its shape.
            obj(name + "_picture", ((cw - 135) // 2, 16, 135, 240), picture=picture_path(d["scene"], d["picture"])),
            obj(name + "_title", (10, ch - 85, cw - 20, 70),
                label=label(text(d["title"]), CAPTION, "#fff4d6", "center", "middle")),
            obj(name + "_locked", (0, 0, cw, ch), picture="pictures/common/lock.svg", children=[
                obj(name + "_lockedtext", (0, ch - 85, cw, 70),
                    label=label(text("record.locked"), CAPTION, "#bfb3a0", "center", "middle"))]),
        ]))
    y = 310 + ((len(deaths) + 2) // 3) * (ch + gap)
    kids.append(obj("recordsummary", (90, y, W - 180, 60), label=label("", 42, "#f2c77e", "center", "middle")))
    for i, scene in enumerate(endings):
        ey = y + 66 + i * 58
        name = "endingmark_" + scene
        kids.append(obj(name, (120, ey, W - 240, 56), children=[
            obj(name + "_name", (0, 0, 560, 56),
                label=label(text("end.%s.title" % scene), CAPTION, "#fdf6e3", "left", "middle")),
            # An ending not reached keeps its name to itself.
            obj(name + "_lockedname", (0, 0, 560, 56),
                label=label(text("record.locked"), CAPTION, "#8f8578", "left", "middle")),
            obj(name + "_reached", (560, 0, W - 800, 56),
                label=label(text("record.reached"), CAPTION, "#f2c77e", "right", "middle")),
            obj(name + "_locked", (560, 0, W - 800, 56),
                label=label(text("record.notyet"), CAPTION, "#8f8578", "right", "middle")),
        ]))
    p = panel("recordpanel", "LoopRecord", text("record.title"), kids)
    p["components"] = [{"type": "LoopRecord", "fields": {
        "recordsummary": "recordsummary",
        "deathcards": ["deathcard_" + d["card"] for d in deaths],
        "endingmarks": ["endingmark_" + scene for scene in endings]}}]
    return p


def build():
    notices_holder, notices_draws = notices()
    cards_holder, cards_draws = cards()
    bars_holder, bars_draws = bars()
    cues_holder, question, marks = cues()
    return [
        # The components, in the order they step each frame.
        notices_holder,
        component("storytext", "StoryText", {"question": "question", "questiontext": "questiontext"}),
        component("readmarks", "ReadMarks", {}),
        cards_holder,
        bars_holder,
        cues_holder,
        component("drive", "Drive", {"skipmark": "skipmark", "automark": "automark",
                                     "readmarks": "readmarks"}),
        component("voice", "Voice", {"cards": "cards", "drive": "drive"}),
        # What they draw, in drawing order.
    ] + question + cards_draws + marks + bars_draws + [
        backlog_panel(),
        settings_panel(),
        record_panel(),
    ] + notices_draws
