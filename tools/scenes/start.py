"""The start menu. Its buttons stand in a column, and the chapters in a grid, that close up: an
entry the menu does not offer (the Vesk route before it is open, a chapter not reached) leaves
no hole."""
from scenegen import W, H, obj, fading, label, call, sound, text, describe, CLICK

SCENE = "Start"

BTN_W, BTN_H, BTN_GAP = 600, 122, 24
TOP = 160  # the title, under the reader's bar at the top of the menu
MENU_Y = TOP + 340
# The chapters stand in three columns below the two figures, so that no button covers them
# however many chapters are open.
CH_COLS, CH_W, CH_H, CH_GAP = 3, 318, 122, 24
CHAPTERS_Y = 1262
NOSAVE = (260, 1100, 560, 120)  # between the menu and the chapters, between the figures

def menu_button(name, y, caption, op):
    x = (W - BTN_W) // 2
    # Only new game clicks: load answers with its own sounds, and the route and chapter buttons
    # open their scene in silence.
    return obj(name, (x, y, BTN_W, BTN_H), picture="pictures/start/button.svg",
               button=call("StartControler." + op), sound=CLICK if op == "StartGame" else None,
               children=[obj(name + "_caption", (0, 0, BTN_W, BTN_H),
                             label=label(caption, 54, "#fff8e8", "center", "middle"))])


def chapter_button(i):
    scene = describe()["chapters"][i]["scene"]
    col, row = i % CH_COLS, i // CH_COLS
    x = (W - CH_COLS * CH_W - (CH_COLS - 1) * CH_GAP) // 2 + col * (CH_W + CH_GAP)
    y = row * (CH_H + CH_GAP)
    return obj("chapter%d" % i, (x, y, CH_W, CH_H), active=False,
               picture="pictures/start/chapter.svg",
               button=call("StartControler.loadingPolitscence", scene),
               children=[obj("chapter%d_caption" % i, (0, 0, CH_W, CH_H),
                             label=label(text("chapter." + scene), 40, "#2b2118", "center", "middle"))])


def build():
    chapters = len(describe()["chapters"])
    slot = lambda k: MENU_Y + k * (BTN_H + BTN_GAP)
    return [
        # First in the tree: its start decides what the menu offers, before the menu closes up.
        obj("controller", (0, 0, 0, 0), components=[{
            "type": "StartControler",
            "fields": {
                "black": "black", "changing": "changing", "start2": "start2",
                "start3": "start3", "start2button": "start2button",
                "ads": "ads", "ads2": "ads2",
                "poltButton": ["chapter%d" % i for i in range(chapters)],
            }}]),
        obj("background", (0, 0, W, H), picture="pictures/start/background.svg"),
        obj("title", (0, TOP, W, 170), label=label(text("menu.title"), 150, "#fff4d6", "center", "middle")),
        obj("subtitle", (0, TOP + 172, W, 60),
            label=label(text("menu.subtitle"), 44, "#e8d9b8", "center", "middle")),
        obj("start2", (60, TOP + 245, 460, 70), group={"opacity": 0, "pointer": False},
            picture="pictures/start/badge.svg",
            children=[obj("start2_caption", (0, 0, 460, 70),
                          label=label(text("menu.marrodone"), 40, "#2b2118", "center", "middle"))]),
        obj("start3", (560, TOP + 245, 460, 70), group={"opacity": 0, "pointer": False},
            picture="pictures/start/badge.svg",
            children=[obj("start3_caption", (0, 0, 460, 70),
                          label=label(text("menu.veskdone"), 40, "#2b2118", "center", "middle"))]),
        obj("menu", (0, 0, W, H), components=["Flow"], children=[
            menu_button("newgame", slot(0), text("menu.newgame"), "StartGame"),
            menu_button("loadgame", slot(1), text("menu.load"), "LoadGame"),
            # The Vesk route's button sits on the panel that appears once the Marro route is done.
            obj("start2button", (0, slot(2), W, BTN_H), group={"opacity": 0, "pointer": True},
                children=[menu_button("veskroute", 0, text("menu.vesk"), "vesk")]),
            menu_button("quitgame", slot(3), text("menu.quit"), "ExitGame"),
        ]),
        # The heading shows only with a chapter to offer.
        obj("chapters", (0, CHAPTERS_Y, W, 600), components=["Flow"], children=[
            obj("chapters_title", (0, 0, W, 50), role="heading",
                label=label(text("menu.chapters"), 40, "#e8d9b8", "center", "middle")),
            obj("chaptergrid", (0, 58, W, 500), components=["Flow"],
                children=[chapter_button(i) for i in range(chapters)]),
        ]),
        fading("black", (0, 0, W, H), picture="pictures/common/black.svg"),
        fading("changing", (0, 0, W, H), picture="pictures/common/black.svg",
               children=[obj("changing_caption", (0, 900, W, 120),
                             label=label(text("menu.loading"), 60, "#fff4d6", "center", "middle"))]),
        # Every return to the menu fades in from black: the cover starts opaque and, with no
        # "Show", its fade panel takes it away. When the game opens on the menu it shows at once:
        # the loading screen before it was dark already.
        fading("cover", (0, 0, W, H), opacity=1.0, launch=0.0, picture="pictures/common/black.svg"),
        fading("nosave", NOSAVE, picture="pictures/common/notice.svg",
               children=[obj("nosave_caption", (0, 0, NOSAVE[2], NOSAVE[3]),
                             label=label(text("menu.nosave"), 48, "#fff4d6", "center", "middle"))]),
        sound("ads", "sounds/start/load.ogg"),
        sound("ads2", "sounds/start/nosave.ogg"),
    ]
