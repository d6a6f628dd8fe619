"""Helpers for writing scene files: each scene module builds a tree of plain dicts.

What the game's code states (its scenes, chapters, item rounds and operations) is asked of the
built game (`onemore --describe`); the on-screen strings come from the scripts' texts."""
import functools
import json
import os
import subprocess

W, H = 1080, 1920
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def obj(name, rect=None, *, children=None, active=None, group=None, picture=None, tint=None,
        label=None, button=None, sound=None, components=None, role=None):
    o = {"name": name}
    if role is not None:
        o["role"] = role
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


def fading(name, rect=None, *, opacity=0.0, pointer=False, launch=None, **kw):
    """An object with a fade panel, hidden and letting input through until first shown; with
    `launch`, the opacity it starts at when its scene is the first of a launch."""
    comps = ["Alpha"] + kw.pop("components", [])
    group = {"opacity": opacity, "pointer": pointer}
    if launch is not None:
        group["launch"] = launch
    return obj(name, rect, group=group, components=comps, **kw)


class Key(str):
    """One of the game's texts, which a label names by its key: the game finds the text as the
    scene loads (in the player's language, once there is more than one)."""

    def __new__(cls, key, value):
        s = super().__new__(cls, value)
        s.key = key
        return s


def label(text="", size=44, color="#ffffff", align="left", valign="top", spacing=None):
    shows = {"key": text.key} if isinstance(text, Key) else {"text": text}
    l = dict(shows, size=size, color=color, align=align, valign=valign)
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


def scene_path(scene_name):
    return os.path.join(ROOT, "assets", "scenes", scene_name + ".json")


def render(scene_name, objects):
    """The text of a scene file."""
    return json.dumps({"scene": scene_name, "objects": objects}, ensure_ascii=False, indent=1) + "\n"


@functools.lru_cache(maxsize=None)
def describe():
    """The game's own description of its scenes, chapters, rounds and component types."""
    exe = os.environ.get("ONEMORE_EXE") or os.path.join(ROOT, "build", "release", "onemore")
    if not os.path.exists(exe):
        raise SystemExit("%s is missing: build the game first (cmake --preset release && "
                         "cmake --build --preset release), or name it in ONEMORE_EXE" % exe)
    return json.loads(subprocess.run([exe, "--describe"], check=True, capture_output=True,
                                     text=True).stdout)


@functools.lru_cache(maxsize=None)
def _texts(scene):
    with open(os.path.join(ROOT, "assets", "scripts", scene + ".json"), encoding="utf-8") as f:
        return json.load(f)["texts"]


def script_line(scene, page, line):
    """A story line, for a label that shows one before the controller writes it."""
    with open(os.path.join(ROOT, "assets", "scripts", scene + ".json"), encoding="utf-8") as f:
        return Key("%s/%d/%d" % (scene, page, line), json.load(f)["pages"][page][line])


def text(key, scene="common"):
    """An on-screen string from a script's texts (the shared ones by default), by its key."""
    return Key(key if scene == "common" else scene + "/" + key, _texts(scene)[key])


def check_calls(scene_name, objects):
    """Every button's call names a component type and an operation the game has."""
    types = describe()["types"]
    problems = []

    def walk(objs):
        for o in objs:
            call_ = o.get("button", {}).get("call")
            if call_:
                ctype, _, op = call_.partition(".")
                if op not in types.get(ctype, {}).get("ops", []):
                    problems.append("%s: %s calls %s, which the game does not have"
                                    % (scene_name, o["name"], call_))
            walk(o.get("children", []))
    walk(objects)
    return problems


def cue(clip, on="show"):
    """A sound that plays by itself when its object is shown, or when its button is pressed."""
    return {"clip": clip, "on": on}


CLICK = cue("sounds/common/click.ogg", "press")
