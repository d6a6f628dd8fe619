#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the game needs to build, test and play.
# Usage: tools/setup.sh [--test]   (--test adds what the test suite needs)
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libsqlite3-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libvorbis-dev fonts-wqy-microhei)
if [[ "${1:-}" == "--test" ]]; then
  # libx11-dev, libxdamage-dev and libxtst-dev: the benchmark's watcher (bench/xwatch.c).
  packages+=(googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool sox clang libclang-rt-14-dev
    libx11-dev libxdamage-dev libxtst-dev
    clang-format shellcheck python3 flake8 python3-flake8-builtins eslint)
  "$(dirname "$0")/web/setup.sh" --test  # the browser build and its test
fi

# shellcheck source=tools/apt-install.sh
source "$(dirname "$0")/apt-install.sh"
apt_install "setup" "${packages[@]}"
