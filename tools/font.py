#!/usr/bin/env python3
"""Cuts the game's fonts down to the characters the game and its page can show: the Chinese one
(wqy-microhei) for the game's own texts, and a Latin one (Open Sans, the family wqy-microhei's
Latin letters come from) for the texts of its translations. One list of characters a font for
both builds: the window's (assets/fonts/, committed, remade by tools/make_font.sh) and the
browser's (cut by tools/web/build.sh at each build).

Usage: font.py window OUT.ttf          the layout tables kept, for the window's SDL_ttf with HarfBuzz
       font.py browser OUT.ttf         no layout tables, one character map of format 4
       font.py latin-window OUT.ttf    the same two for the Latin font
       font.py latin-browser OUT.ttf
       font.py chars | latin-chars     prints the characters

Needs Debian's fonttools, fonts-wqy-microhei and fonts-open-sans: run it with /usr/bin/python3.
"""
import json
import logging
import pathlib
import re
import sys
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent
FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
LATIN_FONT = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"
# Kept whatever the texts hold today, so that a new line with numbers, Latin names or common
# punctuation draws. U+3000, the ideographic space, parts a chapter's number from its name.
ALWAYS = "".join(chr(c) for c in range(0x20, 0x7F)) + "，。、：；？！…—·“”‘’（）《》「」『』【】～\u3000"


def strings(node):
    if isinstance(node, str):
        yield node
    elif isinstance(node, dict):
        for v in node.values():
            yield from strings(v)
    elif isinstance(node, list):
        for v in node:
            yield from strings(v)


def characters(root=ROOT):
    """The story lines and shared texts (of every language: assets/scripts/en/ too), the scene
    files' labels, the code's own texts (string literals in src/), the page's texts
    (tools/web/page) and ALWAYS."""
    chars = set(ALWAYS)
    for folder in ("scripts", "scenes"):
        for f in sorted((root / "assets" / folder).rglob("*.json")):
            for s in strings(json.loads(f.read_text(encoding="utf-8"))):
                chars.update(s)
    for f in sorted((root / "src").rglob("*.[ch]pp")):
        for lit in re.findall(r'"((?:[^"\\]|\\.)*)"', f.read_text(encoding="utf-8")):
            chars.update(c for c in lit if ord(c) > 0x7F)
    for f in sorted((root / "tools" / "web" / "page").iterdir()):
        chars.update(c for c in f.read_text(encoding="utf-8") if ord(c) > 0x7F)
    # Line breaks, tabs and byte-order marks are never drawn.
    return {c for c in chars if unicodedata.category(c) not in ("Cc", "Cf")}


def latin_characters(root=ROOT):
    """The translations' texts (assets/scripts/<language>/) and the printable ASCII: the Latin
    font draws a label only when it has every character of it."""
    chars = {chr(c) for c in range(0x20, 0x7F)} | set("“”‘’…—–·")
    for f in sorted((root / "assets" / "scripts").glob("*/*.json")):
        for s in strings(json.loads(f.read_text(encoding="utf-8"))):
            # A text with Chinese in it (a language's own name) is drawn with the Chinese font.
            if not any("\u2e80" <= c and c != "\uff1a" for c in s):
                chars.update(s)
    # The separator of a speaker's name is never drawn; nor are line breaks.
    return {c for c in chars if c != "\uff1a" and unicodedata.category(c) not in ("Cc", "Cf")}


def cut(kind, out, chars, source=FONT):
    from fontTools import subset

    logging.getLogger("fontTools").setLevel(logging.ERROR)  # tables it drops are of no use here
    options = subset.Options()
    options.font_number = 0
    options.hinting = False  # drawn at 36 px and up, where hints do little
    if kind == "window":
        options.layout_features = ["*"]
        options.desubroutinize = True
        options.drop_tables += ["DSIG"]
    else:
        # Without HarfBuzz the browser's SDL_ttf reads no layout or vertical tables: they go.
        options.layout_features = []
        options.drop_tables += ["GSUB", "GPOS", "GDEF", "vhea", "vmtx"]
        options.name_IDs = [1, 2]  # family and style: the names SDL_ttf reads
        options.notdef_outline = True
    font = subset.load_font(source, options)
    sub = subset.Subsetter(options)
    sub.populate(text="".join(sorted(chars)))
    sub.subset(font)
    if kind == "browser":
        # One character map, Windows' Unicode one, which SDL_ttf picks; the browser's FreeType
        # reads format 4 only (tools/web/libs.sh): a character beyond the Basic Multilingual Plane
        # would need format 12 there.
        cmap = font["cmap"]
        cmap.tables = [t for t in cmap.tables if (t.platformID, t.platEncID) == (3, 1)]
        formats = {t.format for t in cmap.tables}
        if formats != {4}:
            sys.exit(f"font: the cut font needs character maps of format {sorted(formats)}; "
                     "tools/web/libs.sh builds FreeType with format 4 only")
    subset.save_font(font, out, options)
    size = pathlib.Path(out).stat().st_size
    print(f"font: {out}: {len(chars)} characters, {size // 1024} KB", file=sys.stderr)


def main():
    args = sys.argv[1:]
    if args == ["chars"]:
        print("".join(sorted(characters())))
    elif args == ["latin-chars"]:
        print("".join(sorted(latin_characters())))
    elif len(args) == 2 and args[0] in ("window", "browser"):
        cut(args[0], args[1], characters())
    elif len(args) == 2 and args[0] in ("latin-window", "latin-browser"):
        cut(args[0].removeprefix("latin-"), args[1], latin_characters(), LATIN_FONT)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
