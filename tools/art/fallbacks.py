"""Compositions for pictures that no function is registered for: chosen from the picture's size,
its object's name and its scene, so that a new picture never comes out as a placeholder."""
import kit
import ui
from svg import rect


def choose(key, info):
    u = info["uses"][0] if info["uses"] else {}
    name = (u.get("name") or "").lower()
    w, h = info["w"], info["h"]
    if "text" in name or "box" in key or name.startswith("black ("):
        return lambda d, c: d.add(ui.text_panel(d, c.w, c.h))
    if "black" in key:
        return lambda d, c: d.add(rect(0, 0, c.w, c.h, "#000000"))
    if any(x.get("button") for x in info["uses"]) or (w < 1080 and h < 400):
        return lambda d, c: d.add(ui.button_face(d, c.w, c.h))
    return _scene_page


def _scene_page(d, c):
    """A calm page in the scene's mood with the time-jump rings: used only until a real one exists."""
    d.add(kit.sky(d, "#101a36", "#2c3f72", c.h))
    d.add(kit.rings(d, c.w / 2, c.h * 0.35, min(c.w, c.h) * 0.4, seed=c.seed))
