"""The overlay drawn above every scene: the continue marker, the empty box's hint, the speaker's
name plate, a choice's question and a chapter's end card. The reader component places them on
the scene's own text box each frame."""
from scenegen import W, obj, fading, label, text
from story import TEXTBOX, TEXT, TEXT_SIZE

SCENE = "Reader"

MARK = (0, 0, 44, 36)
PLATE_W, PLATE_H = 330, 70
END = (100, 560, W - 200, 560)


def build():
    x, y = TEXTBOX[0], TEXTBOX[1]
    tx, ty = TEXT[0] - x, TEXT[1] - y
    return [
        # The question stands where the line stood, in a box like the text box.
        fading("question", TEXTBOX, picture="pictures/common/textbox.svg",
               children=[obj("questiontext", (tx, ty, TEXT[2], TEXT[3]),
                             label=label("", TEXT_SIZE, "#fdf6e3", "left", "top", 1.4))]),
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
        obj("reader", (0, 0, 0, 0), components=[{"type": "Reader", "fields": {
            "nextmark": "nextmark", "nexthint": "nexthint", "plate": "plate",
            "platetext": "platetext", "question": "question", "questiontext": "questiontext",
            "endcard": "endcard", "endtitle": "endtitle", "endcredits": "endcredits"}}]),
    ]
