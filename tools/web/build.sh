#!/usr/bin/env bash
# Builds the game for the browser into build/web/: index.html, the service worker sw.js, the
# module (onemore.HASH.js and onemore.HASH.wasm), the data packages onemore.HASH.data (assets
# and a font cut down to the game's characters; the first screen's, then the rest), the manifest
# and the icons.
# Usage: tools/web/build.sh [--debug]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
web=$root/tools/web
out=$root/build/web
tree=$root/build/web-cmake
type=Release
[[ "${1:-}" == "--debug" ]] && type=Debug

"$web/setup.sh"
libs=$("$web/libs.sh")
voice=$("$web/espeak/build.sh")

# Debian's emscripten runs acorn from the system's Node.js modules.
NODE_PATH=$(dirname "$(dpkg -L node-acorn | grep -m1 '/acorn$')")
export NODE_PATH
# No emscripten port may be fetched: the libraries come from $libs only.
export EM_FROZEN_CACHE=1

mkdir -p "$root/build"
started=$(date +%s)
if [[ ! -f $tree/build.ninja ]] || ! grep -q "ONEMORE_WEB_LIBS:PATH=$libs$" "$tree/CMakeCache.txt" ||
  ! grep -q "CMAKE_BUILD_TYPE:STRING=$type$" "$tree/CMakeCache.txt"; then
  rm -rf "$tree"
  PKG_CONFIG_LIBDIR=$libs/lib/pkgconfig cmake -S "$root" -B "$tree" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DONEMORE_TESTS=OFF -DONEMORE_BENCH=OFF -DONEMORE_SDL=ON \
    -DONEMORE_WEB_LIBS:PATH="$libs" -DCMAKE_FIND_ROOT_PATH="$libs" \
    -DSDL2_DIR="$libs/lib/cmake/SDL2" -DSDL2_ttf_DIR="$web/cmake/SDL2_ttf" \
    -DSDL2_image_DIR="$web/cmake/SDL2_image" -DSDL2_mixer_DIR="$web/cmake/SDL2_mixer" \
    -Dnlohmann_json_DIR="$libs/lib/cmake/nlohmann_json" >"$root/build/web-cmake.log" 2>&1 || {
    cat "$root/build/web-cmake.log" >&2
    exit 1
  }
fi
PKG_CONFIG_LIBDIR=$libs/lib/pkgconfig cmake --build "$tree" --target onemore -j "$(nproc)"

# --- the page's folder
stage=$tree/stage
rm -rf "$stage"
mkdir -p "$stage" "$out"
cp -r "$root/assets" "$stage/assets"
rm -rf "$stage/assets/fonts"
# The browser build reads SVG pictures only (with nanosvg) and its SDL_mixer Ogg Vorbis only
# (tools/web/libs.sh).
unread=$(find "$stage/assets/pictures" -type f ! -name '*.svg'; find "$stage/assets/sounds" -type f ! -name '*.ogg')
if [[ -n $unread ]]; then
  echo "web: the browser build reads SVG pictures and Ogg Vorbis sounds only, not:" >&2
  echo "${unread//$stage\//}" >&2
  exit 1
fi
mkdir -p "$stage/fonts"
/usr/bin/python3 "$root/tools/font.py" browser "$stage/fonts/game.ttf"
/usr/bin/python3 "$root/tools/font.py" latin-browser "$stage/fonts/latin.ttf"
# Vorbis at quality 0 instead of sox's 3: the game's synthesised clips sound the same on a phone
# at two thirds of the size.
while IFS= read -r -d '' clip; do
  sox -R "$clip" -C 0 "$clip.new.ogg" && mv "$clip.new.ogg" "$clip"  # -R: the same file each time
done < <(find "$stage/assets" -name '*.ogg' -print0)
/usr/bin/python3 "$web/svgmin.py" "$stage/assets/pictures"
# The scenes and scripts without their indentation: half the bytes for the game to parse as it
# starts on a slow phone. A file that would not come back the same (not JSON, or a key twice) is
# left as it is.
/usr/bin/python3 - "$stage/assets" <<'JSON'
import json, pathlib, sys
def pairs(p):
    if len({k for k, _ in p}) != len(p): raise ValueError("a key twice")
    return dict(p)
for f in sorted(pathlib.Path(sys.argv[1]).rglob("*.json")):
    try:
        data = json.loads(f.read_text(encoding="utf-8"), object_pairs_hook=pairs)
    except ValueError:
        continue
    f.write_text(json.dumps(data, ensure_ascii=False, separators=(",", ":")), encoding="utf-8")
JSON
# The files the menu's first screen reads come first: the menu's and the reader's overlay's scene
# data, the shared texts, the font, and the pictures and sounds those two scenes name (with the
# menu's own folders). The rest, every other scene, arrives while the game starts; the page holds
# the taps until it is in, and a start in another scene waits for it.
first=()
while IFS= read -r file; do first+=(--first "/assets/$file"); done < <(
  /usr/bin/python3 -c 'import json, sys
def walk(o):
    if isinstance(o, dict):
        for part, key in (("picture", "asset"), ("sound", "clip")):
            p = o.get(part)
            if isinstance(p, dict) and isinstance(p.get(key), str): print(p[key])
        for v in o.values(): walk(v)
    elif isinstance(o, list):
        for v in o: walk(v)
for f in sys.argv[1:]: walk(json.load(open(f)))' "$root/assets/scenes/Start.json" \
    "$root/assets/scenes/Reader.json" | sort -u)
# What only some players need comes only when they do: the voice's readings (读给我听 turned on),
# the English scenes' lines and the Latin font (English chosen); the game asks for this third
# package then.
rm -rf "$stage/later"
mkdir -p "$stage/later/speech" "$stage/later/scripts/en"
mv "$stage/assets/speech/readings.json" "$stage/later/speech/"
find "$stage/assets/scripts/en" -name '*.json' ! -name 'common.json' ! -name 'page.json' \
  -exec mv -t "$stage/later/scripts/en/" {} +
# The Latin font too: a page in another language than Chinese fetches the package as it starts.
mkdir -p "$stage/later-fonts"
mv "$stage/fonts/latin.ttf" "$stage/later-fonts/"
/usr/bin/python3 "$web/pack.py" "$tree/onemore-later.data" /dev/null --first '*' "$stage/later@/assets" \
  "$stage/later-fonts@/fonts"
/usr/bin/python3 "$web/pack.py" "$tree/onemore.data" "$tree/onemore-more.data" "${first[@]}" \
  --first '/fonts/*' --first '/assets/scenes/Start.json' --first '/assets/scenes/Reader.json' \
  --first '/assets/scripts/common.json' --first '/assets/scripts/en/common.json' --first '/assets/layout.json' \
  --first '/assets/pictures/start/*' \
  --first '/assets/pictures/common/*' --first '/assets/sounds/start/*' \
  "$stage/assets@/assets" "$stage/fonts@/fonts"

# Every file the page loads is named by its content, so that a browser may keep it for good and
# never mixes two builds; the page, the service worker and the manifest keep their names.
rm -rf "$out.new"
mkdir -p "$out.new"
named() {  # file extension [prefix]: copies the file in under a name with its hash, prints the name
  local hash prefix=${3:-onemore}
  hash=$(sha256sum "$1" | cut -c1-10)
  cp "$1" "$out.new/$prefix.$hash.$2"
  echo "$prefix.$hash.$2"
}
js=$(named "$tree/onemore.js" js)
wasm=$(named "$tree/onemore.wasm" wasm)
data=$(named "$tree/onemore.data" data)
more=$(named "$tree/onemore-more.data" data)
later=$(named "$tree/onemore-later.data" data)
# The Mandarin voice (tools/web/espeak/), fetched only when 读给我听 is first turned on without a
# system voice; the page's speech.js, which names it, comes with the page.
voice_js=$(named "$voice/voice.js" js voice)
voice_wasm=$(named "$voice/voice.wasm" wasm voice)
voice_data=$(named "$voice/voice.data" data voice)
cp "$web/page/icon.svg" "$web/page/manifest.webmanifest" "$out.new/"
for px in 192 512; do
  rsvg-convert -w $px -h $px "$web/page/icon.svg" -o "$out.new/icon-$px.png"
  rsvg-convert -w $px -h $px "$web/page/icon-maskable.svg" -o "$out.new/icon-maskable-$px.png"
done
printf -v voice_urls '{"js":"%s","wasm":"%s","data":"%s"}' "$voice_js" "$voice_wasm" "$voice_data"
VOICE=$voice_urls /usr/bin/python3 -c '
import os, sys
text = open(sys.argv[1], encoding="utf-8").read().replace("@VOICE@", os.environ["VOICE"])
open(sys.argv[2], "w", encoding="utf-8").write(text)' "$web/page/speech.js" "$tree/speech.js"
minify() {  # file: without its whole-line // comments and indentation
  /usr/bin/python3 -c '
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
text = re.sub(r"<style>.*?</style>", lambda m: re.sub(r"/\*.*?\*/", "", m.group(0), flags=re.S),
              text, flags=re.S)
lines = [l.strip() for l in text.split("\n")]
text = "\n".join(l for l in lines if l and not l.startswith("//")) + "\n"
open(sys.argv[1], "w", encoding="utf-8").write(text)' "$1"
}
minify "$tree/speech.js"
speech=$(named "$tree/speech.js" js speech)
build_id=$(cat "$out.new"/onemore.* "$out.new"/voice.* "$out.new"/speech.* "$web/page/"* | sha256sum | cut -c1-10)
# Compressed once here, harder than a server does on the fly (zopfli writes gzip, about 5 %
# smaller than gzip -9); serve.js sends these, as a web host's static gzip files would be.
pids=()
for f in "$js" "$wasm" "$data" "$more" "$later" "$speech" "$voice_js" "$voice_wasm" "$voice_data"; do
  if [[ -f $out/$f.gz ]]; then
    cp "$out/$f.gz" "$out.new/"  # the same name is the same content: compressed already
  else
    zopfli --i15 "$out.new/$f" &
    pids+=($!)
  fi
done
for p in "${pids[@]+"${pids[@]}"}"; do wait "$p"; done
# And with brotli (FILE.br), a sixth smaller again, which every browser of these years takes:
# what a phone's first visit downloads.
pids=()
for f in "$js" "$wasm" "$data" "$more" "$later" "$speech" "$voice_js" "$voice_wasm" "$voice_data"; do
  if [[ -f $out/$f.br ]]; then
    cp "$out/$f.br" "$out.new/"
  else
    node -e '
const fs = require("fs"), zlib = require("zlib"), raw = fs.readFileSync(process.argv[1]);
const c = zlib.constants;
fs.writeFileSync(process.argv[1] + ".br", zlib.brotliCompressSync(raw, {params: {
  [c.BROTLI_PARAM_QUALITY]: 11, [c.BROTLI_PARAM_LGWIN]: 24, [c.BROTLI_PARAM_SIZE_HINT]: raw.length}}));
' "$out.new/$f" &
    pids+=($!)
  fi
done
for p in "${pids[@]+"${pids[@]}"}"; do wait "$p"; done
size() { stat -c %s "$1"; }
gz() { stat -c %s "$1.gz"; }
br() { stat -c %s "$1.br"; }
entry() { printf '"%s":{"url":"%s","raw":%d,"gz":%d,"br":%d}' "$1" "$2" "$(size "$out.new/$2")" "$(gz "$out.new/$2")" "$(br "$out.new/$2")"; }
files="{$(entry js "$js"),$(entry wasm "$wasm"),$(entry data "$data"),$(entry more "$more"),$(entry later "$later")}"
# What the service worker keeps for play without a network: the page once (it answers every
# navigation with it), the game and its data. The install icons are kept when asked for.
cached="[\"index.html\",\"$js\",\"$wasm\",\"$data\",\"$more\",\"$speech\",\"manifest.webmanifest\",\"icon.svg\"]"
# The voice's files are kept once the page has asked for them (a player who turned 读给我听 on).
voice_files="[\"$voice_js\",\"$voice_wasm\",\"$voice_data\",\"$later\"]"
# The page's own texts in each language, as the game's scripts have them.
texts=$(/usr/bin/python3 -c '
import json, pathlib, sys
root = pathlib.Path(sys.argv[1]) / "assets" / "scripts"
out = {"zh": json.loads((root / "page.json").read_text(encoding="utf-8"))["texts"]}
for f in sorted(root.glob("*/page.json")):
    out[f.parent.name] = json.loads(f.read_text(encoding="utf-8"))["texts"]
print(json.dumps(out, ensure_ascii=False, separators=(",", ":")))' "$root")
fill() {  # template output
  BUILD=$build_id FILES=$files CACHED=$cached SPEECH=$speech VOICEFILES=$voice_files TEXTS=$texts \
    /usr/bin/python3 -c '
import os, sys
text = open(sys.argv[1], encoding="utf-8").read()
for key in ("BUILD", "FILES", "CACHED", "SPEECH", "VOICEFILES", "TEXTS"):
    text = text.replace("@" + key + "@", os.environ[key])
open(sys.argv[2], "w", encoding="utf-8").write(text)' "$1" "$2"
}
fill "$web/page/index.html" "$out.new/index.html"
# The page is part of the first download: sent without its comments and indentation (whole-line
# // comments in its script, /* */ in its style), a quarter smaller compressed.
minify "$out.new/index.html"
fill "$web/page/sw.js" "$out.new/sw.js"
rm -rf "$out"
mv "$out.new" "$out"
echo "web: built $out ($build_id) in $(($(date +%s) - started)) s"
