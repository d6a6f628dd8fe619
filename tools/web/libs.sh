#!/usr/bin/env bash
# Builds the C libraries the browser build links (SDL2, FreeType, SDL2_ttf, SDL2_image,
# SDL2_mixer) from Debian's source packages with emscripten, static, once. Emscripten's own ports
# would download their sources; Debian's sources come through apt like everything else. (The
# browser keeps its progress in the store's key-value file: no SQLite.)
# Prints the install prefix on standard output; everything else goes to standard error.
# The result is cached under ${ONEMORE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/onemore-web}.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${ONEMORE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/onemore-web}
jobs=$(nproc)

say() { echo "web libs: $*" >&2; }

# A new compiler or a change to this script means a new set of libraries.
key=$( (emcc --version | head -1; cat "$here/libs.sh" "$here/checks/sdl2.cmake") | sha256sum | cut -c1-12)
prefix=$cache/libs-$key
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9  # two builds at once would share the source and build folders
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi
started=$(date +%s)
say "building the libraries into $prefix (once; a few minutes)"

# --- sources, through a private apt setup so that the system's stays as it is
apt_dir=$cache/apt
src=$cache/src-$key
mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,sources.list.d}
: >"$apt_dir/sources.list"
{
  # The machine's own Debian archive entries, as source entries.
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -e $f ]] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done
} >"$apt_dir/sources.list.d/debian-src.sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -e $f ]] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]\(.*debian.*\)/deb-src \1/p' "$f"
done >>"$apt_dir/sources.list"
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
APT::Sandbox::User "root";
EOF
export APT_CONFIG=$apt_dir/apt.conf
apt-get update -qq >&2
rm -rf "$src"
mkdir -p "$src"
(cd "$src" && apt-get source -qq libsdl2 freetype libsdl2-ttf libsdl2-image libsdl2-mixer >&2)
unset APT_CONFIG
dir() { find "$src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }

# FreeType with what a TrueType font without hints needs: the TrueType driver, the SFNT tables
# and the anti-aliasing rasteriser. The auto-hinter goes (23 KB of the download; at the sizes the
# game draws text, 36 px and up on a phone's screen, its glyphs look the same), as do the other
# font formats, the bytecode interpreter, compressed and variable fonts, the PostScript glyph
# names (a 56 KB table) and the character maps other than format 4 (font.py makes sure the cut
# font has no other).
freetype_trim() {
  local ft
  ft=$(dir freetype)/include/freetype/config
  cat >"$ft/ftmodule.h" <<'EOF2'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
EOF2
  local opt
  for opt in FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_POSTSCRIPT_NAMES \
    FT_CONFIG_OPTION_ADOBE_GLYPH_LIST FT_CONFIG_OPTION_MAC_FONTS \
    FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK FT_CONFIG_OPTION_INCREMENTAL FT_CONFIG_OPTION_SVG \
    TT_CONFIG_OPTION_EMBEDDED_BITMAPS TT_CONFIG_OPTION_COLOR_LAYERS \
    TT_CONFIG_OPTION_POSTSCRIPT_NAMES TT_CONFIG_OPTION_SFNT_NAMES \
    TT_CONFIG_OPTION_BYTECODE_INTERPRETER TT_CONFIG_OPTION_SUBPIXEL_HINTING \
    TT_CONFIG_OPTION_GX_VAR_SUPPORT TT_CONFIG_OPTION_BDF AF_CONFIG_OPTION_INDIC \
    TT_CONFIG_CMAP_FORMAT_0 TT_CONFIG_CMAP_FORMAT_2 TT_CONFIG_CMAP_FORMAT_6 \
    TT_CONFIG_CMAP_FORMAT_8 TT_CONFIG_CMAP_FORMAT_10 TT_CONFIG_CMAP_FORMAT_12 \
    TT_CONFIG_CMAP_FORMAT_13 TT_CONFIG_CMAP_FORMAT_14; do
    grep -q "^#define $opt\b" "$ft/ftoption.h" || {
      say "freetype: no option $opt to turn off"
      return 1
    }
    sed -i "s|^#define $opt\b.*|/* & */|" "$ft/ftoption.h"
  done
}
freetype_trim

# --- builds
build=$cache/build-$key
rm -rf "$build" "$prefix"
mkdir -p "$build" "$prefix"
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -Wno-dev)

cmake_lib() {  # name source-dir options...
  local name=$1 from=$2
  shift 2
  local log=$build/$name.log
  if ! { cmake -S "$from" -B "$build/$name" "${common[@]}" "$@" &&
    cmake --build "$build/$name" -j "$jobs" && cmake --install "$build/$name"; } >"$log" 2>&1; then
    say "$name failed; the end of $log:"
    tail -30 "$log" >&2
    return 1
  fi
  say "$name done"
}

# SDL2's configure checks take most of the time; the ones recorded for this compiler and this
# SDL2 are taken as they are, and any other configure records its own for next time.
sdl2_src=$(dir libsdl2)
checks=$here/checks/sdl2.cmake
seeded=()
if grep -qxF "# emcc: $(emcc --version | head -1)" "$checks" &&
  grep -qxF "# sdl2: $(basename "$sdl2_src")" "$checks"; then
  seeded=(-C "$checks")
fi
sdl2() {
  # Only what the game uses: video, rendering, events, timers, audio. SDL's own iconv keeps
  # libc's (120 KB of Asian code pages, pulled in by SDL_mixer's tag reader) out. No YUV
  # textures, no run-length-encoded colour keys and no RGB565 blitters: the game's surfaces and
  # textures are all 32-bit RGBA.
  cmake_lib sdl2 "$sdl2_src" "${seeded[@]}" \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG -DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0 -DSDL_HAVE_BLIT_N_RGB565=0" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_FILESYSTEM=OFF \
    -DSDL_SYSTEM_ICONV=OFF -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF -DSDL_DUMMYVIDEO=OFF \
    -DSDL_OFFSCREEN=OFF -DSDL_OPENGL=OFF || return 1
  [[ ${#seeded[@]} -eq 0 ]] || return 0
  local out=$cache/sdl2-checks.cmake
  {
    sed -n '1,4p' "$checks"
    echo "# emcc: $(emcc --version | head -1)"
    echo "# sdl2: $(basename "$sdl2_src")"
    grep -E '^(HAVE_[A-Z0-9_]*|STDC_HEADERS|LIBC_IS_GLIBC):INTERNAL=' "$build/sdl2/CMakeCache.txt" |
      sort | sed -E 's/^([A-Z0-9_]+):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
  } >"$out"
  say "SDL2 was checked in full; its checks are in $out: put it in tools/web/checks/sdl2.cmake"
}

mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
pids=()
sdl2 &
pids+=($!)
cmake_lib freetype "$(dir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON &
pids+=($!)
ok=1
for p in "${pids[@]}"; do wait "$p" || ok=0; done
[[ $ok == 1 ]] || exit 1

pids=()
cmake_lib sdl2_ttf "$(dir libsdl2-ttf)" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_HARFBUZZ=OFF &
pids+=($!)
# Pictures are SVG only, which the game reads with nanosvg (below); sounds are Ogg Vorbis only
# (build.sh refuses anything else).
cmake_lib sdl2_image "$(dir libsdl2-image)" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=OFF -DSDL2IMAGE_SVG=OFF \
  -DSDL2IMAGE_PNG_SAVE=OFF \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF &
pids+=($!)
cmake_lib sdl2_mixer "$(dir libsdl2-mixer)" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=OFF -DSDL2MIXER_FLAC=OFF \
  -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_CMD=OFF &
pids+=($!)
for p in "${pids[@]}"; do wait "$p" || ok=0; done
[[ $ok == 1 ]] || exit 1

# nanosvg, the SVG parser and rasteriser SDL_image carries in its source: the game keeps a
# picture's parse and rasterises it a band at a time (src/platform/sdl/svg.cpp), so SDL_image
# itself reads no SVG here.
mkdir -p "$prefix/include/nanosvg"
cp "$(dir libsdl2-image)"/{nanosvg.h,nanosvgrast.h} "$prefix/include/nanosvg/"
cp "$(dir libsdl2-image)/debian/copyright" "$prefix/include/nanosvg/copyright"

# What the game's CMake looks for: nlohmann-json as a header-only package (Debian's own config
# would put /usr/include, with the host's C headers, on the path).
mkdir -p "$prefix/include/json" "$prefix/lib/cmake/nlohmann_json"
ln -sfn /usr/include/nlohmann "$prefix/include/json/nlohmann"
cat >"$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<EOF
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "$prefix/include/json")
endif()
EOF
cat >"$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION 3)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
EOF

rm -rf "$build" "$src"
touch "$prefix/.complete"
say "libraries ready in $(($(date +%s) - started)) s"
echo "$prefix"
