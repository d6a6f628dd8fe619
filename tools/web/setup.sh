#!/usr/bin/env bash
# Installs, with apt-get, what the browser build needs: Debian's emscripten, its acorn module,
# fonttools to cut the font down to the game's characters, sox for the sounds, scour for the
# pictures, zopfli, and gcc for the Mandarin voice's data (tools/web/espeak/build.sh).
# Usage: tools/web/setup.sh [--test]   (--test adds chromium for the browser test)
set -euo pipefail

packages=(emscripten node-acorn binaryen cmake ninja-build dpkg-dev gcc g++ make python3 python3-fonttools
  fonts-wqy-microhei fonts-open-sans nlohmann-json3-dev librsvg2-bin sox libsox-fmt-base
  zopfli scour)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(chromium)
fi

# shellcheck source=tools/apt-install.sh
source "$(dirname "$0")/../apt-install.sh"
apt_install "web setup" "${packages[@]}"
