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
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache TMPDIR=$work
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
node tools/web/serve.js build/web 0 >"$work/server.out" 2>&1 &
server=$!
url=""
for _ in $(seq 100); do
  url=$(sed -n 's/^serving //p' "$work/server.out")
  [[ -n "$url" ]] && break
  sleep 0.05
done
[[ -n "$url" ]] || { echo "browser bench: the server did not start" >&2; exit 1; }
timeout 300 node bench/browser_bench.js "${url}index.html"
