"""The three scenes of the Marro route."""
from scenegen import W, H, obj, fading, label, call, sound, text, describe, CLICK
from story import (TEXTBOX, TEXT, TEXT_SIZE, LINE_SPACING, CHOICES, CHOICE_BOTTOM, CHOICE_ROLE, PAD,
                   WIRES, STRIP_Y, CONTROL, CONTROL_GAP, page, overlay, textbox, controller, gameover)

# The save button and the music button stand at the left of the strip under the text box, the
# reading bar at its right; the music button comes and goes with the save button. The save
# button holds 保存中…… clear of its inner rim, and with the music button fills the strip's left
# up to the reading bar's gap.
SAVE = (40, STRIP_Y, 224, CONTROL)
MUSIC_W = 160
CAPTION = 40


def save_button(ctype, extra=()):
    w, h = SAVE[2], SAVE[3]
    return fading("savebutton", SAVE, picture="pictures/common/button_%dx%d.svg" % (w, h),
                  button=call(ctype + ".SaveGame"), sound=CLICK,
                  children=[obj("savebuttontext", (0, 0, w, h),
                                label=label(text("save.idle"), CAPTION, "#fff8e8", "center", "middle"))]
                  + list(extra))


def music_button(ctype):
    """Stops the scene's music."""
    rect = (SAVE[2] + CONTROL_GAP, 0, MUSIC_W, CONTROL)
    return obj("musicbutton", rect, picture="pictures/common/button_%dx%d.svg" % (MUSIC_W, CONTROL),
               button=call(ctype + ".musicstop"), sound=CLICK,
               children=[obj("musicbuttontext", (0, 0, MUSIC_W, CONTROL),
                             label=label(text("music.off"), CAPTION, "#fff8e8", "center", "middle"))])


def black(name):
    return fading(name, (0, 0, W, H), picture="pictures/common/black.svg")


def button(name, rect, caption, target, picture, size=48, caption_name=None, inset=0):
    """A choice's button with its caption; `inset` keeps the caption clear of an icon on the
    left."""
    return fading(name, rect, picture=picture, button=call(target), sound=CLICK, role=CHOICE_ROLE,
                  children=[obj(caption_name or name + "_caption",
                                (inset, 0, rect[2] - inset - 10 * (inset > 0), rect[3]),
                                label=label(caption, size, "#fff8e8", "center", "middle"))])


# Marro -------------------------------------------------------------------------------------------

LINE_PAGES = [0, 1, 2, 5, 9, 10, 14, 18, 19, 22, 23, 24]
# The panels of the crash loop that show an explosion, and the sound each comes with.
CRASH_EFFECTS = {3: "impact", 4: "fireball", 12: "shatter"}


def marro():
    s = "Marro"
    box = lambda name: fading(name, TEXTBOX, picture="pictures/common/textbox.svg")
    lab = lambda n: fading("Text_%d" % n, TEXT,
                           label=label("", TEXT_SIZE, "#fdf6e3", "left", "top", LINE_SPACING))
    out = []
    for i in range(26):
        out.append(page(s, i, effect=CRASH_EFFECTS.get(i)))
        if i == 1:
            # Pages 0 and 1 share the box "Black (1)"; the others are there for a resume.
            out += [box("Black (1)"), box("textimage0"), box("textimage1"), lab(0), lab(1)]
        elif i in LINE_PAGES and i != 0:
            out += [box("textimage%d" % i), lab(i)]
        if i == 22:
            out += [
                button("left", CHOICES[0], text("choice.left", "Marro"), "MarroGameControler.Deadth1",
                       "pictures/common/choice.svg"),
                button("right", CHOICES[1], text("choice.right", "Marro"), "MarroGameControler.live",
                       "pictures/common/choice.svg"),
                overlay(s, "death1_1", effect="crash"),
                overlay(s, "live1", effect="brakes"),
            ]
        if i == 23:
            death = overlay(s, "death1_3", effect="sting")
            death["children"] = [gameover("gameover_marro", text("death.Marro"))]
            out.append(death)
    return out + [
        save_button("MarroGameControler"),
        sound("ads", "sounds/marro/road.ogg", loop=True),
        controller("MarroGameControler", {
            "savebutton": "savebutton", "savebuttontext": "savebuttontext",
            "images": ["page%d" % i for i in range(26)], "ads": "ads"}),
    ]


# Marro1 ------------------------------------------------------------------------------------------

def pad_button(name, direction, target):
    """A button of a direction pad: forward above, back below, left and right at the sides."""
    return button(name, PAD[direction], text("dir." + direction), target,
                  "pictures/common/pad_%s.svg" % direction, size=44, inset=96)


ITEM_W, ITEM_H, ITEM_GAP = 470, 140, 20
BOARD_PAD = 30


def round_panel(r):
    """A round's panel: its item buttons on a board sized to them, low on the page with the
    attack above; its pictures; the card its game-over caption comes with."""
    ctype, name, pictures = r["class"], r["panel"], r["pictures"]
    buttons = [(b["name"], b["item"], b["op"]) for b in r["buttons"]]
    rows = (len(buttons) + 1) // 2
    board_h = rows * ITEM_H + (rows - 1) * ITEM_GAP + 2 * BOARD_PAD
    board_y = CHOICE_BOTTOM - board_h
    kids = [obj(name + "_board", (40, board_y, W - 80, board_h), role=CHOICE_ROLE,
                picture="pictures/marro1/board%d.svg" % len(buttons))]
    for k, (bname, kind, op) in enumerate(buttons):
        col, row = k % 2, k // 2
        x = (W - 2 * ITEM_W - ITEM_GAP) // 2 + col * (ITEM_W + ITEM_GAP)
        if len(buttons) % 2 == 1 and k == len(buttons) - 1:
            x = (W - ITEM_W) // 2
        y = board_y + BOARD_PAD + row * (ITEM_H + ITEM_GAP)
        kids.append(button(bname, (x, y, ITEM_W, ITEM_H), text("item." + kind, "Marro1"),
                           "%s.%s" % (ctype, op), "pictures/marro1/item_%s.svg" % kind, size=40,
                           inset=ITEM_H))
    # The picture at the press is the attack (or, from round four, the outcome itself); the
    # picture a second later seals it.
    effects = {}
    if len(pictures) == 4:
        effects = {pictures[0]: "whoosh", pictures[1]: "chime", pictures[2]: "sting"}
    else:
        effects = {pictures[0]: "chime", pictures[1]: "whoosh", pictures[2]: "sting"}
    # A won round ends on its own picture: the one both outcomes show a moment later (the knife
    # left on the floor) lies under the winning picture, so only a lost round ends on it.
    wins = [p for p in pictures if p.startswith("live")]
    if len(wins) != 1:
        raise SystemExit("round %s: expected one winning picture among %s" % (ctype, pictures))
    for p in [p for p in pictures if p not in wins] + wins:
        kids.append(overlay("Marro1", p, effect=effects.get(p)))
    kids.append(gameover("gameover%d" % (r["page"] - 1), text("death." + ctype), fades=True))
    return fading(name, (0, 0, W, H), children=kids, components=[ctype])


def marro1():
    s = "Marro1"
    out = []
    for i in range(12):
        out.append(page(s, i))
        out += [round_panel(r) for r in describe()["rounds"] if r["page"] == i]
        if i == 9:
            out += [pad_button(n, d, "MarroControler1.gun")
                    for n, d in (("qian", "forward"), ("hou", "back"), ("left", "left"),
                                 ("right", "right"))]
    return out + textbox() + [
        fading("starttext", (0, 0, W, H), picture="pictures/marro1/title.svg",
               children=[obj("starttext_caption", (0, 820, W, 160),
                             label=label(text("chapter.Marro1"), 80, "#fff4d6", "center", "middle"))]),
        black("black"),
        save_button("MarroControler1", [music_button("MarroControler1")]),
        sound("ads", "sounds/marro1/mall.ogg", loop=True),
        controller("MarroControler1", {
            "images": ["page%d" % i for i in range(12)], "savebutton": "savebutton",
            "savebuttontext": "savebuttontext", "ads": "ads"}),
    ]


# Marro2 ------------------------------------------------------------------------------------------

def marro2():
    s = "Marro2"
    M2 = "MarroControler2."
    die = overlay(s, "die", effect="gunshot")
    die["children"] = [gameover("gameover_maze", text("death.maze"))]

    def wire(name, k, op, text_name):
        # The buttons carry no colour of their own: a cut red or green wire's button goes on as
        # the blue wire's, and its caption says so.
        return button(name, WIRES[k], text("wire." + name, "Marro2"), M2 + op,
                      "pictures/marro2/wire.svg", caption_name=text_name)

    after = {
        0: [black("black2")],
        7: [pad_button("front", "forward", M2 + "die"), pad_button("left", "left", M2 + "left")],
        8: [pad_button("front2", "forward", M2 + "front"), pad_button("left2", "left", M2 + "die"),
            pad_button("back", "back", M2 + "die"), pad_button("right", "right", M2 + "die"),
            die],
        12: [black("black3")],
        16: [overlay(s, "veskdie", effect="sting")],
        19: [overlay(s, "months")],
        # After a blast the ears ring in the white-out, and after the second one debris rains
        # down. The last wire is the right one: its snip, the countdown stopping, the cheer, and
        # the same white-out, ringing, into the years after.
        24: [overlay(s, "cut", effect="snip"), overlay(s, "boom1", effect="blast"),
             overlay(s, "boom2", effect="ringing")],
        25: [overlay(s, "loading"), black("loadingblack")],
        26: [overlay(s, "boom3", effect="blast"), overlay(s, "boom4", effect="debris")],
        27: [overlay(s, "loading2"), black("loadingblack2")],
        29: [overlay(s, "boom5", effect="snip"), overlay(s, "boom6", effect="halt"),
             overlay(s, "boom7", effect="cheer")],
        32: [overlay(s, "ending%d" % i) for i in range(10)] + [
            fading("endingtext", (60, 200, 960, 400), picture="pictures/marro2/endingtext.svg",
                   children=[obj("endingtext_caption", (40, 30, 880, 340),
                                 label=label(text("endingtext", "Marro2"), 52,
                                             "#fdf6e3", "center", "middle", 1.5))]),
            black("blackfrond")],
        33: [overlay(s, "endloading"), black("blackall")],
    }
    out = []
    for i in range(37):
        out.append(page(s, i))
        out.extend(after.get(i, []))
        if i == 29:
            # The wire buttons serve pages 24, 26 and 29, so they lie above all three.
            out.append(obj("wires", (0, 0, W, H), children=[
                wire("red", 0, "red1", "redText"), wire("green", 1, "green1", "greenText"),
                wire("blue", 2, "blue1", "blueText")]))
    # Page 7's own buttons lie under page 8; "back" and "right" serve both pages, so they lie
    # above page 8 (listed with it) and are also the ones page 7 offers.
    return out + textbox() + [
        fading("startimage", (0, 0, W, H), picture="pictures/marro2/title.svg",
               children=[obj("startimage_caption", (0, 820, W, 160),
                             label=label(text("chapter.Marro2"), 80, "#fff4d6", "center", "middle"))]),
        black("startblack"),
        save_button("MarroControler2"),
        sound("ads", "sounds/marro2/show.ogg", loop=True),
        sound("ads2", "sounds/marro2/news.ogg", loop=True),
        sound("ads3", "sounds/marro2/bomb.ogg", loop=True),
        sound("ads4", "sounds/marro2/ending.ogg", loop=True),
        sound("cars", "sounds/marro2/cars.ogg"),
        controller("MarroControler2", {
            "images": ["page%d" % i for i in range(37)],
            "endimages": ["ending%d" % i for i in range(10)],
            "redText": "redText", "greenText": "greenText", "blueText": "blueText",
            "loading": "loading", "loading2": "loading2", "blackfrond": "blackfrond",
            "endloading": "endloading", "blackall": "blackall", "endingtext": "endingtext",
            "savebutton": "savebutton", "savebuttontext": "savebuttontext",
            "ads": "ads", "ads2": "ads2", "ads3": "ads3", "ads4": "ads4", "cars": "cars"}),
    ]


SCENES = {"Marro": marro, "Marro1": marro1, "Marro2": marro2}
