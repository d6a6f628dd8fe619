#!/usr/bin/env python3
"""Packs the game's files into two data files for the browser, ordered for a small download:
what the first screen needs (the files that match --first), and the rest, which downloads while
the game starts.

Usage: pack.py FIRST.data REST.data [--first PATTERN ...] DIR@/MOUNT [DIR@/MOUNT ...]

Layout: "OMPK", the index's length (4 bytes, little-endian), the index as JSON
([[path, offset, size], ...], offsets counted from the end of the index), then the files' bytes.
tools/web/pre.js unpacks it into the browser's file system before main.

A server compresses the file as one stream that looks back 32 KB: files of a kind go together
(scene data, pictures of one scene, sounds from the smallest up, so that each Vorbis header is
near the one before) and a file that is a copy of another is stored once.
"""
import argparse
import fnmatch
import json
import pathlib
import struct
import sys

KINDS = {".json": 0, ".svg": 1, ".png": 1, ".ttf": 2, ".ogg": 3, ".wav": 3}


def pack(out, files):
    def order(item):
        path, data = item
        suffix = pathlib.PurePosixPath(path).suffix.lower()
        kind = KINDS.get(suffix, 4)
        return (kind, len(data) if kind == 3 else 0, path)

    index, blobs, at, seen = [], [], 0, {}
    for path, data in sorted(files, key=order):
        if data in seen:
            index.append([path, *seen[data]])
            continue
        seen[data] = (at, len(data))
        index.append([path, at, len(data)])
        blobs.append(data)
        at += len(data)
    head = json.dumps(index, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    with open(out, "wb") as f:
        f.write(b"OMPK" + struct.pack("<I", len(head)) + head)
        for b in blobs:
            f.write(b)
    print(f"pack: {out.name}: {len(index)} files, {(at + len(head)) // 1024} KB", file=sys.stderr)


def main():
    args = argparse.ArgumentParser()
    args.add_argument("first_out", type=pathlib.Path)
    args.add_argument("rest_out", type=pathlib.Path)
    args.add_argument("--first", action="append", default=[])
    args.add_argument("sources", nargs="+")
    a = args.parse_args()
    first, rest = [], []
    for arg in a.sources:
        src, _, mount = arg.partition("@")
        root = pathlib.Path(src)
        for f in root.rglob("*"):
            if f.is_file():
                path = mount.rstrip("/") + "/" + f.relative_to(root).as_posix()
                wanted = any(fnmatch.fnmatchcase(path, p) for p in a.first)
                (first if wanted else rest).append((path, f.read_bytes()))
    pack(a.first_out, first)
    pack(a.rest_out, rest)


if __name__ == "__main__":
    main()
