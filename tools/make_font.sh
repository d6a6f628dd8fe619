#!/usr/bin/env bash
# Cuts the shipped font down to the characters the game shows (tools/font.py, which cuts the
# browser's from the same list). Run it after a script, a scene's label, a text of the code or
# the web page changes; a test fails while some character on screen is missing from the font.
# Needs: fonts-wqy-microhei, fonts-open-sans, fonttools (apt-get install fonts-wqy-microhei fonts-open-sans python3-fonttools).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p assets/fonts
/usr/bin/python3 tools/font.py window assets/fonts/onemore-sc.ttf
cp /usr/share/doc/fonts-wqy-microhei/copyright assets/fonts/LICENSE-wqy-microhei.txt
/usr/bin/python3 tools/font.py latin-window assets/fonts/onemore-latin.ttf
cp /usr/share/doc/fonts-open-sans/copyright assets/fonts/LICENSE-open-sans.txt
