#!/usr/bin/env bash
# Installs, with apt-get, what the browser build needs: Debian's emscripten, its acorn module, and
# fonttools to cut the font down to the game's characters.
# Usage: tools/web/setup.sh [--test]   (--test adds chromium for the browser test)
set -euo pipefail

packages=(emscripten node-acorn binaryen cmake ninja-build dpkg-dev g++ make python3 python3-fonttools
  fonts-wqy-microhei nlohmann-json3-dev librsvg2-bin)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(chromium)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "web setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "web setup: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
  --no-install-recommends "${missing[@]}"
