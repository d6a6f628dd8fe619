#!/usr/bin/env bash
# The browser build's test: builds it (the libraries come from the cache), serves build/web on
# 127.0.0.1 (tools/web/serve.js) and plays it in headless Chromium (tests/web/play.js). Screenshots, the benchmark
# figures and the browser's log go to build/web-test/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

for tool in chromium emcc node; do
  if ! command -v "$tool" >/dev/null; then
    echo "web test skipped: $tool is not installed (tools/setup.sh --test installs it)"
    exit 0
  fi
done

tools/web/build.sh

out=$root/build/web-test
rm -rf "$out"
mkdir -p "$out"

# What a phone downloads at the first visit, compressed as the server sends it (brotli; the page
# as serve.js compresses it on the fly, gzip here).
total=0
sizes=""
# The later package comes only when a player needs it (English, the voice): not in a first visit.
later=$(grep -o '"later":{"url":"[^"]*"' build/web/index.html | sed 's/.*"url":"//; s/"$//')
for f in build/web/index.html build/web/onemore.*.wasm build/web/onemore.*.js build/web/onemore.*.data \
  build/web/speech.*.js; do
  [[ -n $later && $(basename "$f") == "$later" ]] && continue
  if [[ -f $f.br ]]; then n=$(stat -c %s "$f.br"); else n=$(gzip -9c "$f" | wc -c); fi
  total=$((total + n))
  sizes+="$(basename "$f") $((n / 1024)) KB, "
done
echo "web: download ${sizes}together $((total / 1024)) KB compressed" | tee "$out/size.txt"

# The browser draws its pictures from one nanosvg parse, a band of rows per step: the same code,
# built here natively against the libraries' nanosvg, must draw what SDL_image draws
# (tests/web/svg_bands.cpp), at the size of a phone's page and in the game's bands.
libs=$(tools/web/libs.sh)
rows=$(sed -n 's/^constexpr int kSliceRows = \([0-9]*\);.*/\1/p' src/platform/sdl/picture_maker.cpp)
[[ -n $rows ]] || { echo "web test FAILED: no kSliceRows in src/platform/sdl/picture_maker.cpp" >&2; exit 1; }
# shellcheck disable=SC2046  # the flags are words
c++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror \
  -DONEMORE_NANOSVG -DONEMORE_TEST_DATA="\"$root/tests/data\"" -isystem "$libs/include/nanosvg" \
  -Isrc $(pkg-config --cflags sdl2 SDL2_image) tests/web/svg_bands.cpp src/platform/sdl/svg.cpp \
  src/platform/sdl/workers.cpp src/platform/sdl/canvas.cpp -o "$out/svg_bands" $(pkg-config --libs sdl2 SDL2_image) -pthread
mapfile -d '' pictures < <(find assets/pictures -name '*.svg' -print0 | sort -z)
"$out/svg_bands" 780 1387 "$rows" "${pictures[@]}"

# Chromium keeps caches and settings under these; none of it may touch the real ones.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache TMPDIR=$work
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

echo "web: playing build/web, served on 127.0.0.1, in headless Chromium"
node tools/web/serve.js build/web -- timeout 180 node tests/web/play.js @URL@index.html "$out"

echo "web: 读给我听 on the page (the voice's files, the live region, the hidden buttons)"
timeout 150 node tests/web/speech.js "$out"

echo "web: the page's language (an English browser's first visit, the switch, the next visit)"
timeout 120 node tests/web/language.js "$out"
