"""Layout shared by the story scenes: full-screen pages, overlays between them, the text box."""
from scenegen import W, H, obj, fading, label, call, sound, cue, CLICK

# The text box holds three rows of about nineteen characters at 46 px, low on the page so that
# most of each picture stays in view; the speaker's plate and the continue marker sit on its rim.
TEXTBOX = (40, 1580, 1000, 290)
TEXT = (95, 1624, 890, 200)
TEXT_SIZE = 46
ROWS = 3


def picture_path(scene, name):
    return "pictures/%s/%s.svg" % (scene.lower(), name)


def page(scene, i):
    return fading("page%d" % i, (0, 0, W, H), picture=picture_path(scene, "page%d" % i))


def overlay(scene, name, rect=(0, 0, W, H), effect=None):
    """A picture shown over a page; `effect` names a clip in sounds/common played with it."""
    snd = cue("sounds/common/%s.ogg" % effect) if effect else None
    return fading(name, rect, picture=picture_path(scene, name), sound=snd)


def textbox(text=""):
    return [
        fading("alltextimage", TEXTBOX, picture="pictures/common/textbox.svg"),
        fading("alltext", TEXT, label=label(text, TEXT_SIZE, "#fdf6e3", "left", "top", 1.4)),
    ]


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
