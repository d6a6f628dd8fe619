#!/usr/bin/env python3
"""Draws every picture of the game in one flat-vector style.

    python3 tools/art/make_art.py            # write all pictures the scene files name
    python3 tools/art/make_art.py --check    # write nothing; fail on what would change, on pictures
                                             # no scene names, and on any other problem
    python3 tools/art/make_art.py --only vesk5/page1[,start/*]   # write only matching pictures

The list of pictures comes from assets/scenes/*.json: every "picture" asset with its object's rect
(full screen when the rect is missing). Each picture is composed from the kit (kit.py) by the
function registered for its path in pages_*.py / ui.py; a picture no function is registered for
gets a composition chosen from its scene, object name and size (fallbacks.py), and is reported.
The output is deterministic: every random choice is seeded from the picture's path.
Files under assets/pictures/ that no scene names are left alone and never written."""
import fnmatch
import glob
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

from svg import Doc  # noqa: E402
import registry  # noqa: E402
import ui  # noqa: E402,F401  (registers)
import pages_vesk  # noqa: E402,F401
import pages_marro  # noqa: E402,F401
import fallbacks  # noqa: E402

FORBIDDEN = re.compile(r"<(text|filter|clipPath|mask|pattern|use|symbol|image|foreignObject)\b|placeholder|rgba?\(|hsl")
LIMIT = 40 * 1024


def walk(objs, parent=None):
    for o in objs:
        yield o, parent
        yield from walk(o.get("children", []), o)


def scan():
    """asset -> dict(w, h, uses=[(scene, object, parent, has_button, caption)])."""
    pics = {}
    for fn in sorted(glob.glob(os.path.join(ROOT, "assets", "scenes", "*.json"))):
        with open(fn, encoding="utf-8") as fh:
            data = json.load(fh)
        scene = data.get("scene", os.path.splitext(os.path.basename(fn))[0])
        for o, parent in walk(data.get("objects", [])):
            pic = o.get("picture")
            if not pic or not pic.get("asset"):
                continue
            rect = o.get("rect") or [0, 0, 1080, 1920]
            w, h = int(rect[2]) or 1080, int(rect[3]) or 1920
            caption, ccol = "", ""
            for c in o.get("children", []):
                if "label" in c:
                    caption, ccol = c["label"].get("text") or c["label"].get("key", ""), c["label"].get("color", "")
            if "label" in o and not caption:
                caption, ccol = o["label"].get("text") or o["label"].get("key", ""), o["label"].get("color", "")
            use = dict(scene=scene, name=o.get("name", ""), parent=(parent or {}).get("name", ""),
                       button="button" in o, caption=caption, caption_color=ccol, tint="tint" in pic, w=w, h=h,
                       call=(o.get("button") or {}).get("call", ""))
            e = pics.setdefault(pic["asset"], dict(w=w, h=h, uses=[]))
            e["uses"].append(use)
    return pics


def compose(asset, info):
    key = asset[len("pictures/"):] if asset.startswith("pictures/") else asset
    key = key[:-4] if key.endswith(".svg") else key
    d = Doc(info["w"], info["h"])
    fn = registry.find(key)
    fell = False
    if fn is None:
        fn = fallbacks.choose(key, info)
        fell = True
    fn(d, registry.Ctx(key, info))
    return d.svg(), fell


def main(argv):
    check = "--check" in argv
    only = None
    if "--only" in argv:
        only = argv[argv.index("--only") + 1].split(",")
    pics = scan()
    problems, fallen, written, same = [], [], 0, 0
    per_scene = {}
    for asset in sorted(pics):
        info = pics[asset]
        key = asset[len("pictures/"):-4]
        if only and not any(fnmatch.fnmatch(key, p) for p in only):
            continue
        sizes = {(u["w"], u["h"]) for u in info["uses"]}
        # A picture may be shown smaller elsewhere (the loop record's cards), in its own shape.
        shapes = {round(w / h, 2) for w, h in sizes}
        if len(shapes) > 1:
            problems.append("%s is used at several shapes %s; drawn at %dx%d" % (asset, sorted(sizes), info["w"],
                                                                              info["h"]))
        svg, fell = compose(asset, info)
        if fell:
            fallen.append(key)
        bad = FORBIDDEN.search(svg)
        if bad:
            problems.append("%s contains %r" % (asset, bad.group(0)))
        if len(svg.encode()) > LIMIT:
            problems.append("%s is %d bytes" % (asset, len(svg.encode())))
        out = os.path.join(ROOT, "assets", asset)
        old = None
        if os.path.exists(out):
            with open(out, encoding="utf-8") as fh:
                old = fh.read()
        for u in info["uses"]:
            per_scene.setdefault(u["scene"], set()).add(asset)
        if old == svg:
            same += 1
            continue
        written += 1
        if check:
            print("would write", asset)
            continue
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with open(out, "w", encoding="utf-8") as fh:
            fh.write(svg)
    print("%d pictures named by the scenes; %d %s, %d unchanged" % (
        sum(1 for a in pics if not only or any(fnmatch.fnmatch(a[9:-4], p) for p in only)), written,
        "to write" if check else "written", same))
    for sc in sorted(per_scene):
        print("  %-8s %3d pictures" % (sc, len(per_scene[sc])))
    for k in fallen:
        print("fallback composition:", k)
    if check and not only:
        named = {os.path.normpath(os.path.join(ROOT, "assets", a)) for a in pics}
        for f in sorted(glob.glob(os.path.join(ROOT, "assets", "pictures", "**", "*.svg"),
                                  recursive=True)):
            if os.path.normpath(f) not in named:
                problems.append("%s is named by no scene" % os.path.relpath(f, ROOT))
    if check and written:
        problems.append("%d pictures are not what tools/art/make_art.py draws: run it and commit them"
                        % written)
    for p in problems:
        print("problem:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
