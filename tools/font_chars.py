#!/usr/bin/env python3
"""Prints every character the game can put on screen: the story lines, the scene labels and the
texts written by the code, plus printable ASCII and common Chinese punctuation."""
import glob
import json
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
chars = set(chr(c) for c in range(0x20, 0x7f))
chars.update("，。、：；？！…—（）「」『』“”‘’《》·～　")


def strings(node):
    if isinstance(node, str):
        yield node
    elif isinstance(node, dict):
        for v in node.values():
            yield from strings(v)
    elif isinstance(node, list):
        for v in node:
            yield from strings(v)


for f in glob.glob(os.path.join(ROOT, "assets", "scripts", "*.json")) + \
        glob.glob(os.path.join(ROOT, "assets", "scenes", "*.json")):
    with open(f, encoding="utf-8") as fh:
        for s in strings(json.load(fh)):
            chars.update(s)
for f in glob.glob(os.path.join(ROOT, "src", "**", "*.[ch]pp"), recursive=True):
    with open(f, encoding="utf-8") as fh:
        for lit in re.findall(r'"((?:[^"\\]|\\.)*)"', fh.read()):
            chars.update(c for c in lit if ord(c) > 0x7f)
chars.discard("\n")
chars.discard("\r")
print("".join(sorted(chars)))
