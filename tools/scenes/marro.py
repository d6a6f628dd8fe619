"""The three scenes of the Marro route."""
from scenegen import W, H, obj, fading, label, call, sound, text, describe, CLICK
from story import TEXTBOX, TEXT, TEXT_SIZE, page, overlay, textbox, controller, picture_path

SAVE = (790, 40, 250, 110)


def save_button(ctype, extra=()):
    return fading("savebutton", SAVE, picture="pictures/common/savebutton.svg",
                  button=call(ctype + ".SaveGame"), sound=CLICK,
                  children=[obj("savebuttontext", (0, 0, SAVE[2], SAVE[3]),
                                label=label(text("save.idle"), 44, "#fff8e8", "center", "middle"))]
                  + list(extra))


def music_button(ctype):
    """Stops the scene's music; it comes and goes with the save button, at the other corner."""
    return obj("musicbutton", (40 - SAVE[0], 0, SAVE[2], SAVE[3]), picture="pictures/common/musicbutton.svg",
               button=call(ctype + ".musicstop"), sound=CLICK,
               children=[obj("musicbuttontext", (92, 0, SAVE[2] - 110, SAVE[3]),
                             label=label(text("music.off"), 40, "#fff8e8", "center", "middle"))])


def black(name):
    return fading(name, (0, 0, W, H), picture="pictures/common/black.svg")


def button(name, rect, caption, target, picture, size=48, caption_name=None, inset=0):
    """A button with its caption; `inset` keeps the caption clear of an icon on the left."""
    return fading(name, rect, picture=picture, button=call(target), sound=CLICK,
                  children=[obj(caption_name or name + "_caption",
                                (inset, 0, rect[2] - inset - 10 * (inset > 0), rect[3]),
                                label=label(caption, size, "#fff8e8", "center", "middle"))])


# Marro -------------------------------------------------------------------------------------------

LINE_PAGES = [0, 1, 2, 5, 9, 10, 14, 18, 19, 22, 23, 24]


def marro():
    s = "Marro"
    box = lambda name: fading(name, TEXTBOX, picture="pictures/common/textbox.svg")
    lab = lambda n: fading("Text_%d" % n, TEXT, label=label("", TEXT_SIZE, "#fdf6e3", "left", "top", 1.4))
    out = []
    for i in range(26):
        out.append(page(s, i))
        if i == 1:
            # Pages 0 and 1 share the box "Black (1)"; the others are there for a resume.
            out += [box("Black (1)"), box("textimage0"), box("textimage1"), lab(0), lab(1)]
        elif i in LINE_PAGES and i != 0:
            out += [box("textimage%d" % i), lab(i)]
        if i == 22:
            out += [
                button("left", (140, 640, 800, 150), text("choice.left", "Marro"), "MarroGameControler.Deadth1",
                       "pictures/common/choice.svg"),
                button("right", (140, 840, 800, 150), text("choice.right", "Marro"), "MarroGameControler.live",
                       "pictures/common/choice.svg"),
                overlay(s, "death1_1", effect="crash"),
                overlay(s, "live1", effect="brakes"),
            ]
        if i == 23:
            out.append(overlay(s, "death1_3", effect="sting"))
    return out + [
        save_button("MarroGameControler"),
        sound("ads", "sounds/marro/road.ogg", loop=True),
        controller("MarroGameControler", {
            "savebutton": "savebutton", "savebuttontext": "savebuttontext",
            "images": ["page%d" % i for i in range(26)], "ads": "ads"}),
    ]


# Marro1 ------------------------------------------------------------------------------------------

def round_panel(r):
    """A round's panel with its item buttons and pictures, from the game's round table."""
    ctype, name, pictures = r["class"], r["panel"], r["pictures"]
    buttons = [(b["name"], b["item"], b["op"]) for b in r["buttons"]]
    kids = [obj(name + "_board", (60, 260, 960, 1060), picture="pictures/marro1/board.svg")]
    for k, (bname, kind, op) in enumerate(buttons):
        col, row = k % 2, k // 2
        w, h = 430, 220
        x = 90 + col * (w + 40)
        y = 320 + row * (h + 40)
        if len(buttons) % 2 == 1 and k == len(buttons) - 1:
            x = (W - w) // 2
        caption = text("item." + kind, "Marro1")
        kids.append(button(bname, (x, y, w, h), caption, "%s.%s" % (ctype, op),
                           "pictures/marro1/item_%s.svg" % kind,
                           size=30 if kind == "reason" else 40 if len(caption) > 3 else 46,
                           inset=150))
    # The picture at the press is the attack (or, from round four, the outcome itself); the
    # picture a second later seals it.
    effects = {}
    if len(pictures) == 4:
        effects = {pictures[0]: "whoosh", pictures[1]: "chime", pictures[2]: "sting"}
    else:
        effects = {pictures[0]: "chime", pictures[1]: "whoosh", pictures[2]: "sting"}
    for p in pictures:
        kids.append(overlay("Marro1", p, effect=effects.get(p)))
    return fading(name, (0, 0, W, H), children=kids, components=[ctype])


def marro1():
    s = "Marro1"
    out = []
    for i in range(12):
        out.append(page(s, i))
        out += [round_panel(r) for r in describe()["rounds"] if r["page"] == i]
        if i == 9:
            arrow = "pictures/marro1/arrow.svg"
            out += [
                button("qian", (390, 420, 300, 200), text("dir.forward"), "MarroControler1.gun", arrow),
                button("hou", (390, 900, 300, 200), text("dir.back"), "MarroControler1.gun", arrow),
                button("left", (60, 660, 300, 200), text("dir.left"), "MarroControler1.gun", arrow),
                button("right", (720, 660, 300, 200), text("dir.right"), "MarroControler1.gun", arrow),
            ]
    return out + textbox() + [
        fading("starttext", (0, 0, W, H), picture="pictures/marro1/title.svg",
               children=[obj("starttext_caption", (0, 820, W, 160),
                             label=label(text("title", "Marro1"), 80, "#fff4d6", "center", "middle"))]),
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
    choice = "pictures/common/choice.svg"
    maze = "pictures/marro2/mazebutton.svg"
    M2 = "MarroControler2."

    def wire(name, caption, op, color_pic, text_name):
        return button(name, (140, 0, 800, 150), caption, M2 + op, color_pic,
                      caption_name=text_name)

    after = {
        0: [black("black2")],
        7: [button("front", (140, 560, 380, 170), text("dir.forward"), M2 + "die", maze),
            button("left", (560, 560, 380, 170), text("dir.left"), M2 + "left", maze)],
        8: [button("front2", (140, 560, 380, 170), text("dir.forward"), M2 + "front", maze),
            button("left2", (560, 560, 380, 170), text("dir.left"), M2 + "die", maze),
            button("back", (140, 780, 380, 170), text("dir.back"), M2 + "die", maze),
            button("right", (560, 780, 380, 170), text("dir.right"), M2 + "die", maze),
            overlay(s, "die", effect="gunshot")],
        12: [black("black3")],
        16: [overlay(s, "veskdie", effect="sting")],
        19: [overlay(s, "months")],
        24: [overlay(s, "cut", effect="snip"), overlay(s, "boom1", effect="blast"),
             overlay(s, "boom2")],
        25: [overlay(s, "loading"), black("loadingblack")],
        26: [overlay(s, "boom3", effect="blast"), overlay(s, "boom4")],
        27: [overlay(s, "loading2"), black("loadingblack2")],
        29: [overlay(s, "boom5", effect="blast"), overlay(s, "boom6", effect="blast"),
             overlay(s, "boom7")],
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
            out.append(obj("wires", (0, 620, W, 560), children=[
                wire("red", text("wire.red", "Marro2"), "red1", "pictures/marro2/wire_red.svg", "redText"),
                obj("greenrow", (0, 200, W, 150), children=[
                    wire("green", text("wire.green", "Marro2"), "green1", "pictures/marro2/wire_green.svg", "greenText")]),
                obj("bluerow", (0, 400, W, 150), children=[
                    wire("blue", text("wire.blue", "Marro2"), "blue1", "pictures/marro2/wire_blue.svg", "blueText")]),
            ]))
    # Page 7's own buttons lie under page 8; "back" and "right" serve both pages, so they lie
    # above page 8 (listed with it) and are also the ones page 7 offers.
    return out + textbox() + [
        fading("startimage", (0, 0, W, H), picture="pictures/marro2/title.svg",
               children=[obj("startimage_caption", (0, 820, W, 160),
                             label=label(text("title", "Marro2"), 80, "#fff4d6", "center", "middle"))]),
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
