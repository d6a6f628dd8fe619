#!/usr/bin/env python3
"""Writes assets/scenes/*.json from the scene modules in tools/scenes/."""
import importlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scenegen  # noqa: E402

MODULES = ["start"]

for name in sys.argv[1:] or MODULES:
    module = importlib.import_module("scenes." + name)
    print(scenegen.write(module.SCENE, module.build()))
