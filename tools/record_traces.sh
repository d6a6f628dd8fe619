#!/usr/bin/env bash
# Writes tests/data/trace_hashes.txt anew from the current game: run it when a change of
# behaviour is intended, and commit the record with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
  ONEMORE_RECORD_TRACES="$PWD/tests/data/trace_hashes.txt" \
  build/release/onemore_tests --gtest_filter='*TraceRecord.*' >/dev/null
git --no-pager diff --stat -- tests/data/trace_hashes.txt || true
