#!/usr/bin/env python3
"""Packs the game's files into one data file for the browser, ordered for a small download.

Usage: pack.py OUT.data DIR@/MOUNT [DIR@/MOUNT ...]

Layout: "OMPK", the index's length (4 bytes, little-endian), the index as JSON
([[path, offset, size], ...], offsets counted from the end of the index), then the files' bytes.
tools/web/pre.js unpacks it into the browser's file system before main.

A server compresses the file as one stream that looks back 32 KB: files of a kind go together
(scene data, pictures of one scene, sounds from the smallest up, so that each Vorbis header is
near the one before) and a file that is a copy of another is stored once.
"""
import json
import pathlib
import struct
import sys

KINDS = {".json": 0, ".svg": 1, ".png": 1, ".ttf": 2, ".ogg": 3, ".wav": 3}


def main():
    out = pathlib.Path(sys.argv[1])
    files = []
    for arg in sys.argv[2:]:
        src, _, mount = arg.partition("@")
        root = pathlib.Path(src)
        for f in root.rglob("*"):
            if f.is_file():
                files.append((mount.rstrip("/") + "/" + f.relative_to(root).as_posix(), f.read_bytes()))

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
    print(f"pack: {len(index)} files, {(at + len(head)) // 1024} KB", file=sys.stderr)


if __name__ == "__main__":
    main()
