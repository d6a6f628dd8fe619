#!/usr/bin/env bash
# Builds the browser game (tools/web/build.sh; the libraries come from the cache), serves it on
# 127.0.0.1 and runs bench/browser_bench.js in headless Chromium with the CPU slowed four times.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in chromium emcc node; do
  command -v "$tool" >/dev/null || { echo "browser bench: $tool is not installed" >&2; exit 1; }
done
tools/web/build.sh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache TMPDIR=$work
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
node tools/web/serve.js build/web -- timeout 300 node bench/browser_bench.js @URL@index.html
