"""Helpers for writing scene files: each scene module builds a tree of plain dicts."""
import json
import os

W, H = 1080, 1920
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def obj(name, rect=None, *, children=None, active=None, group=None, picture=None, tint=None,
        label=None, button=None, sound=None, components=None):
    o = {"name": name}
    if rect is not None:
        o["rect"] = list(rect)
    if active is not None:
        o["active"] = active
    if group is not None:
        o["group"] = group
    if picture is not None:
        o["picture"] = {"asset": picture}
        if tint is not None:
            o["picture"]["tint"] = tint
    if label is not None:
        o["label"] = label
    if button is not None:
        o["button"] = button
    if sound is not None:
        o["sound"] = sound
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def fading(name, rect=None, *, opacity=0.0, pointer=False, **kw):
    """An object with a fade panel, hidden and letting input through until first shown."""
    comps = ["Alpha"] + kw.pop("components", [])
    return obj(name, rect, group={"opacity": opacity, "pointer": pointer}, components=comps, **kw)


def label(text="", size=44, color="#ffffff", align="left", valign="top", spacing=None):
    l = {"text": text, "size": size, "color": color, "align": align, "valign": valign}
    if spacing is not None:
        l["lineSpacing"] = spacing
    return l


def call(target, arg=None):
    b = {"call": target}
    if arg is not None:
        b["arg"] = arg
    return b


def sound(name, clip, loop=False):
    return obj(name, (0, 0, 0, 0), sound={"clip": clip, "loop": loop})


def write(scene_name, objects):
    path = os.path.join(ROOT, "assets", "scenes", scene_name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"scene": scene_name, "objects": objects}, f, ensure_ascii=False, indent=1)
        f.write("\n")
    return path


def cue(clip, on="show"):
    """A sound that plays by itself when its object is shown, or when its button is pressed."""
    return {"clip": clip, "on": on}


CLICK = cue("sounds/common/click.ogg", "press")
