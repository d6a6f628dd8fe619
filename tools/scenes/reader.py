"""The overlay drawn above every scene: the continue marker, the empty box's hint, the speaker's
name plate. The reader component places them on the scene's own text box each frame."""
from scenegen import obj, fading, label, text
from story import TEXTBOX

SCENE = "Reader"

MARK = (0, 0, 44, 36)
PLATE_W, PLATE_H = 330, 70


def build():
    x, y = TEXTBOX[0], TEXTBOX[1]
    return [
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
            "platetext": "platetext"}}]),
    ]
