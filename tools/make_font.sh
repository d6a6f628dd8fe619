#!/usr/bin/env bash
# Cuts the shipped font down to the characters the game shows. Run it after a script changes;
# a test fails while some character on screen is missing from the shipped font.
# Needs: fonts-wqy-microhei, fonttools (apt-get install fonts-wqy-microhei fonttools).
set -euo pipefail
cd "$(dirname "$0")/.."
source_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
out=assets/fonts/onemore-sc.ttf
mkdir -p assets/fonts
chars=$(mktemp)
trap 'rm -f "$chars"' EXIT
python3 tools/font_chars.py > "$chars"
/usr/bin/pyftsubset "$source_font" --font-number=0 --text-file="$chars" \
  --output-file="$out" --layout-features='*' --no-hinting --desubroutinize --drop-tables+=DSIG
cp /usr/share/doc/fonts-wqy-microhei/copyright assets/fonts/LICENSE-wqy-microhei.txt
echo "$out: $(stat -c %s "$out") bytes, $(wc -m < "$chars") characters"
