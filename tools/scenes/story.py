"""Layout shared by the story scenes: full-screen pages, overlays between them, the text box."""
from scenegen import W, H, obj, fading, label, call, sound, cue, text, CLICK

# The text box holds three rows of about nineteen characters at 46 px, low on the page so that
# most of each picture stays in view; the speaker's plate and the continue marker sit on its rim.
TEXTBOX = (40, 1580, 1000, 290)
TEXT = (95, 1624, 890, 200)
TEXT_SIZE = 46
ROWS = 3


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
        fading("alltext", TEXT, label=label(text, TEXT_SIZE, "#fdf6e3", "left", "top", 1.4)),
    ]


# Where a choice's buttons go: below the page's key figure, above the box that keeps the
# question on screen (two choices, then the direction pad, the wires and the item board).
CHOICES = [(140, 1230, 800, 140), (140, 1400, 800, 140)]
PAD = {"forward": (410, 1030, 260, 130), "left": (120, 1180, 260, 130),
       "right": (700, 1180, 260, 130), "back": (410, 1330, 260, 130)}
WIRES = [(160, 1060, 760, 130), (160, 1220, 760, 130), (160, 1380, 760, 130)]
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
