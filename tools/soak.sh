#!/usr/bin/env bash
# A long random-play soak: tools/soak.sh [seeds] [minutes-per-seed] [first-seed]
# Builds the release preset and runs the random player for many seeds of long play.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target onemore_tests
ONEMORE_SOAK_SEEDS="${1:-200}" ONEMORE_SOAK_MINUTES="${2:-120}" ONEMORE_SOAK_FIRST_SEED="${3:-1000}" \
  build/release/onemore_tests --gtest_filter='*RandomPlay.NothingFailsAndNothingGetsStuck*'
