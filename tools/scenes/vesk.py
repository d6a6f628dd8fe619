"""The seven scenes of the Vesk route."""
from scenegen import W, H, fading, label, sound, text, script_line
from story import pages_with, overlay, textbox, choice_button, controller, CHOICES


def page_names(n):
    return ["page%d" % i for i in range(n)]


def vesk():
    s = "Vesk"
    return pages_with(s, 5, {2: [overlay(s, "die1", effect="crash"), overlay(s, "die2")]}) + textbox() + [
        fading("starttext", (90, 1500, 900, 200),
               label=label(script_line("Vesk", 0, 0), 52, "#fdf6e3", "center", "middle")),
        sound("ads", "sounds/vesk/ride.ogg", loop=True),
        controller("VeskControler", {"images": page_names(5), "ads": "ads"}),
    ]


def vesk1():
    s = "Vesk1"
    return pages_with(s, 5, {2: [overlay(s, "die1", effect="crash"), overlay(s, "die2")]}) + textbox() + [
        sound("ads", "sounds/vesk/ride.ogg", loop=True),
        controller("VeskControler1", {"images": page_names(5), "ads": "ads"}),
    ]


def vesk2():
    s = "Vesk2"
    return pages_with(s, 7, {2: [overlay(s, "die1", effect="brakes"), overlay(s, "die2"),
                                      overlay(s, "die3", effect="whoosh")]}) + \
        textbox() + [
        sound("ads", "sounds/vesk/ride.ogg", loop=True),
        controller("VeskControler2", {"images": page_names(7), "ads": "ads"}),
    ]


def vesk3():
    s = "Vesk3"
    return pages_with(s, 12, {10: [overlay(s, "die1", effect="gunshot")]}) + textbox() + [
        sound("ads", "sounds/vesk/danger.ogg", loop=True),
        sound("ads2", "sounds/vesk/show.ogg", loop=True),
        controller("VeskControler3", {"images": page_names(12), "ads": "ads", "ads2": "ads2"}),
    ]


def vesk4():
    s = "Vesk4"
    return pages_with(s, 11) + textbox() + [
        controller("VeskControler4", {"images": page_names(11)}),
    ]


def vesk5():
    s = "Vesk5"
    choice = [
        choice_button(s, "run", CHOICES[0], text("choice.run", "Vesk5"), "VeskControler5.run"),
        choice_button(s, "wait", CHOICES[1], text("choice.wait", "Vesk5"), "VeskControler5.wait"),
        overlay(s, "die1", effect="blast"),
        fading("black2", (0, 0, W, H), picture="pictures/common/black.svg"),
    ]
    after = {
        23: choice,
        24: [overlay(s, "loading", effect="whoosh")],
        25: [overlay(s, "end1"), overlay(s, "end2"), overlay(s, "end3"), overlay(s, "end4")],
        27: [overlay(s, "end6")],
    }
    return pages_with(s, 29, after) + textbox() + [
        sound("ads", "sounds/vesk/broadcast.ogg", loop=True),
        sound("ads2", "sounds/vesk/parting.ogg", loop=True),
        sound("ads3", "sounds/vesk/newworld.ogg", loop=True),
        sound("cars", "sounds/vesk/cars.ogg"),
        controller("VeskControler5", {"images": page_names(29), "ads": "ads", "ads2": "ads2",
                                      "ads3": "ads3", "cars": "cars"}),
    ]


def vesk6():
    s = "Vesk6"
    return pages_with(s, 1) + textbox() + [
        controller("VeskControler6", {"images": page_names(1)}),
    ]


SCENES = {"Vesk": vesk, "Vesk1": vesk1, "Vesk2": vesk2, "Vesk3": vesk3, "Vesk4": vesk4,
          "Vesk5": vesk5, "Vesk6": vesk6}
