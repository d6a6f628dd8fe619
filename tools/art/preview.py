#!/usr/bin/env python3
"""Contact sheet of pictures as the game draws them (nanosvg through the game's own renderer).

    python3 tools/art/preview.py OUT.png [--cols N] [--box] FILE.svg ...
    python3 tools/art/preview.py --scene SCENE OUT.png OBJECT ...   (a scene's layout, captions too)

Copies the files into a scratch assets folder under /tmp, writes a one-object-per-picture scene
there (under the name of a real scene, which the game requires) and takes a headless shot of it.
--box lays the story text box over every full-screen page, as in play."""
import json
import math
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def main(argv):
    out = argv[0]
    cols, box, files = None, False, []
    i = 1
    while i < len(argv):
        if argv[i] == "--cols":
            cols = int(argv[i + 1])
            i += 2
            continue
        if argv[i] == "--box":
            box = True
        else:
            files.append(argv[i])
        i += 1
    n = len(files)
    cols = cols or max(1, math.ceil(math.sqrt(n * 1080 / 1920 * 1920 / 1080)))
    rows = math.ceil(n / cols)
    cw, ch = 1080 / cols, 1920 / rows
    scr = "/tmp/art_preview/assets"
    shutil.rmtree("/tmp/art_preview", ignore_errors=True)
    os.makedirs(scr + "/scenes")
    os.makedirs(scr + "/pictures")
    objs = [{"name": "bg", "rect": [0, 0, 1080, 1920], "group": {"opacity": 1, "pointer": False},
             "picture": {"asset": "pictures/bg.svg"}}]
    with open(scr + "/pictures/bg.svg", "w") as fh:
        fh.write('<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8" viewBox="0 0 8 8">'
                 '<rect width="8" height="8" fill="#808080"/></svg>')
    shutil.copy(os.path.join(ROOT, "assets/pictures/common/textbox.svg"), scr + "/pictures/box.svg")
    for k, fn in enumerate(files):
        name = "p%d.svg" % k
        shutil.copy(fn, scr + "/pictures/" + name)
        with open(fn) as fh:
            head = fh.read(300)
        import re
        m = re.search(r'width="(\d+)" height="(\d+)"', head)
        w, h = (int(m.group(1)), int(m.group(2))) if m else (1080, 1920)
        x0, y0 = (k % cols) * cw, (k // cols) * ch
        sc = min(cw / w, ch / h) * 0.97
        rw, rh = w * sc, h * sc
        rx, ry = x0 + (cw - rw) / 2, y0 + (ch - rh) / 2
        objs.append({"name": "o%d" % k, "rect": [round(rx), round(ry), round(rw), round(rh)],
                     "group": {"opacity": 1, "pointer": False}, "picture": {"asset": "pictures/" + name}})
        if box and (w, h) == (1080, 1920):
            objs.append({"name": "b%d" % k, "rect": [round(rx + 40 * sc), round(ry + 1390 * sc), round(1000 * sc),
                                                     round(470 * sc)],
                         "group": {"opacity": 1, "pointer": False}, "picture": {"asset": "pictures/box.svg"}})
    with open(scr + "/scenes/Vesk6.json", "w") as fh:
        json.dump({"scene": "Vesk6", "objects": objs}, fh)
    exe = os.path.join(ROOT, "build/release/onemore")
    subprocess.run([exe, "--headless", "--store", ":memory:", "--assets", scr, "--scene", "Vesk6",
                    "--shot", "0.05", out], check=True, stderr=subprocess.DEVNULL)




def scene_shot(out, scene, show):
    """Shot of a real scene's layout with only the named objects (and their children) visible and
    every controller left out: `preview.py --scene Marro1 OUT.png page2 round umbrella ...`."""
    with open(os.path.join(ROOT, "assets/scenes/%s.json" % scene), encoding="utf-8") as fh:
        data = json.load(fh)

    def holds(o):
        return o.get("name") in show or any(holds(ch) for ch in o.get("children", []))

    def visit(objs, visible):
        keep = []
        for o in objs:
            if any(isinstance(cmp, dict) for cmp in o.get("components", [])):
                continue
            o.pop("components", None)
            o.pop("button", None)
            vis = visible or o.get("name") in show
            if not vis and holds(o):
                if "group" in o:
                    o["group"]["opacity"] = 1
                o["children"] = visit(o.get("children", []), False)
                keep.append(o)
                continue
            if "group" in o:
                o["group"]["opacity"] = 1 if vis else 0
            elif not vis and ("picture" in o or "label" in o):
                o["group"] = {"opacity": 0, "pointer": False}
            o.pop("active", None)
            o["children"] = visit(o.get("children", []), vis)
            keep.append(o)
        return keep

    data["objects"] = visit(data["objects"], False)
    data["scene"] = "Vesk6"
    scr = "/tmp/art_preview/assets"
    shutil.rmtree("/tmp/art_preview", ignore_errors=True)
    os.makedirs(scr + "/scenes")
    for sub in ("pictures", "fonts", "sounds", "scripts"):
        os.symlink(os.path.join(ROOT, "assets", sub), os.path.join(scr, sub))
    with open(scr + "/scenes/Vesk6.json", "w") as fh:
        json.dump(data, fh)
    exe = os.path.join(ROOT, "build/release/onemore")
    subprocess.run([exe, "--headless", "--store", ":memory:", "--assets", scr, "--scene", "Vesk6",
                    "--shot", "0.05", out], check=True, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    if len(sys.argv) > 3 and sys.argv[1] == "--scene":
        scene_shot(sys.argv[3], sys.argv[2], set(sys.argv[4:]))
    else:
        main(sys.argv[1:])
