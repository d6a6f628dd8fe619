#!/usr/bin/env python3
"""Writes assets/scenes/*.json from the scene modules in tools/scenes/, and assets/layout.json (the
text box at each text size and the strip of controls, which the game reads to change the size).

    python3 tools/make_scenes.py [SCENE...]   # write the scene files
    python3 tools/make_scenes.py --check      # write nothing; fail when a file is not what it
                                              # would be written as
The generators ask the built game for its rounds and chapters (onemore --describe): build first."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenes"))

import scenegen  # noqa: E402
from scenes import marro, reader, start, story, vesk  # noqa: E402

SCENES = {start.SCENE: start.build, reader.SCENE: reader.build}
SCENES.update(vesk.SCENES)
SCENES.update(marro.SCENES)

args = sys.argv[1:]
check = "--check" in args
names = [a for a in args if a != "--check"] or list(SCENES)
problems = []


def put(path, text):
    """Writes the file, or with --check says where it is not what would be written."""
    if check:
        try:
            with open(path, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            problems.append("%s is not what tools/make_scenes.py writes: run it and commit the result"
                            % os.path.relpath(path, scenegen.ROOT))
    else:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print(path)


for name in names:
    if name not in SCENES:
        raise SystemExit("make_scenes: no scene named %s" % name)
    objects = SCENES[name]()
    problems += scenegen.check_calls(name, objects)
    put(scenegen.scene_path(name), scenegen.render(name, objects))
if not [a for a in args if a != "--check"]:
    put(os.path.join(scenegen.ROOT, "assets", "layout.json"), json.dumps(story.layout(), indent=1) + "\n")
for p in problems:
    print("make_scenes: " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
