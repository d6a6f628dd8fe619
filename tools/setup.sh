#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the game needs to build, test and play.
# Usage: tools/setup.sh [--test]   (--test adds what the test suite needs)
#        tools/setup.sh --android  (only what ./apk needs beside the browser build's own)
set -euo pipefail

# shellcheck source=tools/apt-install.sh
source "$(dirname "$0")/apt-install.sh"
# The Android app (./apk): Debian's aapt, framework resources, smali, zipalign and apksigner, and
# keytool for the signing key.
android=(aapt android-framework-res libsmali-java zipalign apksigner openjdk-17-jre-headless)
if [[ "${1:-}" == "--android" ]]; then
  apt_install "android setup" "${android[@]}"
  exit 0
fi

packages=(cmake ninja-build g++ pkg-config libsqlite3-dev nlohmann-json3-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libvorbis-dev fonts-wqy-microhei fonts-open-sans
  libespeak-ng-dev espeak-ng-data)
if [[ "${1:-}" == "--test" ]]; then
  # libx11-dev, libxdamage-dev and libxtst-dev: the benchmark's watcher (bench/xwatch.c).
  packages+=(googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool sox clang libclang-rt-14-dev
    libx11-dev libxdamage-dev libxtst-dev
    clang-format shellcheck python3 flake8 python3-flake8-builtins eslint)
  "$(dirname "$0")/web/setup.sh" --test  # the browser build and its test
  # The APK's checks are skipped where Debian's Android tools cannot be had.
  apt_install "android setup" "${android[@]}" ||
    echo "setup: the Android tools could not be installed; ./test skips the APK checks" >&2
fi

apt_install "setup" "${packages[@]}"
