#!/usr/bin/env python3
"""Checks the English edition's scripts (assets/scripts/en/) against the Chinese ones beside them.

The reader shows a line's speaker on a plate and the rest in the box, so the English has to keep
the Chinese lines' shape exactly: the same pages and lines in the same order, a speaker tag where
the Chinese has one and nowhere else, the loop's repeated lines repeated word for word, and only
characters the game's font always carries. Prints what is wrong and where; exits 1 if anything is.

    tools/check_en.py [--longest N]
"""
import argparse
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SCRIPTS = ROOT / "assets" / "scripts"
EN = SCRIPTS / "en"

COLON = "\uff1a"  # the speaker separator, never shown
# What the font always has (tools/font.py ALWAYS) that English needs: ASCII and a few marks.
EXTRA = set("…—·“”‘’")
LINE_MAX = 100  # a line without its speaker tag
NAME_MAX = 24  # a speaker plate
BUTTON_MAX = 28
MENU_MAX = 20
CHAPTER_MAX = 24  # after "Chapter N · "
CARD_MAX = 30
WORD_MAX = 16  # a word the box can still wrap around
ROW = 36  # Latin characters a row holds at the smallest text size
ROWS = 3

BUTTONS = ("choice.", "item.", "wire.", "dir.", "save.", "reader.skip", "reader.auto", "reader.log",
           "reader.close", "reader.up", "reader.down", "music.off", "settings.change",
           "settings.totitle", "confirm.yes", "confirm.no")
MENU = ("menu.newgame", "menu.load", "menu.vesk", "menu.quit", "menu.nosave")
CARDS = ("death.", "end.done", "gameover.hint", "menu.marrodone", "menu.veskdone")
ROWED = ("endingtext", "end.")  # texts on a label of their own, in rows
CHAPTER = re.compile(r"^Chapter (\d+) · (.+)$")


def zh_tag(line):
    """The Chinese speaker tag (the name before the colon), or None: the game's own rule."""
    colon = line.find(COLON)
    if colon <= 0:
        return None
    name, rest = line[:colon], line[colon + 1:]
    if "\n" in name or rest in ("完", "完。") or name == "提示":
        return None
    counted = name
    if name.endswith("）") and "（" in name:
        counted = name[:name.index("（")]
    if not counted or len(counted) > 8:
        return None
    return name


def zh_end_marker(line):
    return re.search(COLON + "完。?$", line) is not None


def en_split(line):
    """(speaker, words) of an English line; speaker None when it has no separator."""
    if COLON not in line:
        return None, line
    name, rest = line.split(COLON, 1)
    return name, rest


def rows(text):
    """Rows the box needs at its smallest size, wrapping whole words at ROW characters."""
    n = 0
    for para in text.split("\n"):
        row = 0
        n += 1
        for word in para.split(" "):
            need = len(word) if row == 0 else row + 1 + len(word)
            if need > ROW and row > 0:
                n += 1
                row = len(word)
            else:
                row = need
    return n


class Check:
    def __init__(self):
        self.problems = []
        self.pairs = []  # (where, chinese, english) of everything shown
        self.story = []  # (where, english without its tag) of the box's lines
        self.names = {}  # Chinese tag: the English plates written for it

    def fail(self, where, what):
        self.problems.append(f"{where}: {what}")

    def load(self, path):
        raw = path.read_text(encoding="utf-8")
        if "\\u" in raw:
            self.fail(path.relative_to(ROOT), "holds \\u escapes: write the characters themselves")
        return json.loads(raw)

    def characters(self, where, en):
        for c in set(en):
            if c == "\n" or c == COLON or c in EXTRA or " " <= c <= "~":
                continue
            self.fail(where, f"character U+{ord(c):04X} {c!r} is not one the English text may use")
        if '"' in en or "'" in en:
            self.fail(where, "straight quote: quoted speech takes “ ” and ‘ ’, an apostrophe ’")
        if "..." in en:
            self.fail(where, "three dots: write … (U+2026)")
        for word in re.split(r"[\s—…]+", en_split(en)[1]):
            if len(word) > WORD_MAX:
                self.fail(where, f"word {word!r} is too long to wrap")

    def text(self, where, zh, en, story, boxed=True):
        """One text: the same newlines, a tag exactly where the Chinese has one (story texts)."""
        self.pairs.append((where, zh, en))
        self.characters(where, en)
        if zh.count("\n") != en.count("\n"):
            self.fail(where, f"{zh.count(chr(10))} newlines in Chinese, {en.count(chr(10))} in English")
        if zh.startswith("提示") and not en.startswith("Hint: "):
            self.fail(where, "a hint starts with “Hint: ”")
        if zh_end_marker(zh) and not en.endswith("— The End"):
            self.fail(where, "a chapter's end marker ends with “— The End”")
        if not story:
            if COLON in en:
                self.fail(where, "U+FF1A outside the story's lines: use an ASCII colon")
            return
        tag = zh_tag(zh)
        name, words = en_split(en)
        if tag is None and name is not None:
            self.fail(where, "a speaker tag the Chinese line does not have")
        if tag is not None and name is None:
            self.fail(where, f"no speaker tag, the Chinese has “{tag}”")
        if COLON in words:
            self.fail(where, "U+FF1A anywhere but the one speaker separator")
        if name is not None:
            if not name or "\n" in name or len(name) > NAME_MAX or name != name.strip():
                self.fail(where, f"speaker {name!r} is not a plate's name (1 to {NAME_MAX} characters)")
            latin = re.match(r"[A-Za-z]+", tag or "")
            if latin and not name.startswith(latin.group()):
                self.fail(where, f"“{tag}” speaks, the plate says {name!r}")
            if tag is not None:
                self.names.setdefault(tag, set()).add(name)
        if boxed:
            self.story.append((where, words))

    def caption(self, where, key, en):
        """The limits of the place a text is shown in."""
        def limit(n, what):
            if len(en) > n:
                self.fail(where, f"{what} of {len(en)} characters, more than {n}")
        if key.startswith("chapter."):
            m = CHAPTER.match(en)
            if not m:
                self.fail(where, "a chapter's name reads “Chapter N · Name”")
            elif len(m.group(2)) > CHAPTER_MAX:
                self.fail(where, f"chapter name of {len(m.group(2))} characters, more than {CHAPTER_MAX}")
        elif key.startswith(BUTTONS):
            limit(BUTTON_MAX, "button caption")
        elif key.startswith(MENU):
            limit(MENU_MAX, "menu button")
        elif key.startswith(CARDS) or (key.startswith("end.") and key.endswith(".title")):
            limit(CARD_MAX, "card caption")
        elif key.startswith(ROWED):
            # Its own label, broken where the Chinese breaks: each row kept to a row of the box.
            for row in en.split("\n"):
                if len(row) > ROW:
                    self.fail(where, f"row {row!r} of {len(row)} characters, more than {ROW}")
        else:
            n = len(en_split(en)[1].replace("\n", ""))
            if n > LINE_MAX:
                self.fail(where, f"{n} characters, more than {LINE_MAX}")

    def script(self, name):
        zh = self.load(SCRIPTS / name)
        en = self.load(EN / name)
        where = f"en/{name}"
        if set(zh) != set(en):
            self.fail(where, f"top-level keys {sorted(en)}, the Chinese has {sorted(zh)}")
        if zh.get("scene") != en.get("scene"):
            self.fail(where, f"scene {en.get('scene')!r}, the Chinese has {zh.get('scene')!r}")
        zp, ep = zh.get("pages", []), en.get("pages", [])
        if len(zp) != len(ep):
            self.fail(where, f"{len(ep)} pages, the Chinese has {len(zp)}")
        for p, (zpage, epage) in enumerate(zip(zp, ep)):
            if len(zpage) != len(epage):
                self.fail(f"{where} page {p}", f"{len(epage)} lines, the Chinese has {len(zpage)}")
            for i, (z, e) in enumerate(zip(zpage, epage)):
                self.text(f"{where} page {p} line {i}", z, e, story=True)
        zt, et = zh.get("texts", {}), en.get("texts", {})
        if set(zt) != set(et):
            self.fail(where, f"texts keys differ: {sorted(set(zt) ^ set(et))}")
        for key in zt:
            if key in et:
                shared = name in ("common.json", "page.json")
                self.text(f"{where} {key}", zt[key], et[key], story=not shared,
                          boxed=not key.startswith(ROWED))
                self.caption(f"{where} {key}", key, et[key])

    def repeats(self):
        seen = {}
        for where, zh, en in self.pairs:
            if zh in seen and seen[zh][1] != en:
                self.fail(where, f"repeats the Chinese of {seen[zh][0]} but not its English: "
                                 f"{en!r} / {seen[zh][1]!r}")
            seen.setdefault(zh, (where, en))

    def speakers(self):
        for tag, names in sorted(self.names.items()):
            # "Vesk惊讶地说" keeps only the name; asides and inner voices stay their own plates.
            if len(names) > 1:
                self.fail("speakers", f"“{tag}” is written {sorted(names)}")

    def run(self):
        zh = sorted(p.name for p in SCRIPTS.glob("*.json"))
        en = sorted(p.name for p in EN.glob("*.json"))
        for extra in sorted(set(zh) ^ set(en)):
            self.fail("files", f"{extra} is in one language only")
        for name in zh:
            if name in en:
                self.script(name)
        self.repeats()
        self.speakers()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--longest", type=int, default=8, help="list the N longest lines of the box")
    args = ap.parse_args()
    c = Check()
    c.run()
    tight = [(w, t) for w, t in c.story if rows(t) > ROWS]
    for where, text in tight:
        print(f"note: {where}: about {rows(text)} rows at the smallest size: {text!r}")
    for where, text in sorted(c.story, key=lambda s: -len(s[1]))[:args.longest]:
        print(f"{len(text):4} {where}: {text!r}")
    for p in c.problems:
        print("error:", p, file=sys.stderr)
    print(f"{len(c.pairs)} texts checked, {len(c.problems)} problems")
    return 1 if c.problems else 0


if __name__ == "__main__":
    sys.exit(main())
