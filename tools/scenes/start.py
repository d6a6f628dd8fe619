"""The start menu."""
from scenegen import W, H, obj, fading, label, call, sound, text, describe, CLICK

SCENE = "Start"

BTN_W, BTN_H = 600, 130


def menu_button(name, y, caption, op):
    x = (W - BTN_W) // 2
    # Only new game clicks: load answers with its own sounds, and the route and chapter buttons
    # open their scene in silence.
    return obj(name, (x, y, BTN_W, BTN_H), picture="pictures/start/button.svg",
               button=call("StartControler." + op), sound=CLICK if op == "StartGame" else None,
               children=[obj(name + "_caption", (0, 0, BTN_W, BTN_H),
                             label=label(caption, 56, "#fff8e8", "center", "middle"))])


def chapter_button(i):
    scene = describe()["chapters"][i]["scene"]
    col, row = i % 2, i // 2
    w, h = 400, 96
    x = 120 + col * (w + 40)
    y = 1240 + row * (h + 24)
    return obj("chapter%d" % i, (x, y, w, h), active=False,
               picture="pictures/start/chapter.svg",
               button=call("StartControler.loadingPolitscence", scene),
               children=[obj("chapter%d_caption" % i, (0, 0, w, h),
                             label=label(text("chapter." + scene), 44, "#2b2118", "center",
                                         "middle"))])


def build():
    return [
        obj("background", (0, 0, W, H), picture="pictures/start/background.svg"),
        obj("title", (0, 180, W, 200), label=label(text("menu.title"), 150, "#fff4d6", "center", "middle")),
        obj("subtitle", (0, 390, W, 70),
            label=label(text("menu.subtitle"), 44, "#e8d9b8", "center", "middle")),
        menu_button("newgame", 560, text("menu.newgame"), "StartGame"),
        menu_button("loadgame", 720, text("menu.load"), "LoadGame"),
        # The Vesk route's button sits on the panel that appears once the Marro route is done.
        obj("start2button", (0, 880, W, BTN_H), group={"opacity": 0, "pointer": True},
            children=[menu_button("veskroute", 0, text("menu.vesk"), "vesk")]),
        menu_button("quitgame", 1040, text("menu.quit"), "ExitGame"),
        obj("chapters_title", (0, 1180, W, 50),
            label=label(text("menu.chapters"), 40, "#e8d9b8", "center", "middle")),
        *[chapter_button(i) for i in range(len(describe()["chapters"]))],
        obj("start2", (60, 1810, 460, 70), group={"opacity": 0, "pointer": False},
            picture="pictures/start/badge.svg",
            children=[obj("start2_caption", (0, 0, 460, 70),
                          label=label(text("menu.marrodone"), 36, "#2b2118", "center", "middle"))]),
        obj("start3", (560, 1810, 460, 70), group={"opacity": 0, "pointer": False},
            picture="pictures/start/badge.svg",
            children=[obj("start3_caption", (0, 0, 460, 70),
                          label=label(text("menu.veskdone"), 36, "#2b2118", "center", "middle"))]),
        fading("black", (0, 0, W, H), picture="pictures/common/black.svg"),
        fading("changing", (0, 0, W, H), picture="pictures/common/black.svg",
               children=[obj("changing_caption", (0, 900, W, 120),
                             label=label(text("menu.loading"), 60, "#fff4d6", "center", "middle"))]),
        sound("ads", "sounds/start/load.ogg"),
        sound("ads2", "sounds/start/nosave.ogg"),
        obj("controller", (0, 0, 0, 0), components=[{
            "type": "StartControler",
            "fields": {
                "black": "black", "changing": "changing", "start2": "start2",
                "start3": "start3", "start2button": "start2button",
                "ads": "ads", "ads2": "ads2",
                "poltButton": ["chapter%d" % i for i in range(10)],
            }}]),
    ]
