"""Layout shared by the story scenes: full-screen pages, overlays between them, the text box."""
from scenegen import W, H, obj, fading, label, call, cue, text, CLICK

# The bottom of the screen is the reader's: the text box, and under it a strip of controls (the
# reading bar, the save button), so that no control stands on a picture's story. A control is at
# least 44 CSS px square on a 390 px wide phone (122 px of the canvas), 8 CSS px or more apart.
CONTROL = 122
CONTROL_GAP = 24
STRIP_Y = H - 20 - CONTROL
# The text box stands on the strip and grows upwards with the text size: three rows of about
# nineteen characters at 46 px, or four rows at the two larger sizes.
BOX_X, BOX_W, BOX_BOTTOM = 40, 1000, STRIP_Y - 16
TEXT_X, TEXT_W = 95, 890
PAD_TOP, PAD_BOTTOM = 44, 46
TEXT_SIZES = [(46, 3), (52, 4), (58, 4)]  # size in px, rows the box holds
LINE_SPACING = 1.4


def text_geometry(step):
    """The text box and its label's rectangle at a text size step."""
    px, rows = TEXT_SIZES[step]
    text_h = round(px * 1.2 + px * LINE_SPACING * (rows - 1) + 16)
    box_h = text_h + PAD_TOP + PAD_BOTTOM
    box = (BOX_X, BOX_BOTTOM - box_h, BOX_W, box_h)
    return box, (TEXT_X, box[1] + PAD_TOP, TEXT_W, text_h)


TEXTBOX, TEXT = text_geometry(0)
TEXT_SIZE = TEXT_SIZES[0][0]
ROWS = TEXT_SIZES[0][1]


def layout():
    """What the game reads of the layout (assets/layout.json): the text box at each text size,
    and the strip of controls."""
    sizes = []
    for step, (px, rows) in enumerate(TEXT_SIZES):
        box, txt = text_geometry(step)
        sizes.append({"size": px, "rows": rows, "box": list(box), "text": list(txt)})
    return {"textSizes": sizes, "strip": [0, STRIP_Y, W, CONTROL]}


def picture_path(scene, name):
    return "pictures/%s/%s.svg" % (scene.lower(), name)


def effect_cue(effect):
    return cue("sounds/common/%s.ogg" % effect) if effect else None


def page(scene, i, effect=None):
    """A full-screen page; `effect` names a clip in sounds/common played when it is shown."""
    return fading("page%d" % i, (0, 0, W, H), picture=picture_path(scene, "page%d" % i),
                  sound=effect_cue(effect))


def overlay(scene, name, rect=(0, 0, W, H), effect=None):
    """A picture shown over a page; `effect` names a clip in sounds/common played with it."""
    return fading(name, rect, picture=picture_path(scene, name), sound=effect_cue(effect))


def textbox(text=""):
    return [
        fading("alltextimage", TEXTBOX, picture="pictures/common/textbox.svg"),
        fading("alltext", TEXT, label=label(text, TEXT_SIZE, "#fdf6e3", "left", "top", LINE_SPACING)),
    ]


# Where a choice's buttons go: below the page's key figure, above the box that keeps the
# question on screen, clear of the speaker's plate on its rim (two choices, then the direction
# pad, the wires and the item board). They are "choice" objects: they rise with the box when the
# text is larger, and vanish once answered.
CHOICE_BOTTOM = TEXTBOX[1] - 56
CHOICES = [(140, CHOICE_BOTTOM - 310, 800, 140), (140, CHOICE_BOTTOM - 140, 800, 140)]
PAD = {"forward": (410, CHOICE_BOTTOM - 430, 260, 130), "left": (120, CHOICE_BOTTOM - 280, 260, 130),
       "right": (700, CHOICE_BOTTOM - 280, 260, 130), "back": (410, CHOICE_BOTTOM - 130, 260, 130)}
WIRES = [(160, CHOICE_BOTTOM - 450, 760, 130), (160, CHOICE_BOTTOM - 290, 760, 130),
         (160, CHOICE_BOTTOM - 130, 760, 130)]
CHOICE_ROLE = "choice"
CARD = (100, 560, 880, 480)


def gameover(name, title, fades=False):
    """A game-over card: the death's title, and how to try again (shown when there is a save).
    Inside a death's picture it comes with the picture; `fades`: shown by a "Show" of its own."""
    make = fading if fades else obj
    kids = [obj(name + "_title", (40, 80, CARD[2] - 80, 150), label=label(title, 72, "#fff4d6", "center", "middle")),
            obj("gameoverhint", (40, 280, CARD[2] - 80, 100),
                label=label(text("gameover.hint"), 44, "#f2c77e", "center", "middle"))]
    return make(name, CARD, picture="pictures/common/gameover.svg", children=kids)


def choice_button(scene, name, rect, caption, target):
    return fading(name, rect, picture="pictures/common/choice.svg", button=call(target), sound=CLICK,
                  role=CHOICE_ROLE,
                  children=[obj(name + "_caption", (0, 0, rect[2], rect[3]),
                                label=label(caption, 50, "#fff8e8", "center", "middle"))])


def controller(ctype, fields):
    return obj("controller", (0, 0, 0, 0), components=[{"type": ctype, "fields": fields}])


def pages_with(scene, count, after=None):
    """Pages 0..count-1, each followed by the objects `after` lists for its index, so that the
    next page covers what was shown over the page before it."""
    after = after or {}
    out = []
    for i in range(count):
        out.append(page(scene, i))
        out.extend(after.get(i, []))
    return out
