#!/usr/bin/env bash
# Builds the game for the browser into build/web/: index.html, onemore.js and onemore.wasm, the
# data package (assets and a font cut down to the game's characters) and the icons.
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
mkdir -p "$stage/fonts"
/usr/bin/python3 "$web/font.py" "$root" "$stage/fonts/game.ttf"
# The page asks for each file with the build's hash, so a browser never mixes two builds.
/usr/bin/python3 /usr/share/emscripten/tools/file_packager.py "$tree/onemore.data" \
  --preload "$stage/assets@/assets" "$stage/fonts@/fonts" \
  --js-output="$tree/onemore-data.js" >"$tree/packager.log" 2>&1 || {
  cat "$tree/packager.log" >&2
  exit 1
}
rm -rf "$out.new"
mkdir -p "$out.new"
cp "$tree/onemore.js" "$tree/onemore.wasm" "$tree/onemore.data" "$tree/onemore-data.js" \
  "$web/page/icon.svg" "$web/page/manifest.webmanifest" "$out.new/"
for px in 192 512; do rsvg-convert -w $px -h $px "$web/page/icon.svg" -o "$out.new/icon-$px.png"; done
build_id=$(cat "$out.new"/onemore.{js,wasm,data} | sha256sum | cut -c1-10)
sed "s/@BUILD@/$build_id/g" "$web/page/index.html" >"$out.new/index.html"
rm -rf "$out"
mv "$out.new" "$out"
echo "web: built $out in $(($(date +%s) - started)) s"
