#!/usr/bin/env bash
# Builds the browser's Mandarin voice from Debian's espeak-ng source package, once: a worker
# (voice.js, espeak-ng compiled with emscripten, and voice.wasm) and voice.data, the files the
# voice cmn-latn-pinyin reads (the phoneme data and the cmn dictionary; the dictionary without the
# extended list of characters, which pinyin never looks up). The data is compiled by the same
# source built for this machine.
# Prints the folder with the three files on standard output; everything else goes to standard
# error. Kept in build/web-voice/ (KEY: emcc's version and this folder's files).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
cache=$root/build/web-voice

say() { echo "web voice: $*" >&2; }

key=$( (emcc --version | head -1; cat "$here"/build.sh "$here"/voice.c "$here"/worker.js) | sha256sum |
  cut -c1-12)
out=$cache/voice-$key
if [[ -f $out/.complete ]]; then
  echo "$out"
  exit 0
fi
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [[ -f $out/.complete ]]; then
  echo "$out"
  exit 0
fi
started=$(date +%s)
say "building espeak-ng's Mandarin voice into $out (once)"

work=$cache/work-$key
rm -rf "$work" "$out"
mkdir -p "$work" "$out"
# shellcheck source=tools/apt-install.sh
source "$root/tools/apt-install.sh"
apt_source "$work" espeak-ng
dsc=$(find "$work" -maxdepth 1 -name 'espeak-ng_*.dsc' | head -1)
[[ -n $dsc ]] || {
  say "apt-get source espeak-ng gave no .dsc in $work"
  exit 1
}
dpkg-source -x "$dsc" "$work/src" >&2
src=$work/src

# What configure would find here, for both compilers; no audio output, no async API, no MBROLA,
# no Klatt (cmn-latn-pinyin speaks with the default voice's formants).
cat >"$work/config.h" <<'CONF'
#define PACKAGE_VERSION "1.51"
#define PATH_ESPEAK_DATA "/usr/share/espeak-ng-data"
#define HAVE_MKSTEMP 1
CONF
lib=()
for f in case categories ctype proplist scripts tostring; do lib+=("$src/src/ucd-tools/src/$f.c"); done
for f in compiledata compiledict compilembrola dictionary encoding error espeak_api ieee80 \
  intonation mnemonics numbers readclause phoneme phonemelist setlengths soundicon spect speech \
  ssml synthdata synthesize synth_mbrola translate tr_languages voices wavegen; do
  lib+=("$src/src/libespeak-ng/$f.c")
done
flags=(-I"$work" -I"$src/src/include" -I"$src/src/ucd-tools/src/include"
  -I"$src/src/libespeak-ng" -DLIBESPEAK_NG_EXPORT -w)

# --- the data, compiled by espeak-ng itself built for this machine
cc -O1 "${flags[@]}" "${lib[@]}" "$src/src/espeak-ng.c" -lm -o "$work/espeak-ng"
(
  cd "$src"
  ESPEAK_DATA_PATH=$src "$work/espeak-ng" --compile-intonations
  ESPEAK_DATA_PATH=$src "$work/espeak-ng" --compile-phonemes
  cd dictsource
  rm -f cmn_listx
  ESPEAK_DATA_PATH=$src "$work/espeak-ng" --compile=cmn
) >"$work/data.log" 2>&1 || {
  say "compiling the data failed; the end of $work/data.log:"
  tail -20 "$work/data.log" >&2
  exit 1
}
# One file: for each of the voice's files its path under espeak-ng-data, a NUL, its length (4
# bytes, little-endian) and its bytes.
/usr/bin/python3 - "$src/espeak-ng-data" "$out/voice.data" <<'PACK'
import pathlib, struct, sys
data = pathlib.Path(sys.argv[1])
names = ["phontab", "phonindex", "phondata", "intonations", "cmn_dict", "lang/sit/cmn-Latn-pinyin"]
with open(sys.argv[2], "wb") as out:
    for name in names:
        body = (data / name).read_bytes()
        out.write(name.encode() + b"\0" + struct.pack("<I", len(body)) + body)
PACK

# --- the voice for the browser: a worker that loads voice.data and synthesises on request
export EM_FROZEN_CACHE=1
NODE_PATH=$(dirname "$(dpkg -L node-acorn | grep -m1 '/acorn$')")
export NODE_PATH
objs=()
for f in "${lib[@]}"; do
  o=$work/obj/$(basename "$f" .c).o
  mkdir -p "$work/obj"
  emcc -Oz "${flags[@]}" -c "$f" -o "$o" &
  objs+=("$o")
done
wait
emcc -Oz -Wall -Wextra -Werror -I"$src/src/include" -c "$here/voice.c" -o "$work/obj/voice.o"
emcc -Oz "${objs[@]}" "$work/obj/voice.o" -o "$out/voice.js" \
  -sENVIRONMENT=worker -sMODULARIZE=1 -sEXPORT_NAME=makeVoice -sALLOW_MEMORY_GROWTH=1 \
  -sFILESYSTEM=1 -sEXIT_RUNTIME=0 \
  -sEXPORTED_FUNCTIONS=_voice_open,_voice_say,_voice_samples,_malloc,_free \
  -sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,lengthBytesUTF8 -sMINIFY_HTML=0 \
  --extern-post-js "$here/worker.js"
rm -rf "$work"
touch "$out/.complete"
find "$cache" -mindepth 1 -maxdepth 1 -name 'voice-*' ! -path "$out" -exec rm -rf {} +  # older builds
say "voice ready in $(($(date +%s) - started)) s"
echo "$out"
