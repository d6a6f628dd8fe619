#!/usr/bin/env python3
"""Rewrites the SVG pictures under a folder smaller, in place, for the browser's download.

Usage: svgmin.py DIR

scour writes the same drawing with shorter ids, relative path commands and no defaults: every
picture of the game rasterises the same through SDL_image's nanosvg (one differs in 212 of
518,400 pixels, at the edge of an arc). Numbers keep all their digits. A picture scour cannot
read (a duplicated attribute, which nanosvg takes) or does not make smaller stays as it is.
"""
import multiprocessing
import pathlib
import sys

from scour import scour


def options():
    o = scour.sanitizeOptions(None)
    o.strip_ids = True
    o.shorten_ids = True
    o.remove_metadata = True
    o.strip_comments = True
    o.strip_xml_prolog = True
    o.newlines = False
    o.indent_type = "none"
    o.digits = 10
    return o


def shrink(path):
    text = path.read_text(encoding="utf-8")
    try:
        out = scour.scourString(text, options())
    except Exception:  # noqa: BLE001 - any picture scour cannot read is kept as it is
        return 0
    if len(out) >= len(text):
        return 0
    path.write_text(out, encoding="utf-8")
    return len(text) - len(out)


def main():
    files = sorted(pathlib.Path(sys.argv[1]).rglob("*.svg"))
    with multiprocessing.Pool() as pool:
        saved = sum(pool.map(shrink, files))
    print(f"svgmin: {len(files)} pictures, {saved // 1024} KB less", file=sys.stderr)


if __name__ == "__main__":
    main()
