#!/usr/bin/env python3
"""Writes a placeholder picture for every picture a scene file names that does not exist yet.
Placeholders carry id="placeholder" so that the data check can list them."""
import glob
import hashlib
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def walk(objs):
    for o in objs:
        yield o
        yield from walk(o.get("children", []))


def placeholder(path, w, h):
    hue = int(hashlib.md5(path.encode()).hexdigest()[:2], 16) * 360 // 256
    name = os.path.splitext(os.path.basename(path))[0]
    # nanosvg reads only hex colours; derive two from the hue.
    import colorsys
    def hexcol(l, s):
        r, g, b = colorsys.hls_to_rgb(hue / 360, l, s)
        return "#%02x%02x%02x" % (int(r * 255), int(g * 255), int(b * 255))
    top, bottom, mark = hexcol(0.25, 0.35), hexcol(0.45, 0.45), hexcol(0.7, 0.3)
    cx, cy = w // 2, h // 2
    return f'''<svg xmlns="http://www.w3.org/2000/svg" id="placeholder" width="{w}" height="{h}" viewBox="0 0 {w} {h}">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="{h}" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient></defs>
<rect width="{w}" height="{h}" fill="url(#g)"/>
<circle cx="{cx}" cy="{cy - h // 8}" r="{min(w, h) // 6}" fill="{mark}" opacity="0.5"/>
<rect x="{w // 6}" y="{cy}" width="{w * 2 // 3}" height="{h // 12}" rx="20" fill="{mark}" opacity="0.4"/>
</svg>
<!-- {name} -->
'''


for scene_file in sorted(glob.glob(os.path.join(ROOT, "assets", "scenes", "*.json"))):
    with open(scene_file, encoding="utf-8") as f:
        data = json.load(f)
    for o in walk(data["objects"]):
        pic = o.get("picture", {}).get("asset")
        if not pic:
            continue
        full = os.path.join(ROOT, "assets", pic)
        if os.path.exists(full):
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        w, h = (o["rect"][2], o["rect"][3]) if "rect" in o else (1080, 1920)
        with open(full, "w", encoding="utf-8") as out:
            out.write(placeholder(pic, int(w) or 1080, int(h) or 1920))
        print("placeholder", pic)
