#!/usr/bin/env python3
"""Cuts the game's Chinese font down to the characters it can show, for a small download.

Usage: font.py REPO OUT.ttf

The characters come from the scene data, the scripts and the C++ sources (labels the code sets);
printable ASCII and common Chinese punctuation are always kept, so that numbers and names work.
"""
import logging
import pathlib
import sys

from fontTools import subset

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
ALWAYS = "".join(chr(c) for c in range(0x20, 0x7F)) + "，。、；：？！…—·“”‘’（）《》「」『』【】～"


def main():
    logging.getLogger("fontTools").setLevel(logging.ERROR)  # tables it drops are of no use here
    repo, out = pathlib.Path(sys.argv[1]), sys.argv[2]
    chars = set(ALWAYS)
    files = list((repo / "assets").rglob("*.json")) + list((repo / "src").rglob("*.[ch]pp"))
    for f in files:
        chars.update(f.read_text(encoding="utf-8"))
    chars = {c for c in chars if c.isprintable() and c != "\ufeff"}
    options = subset.Options()
    options.font_number = 0
    # Without HarfBuzz the browser's SDL_ttf reads no layout or vertical tables: they go.
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "vhea", "vmtx"]
    options.name_IDs = [1, 2]  # family and style: the names SDL_ttf reads
    options.notdef_outline = True
    options.hinting = False  # drawn at 36 px and up, where hints do little
    font = subset.load_font(FONT, options)
    sub = subset.Subsetter(options)
    sub.populate(text="".join(sorted(chars)))
    sub.subset(font)
    # One character map, Windows' Unicode one, which SDL_ttf picks; the browser's FreeType reads
    # format 4 only (tools/web/libs.sh): a character beyond the Basic Multilingual Plane would
    # need format 12 there.
    cmap = font["cmap"]
    cmap.tables = [t for t in cmap.tables if (t.platformID, t.platEncID) == (3, 1)]
    formats = {t.format for t in cmap.tables}
    if formats != {4}:
        sys.exit(f"font: the cut font needs character maps of format {sorted(formats)}; "
                 "tools/web/libs.sh builds FreeType with format 4 only")
    subset.save_font(font, out, options)
    print(f"font: {len(chars)} characters, {pathlib.Path(out).stat().st_size // 1024} KB", file=sys.stderr)


if __name__ == "__main__":
    main()
