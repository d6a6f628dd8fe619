#!/usr/bin/env python3
"""Writes assets/scenes/*.json from the scene modules in tools/scenes/."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenes"))

import scenegen  # noqa: E402
from scenes import marro, start, vesk  # noqa: E402

SCENES = {start.SCENE: start.build}
SCENES.update(vesk.SCENES)
SCENES.update(marro.SCENES)

for name in sys.argv[1:] or SCENES:
    print(scenegen.write(name, SCENES[name]()))
