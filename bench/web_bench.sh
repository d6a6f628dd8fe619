#!/usr/bin/env bash
# The browser build's figures beside their targets, as rows "| what | figure | target | |", by the
# browser's own trace and screen on an emulated phone with the CPU slowed 4x on a fast 4G link
# (bench/web_bench.js): bytes over the link at a first visit, when the menu is readable at a first
# and a second visit, the longest task before it settles, and in play.
# Usage: bench/web_bench.sh [--strict] [RUNS]   (--strict: exit 1 when a figure misses its target)
set -euo pipefail
cd "$(dirname "$0")/.."
strict=0
[[ "${1:-}" == "--strict" ]] && strict=1 && shift
runs=${1:-5}

# The libraries are built once, into the user's own cache even when the caller (./benchmark)
# has pointed HOME at a temporary folder; Chromium gets a home of its own below.
export ONEMORE_WEB_CACHE=${ONEMORE_WEB_CACHE:-$(getent passwd "$(id -u)" | cut -d: -f6)/.cache/onemore-web}
row() { printf '| %s | %s | %s | %s |\n' "$@"; }
for tool in emcc chromium node; do
  if ! command -v "$tool" >/dev/null; then
    row "browser figures" "skipped: $tool is not installed (tools/web/setup.sh --test)" "" ""
    exit 0
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache TMPDIR=$work
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
if ! tools/web/build.sh >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
if ! node tools/web/serve.js build/web -- node bench/web_bench.js @URL@index.html "$runs" \
  >"$work/bench.json" 2>"$work/bench.log"; then
  cat "$work/bench.log" >&2
  exit 1
fi

WORK=$work STRICT=$strict python3 - "$work/bench.json" <<'EOF'
import glob, gzip, json, os, statistics, sys

b = json.load(open(sys.argv[1]))
missed = []


def row(what, figure, target="", ok=None):
    if ok is False:
        missed.append(what)
    print(f"| {what} | {figure} | {target} | {'' if ok is None else ('ok' if ok else 'MISSED')} |")


def size(pattern, ext):
    return sum(os.path.getsize(f + ext) for f in glob.glob(os.path.join("build/web", pattern)))


def spread(xs, unit="s", scale=1000, digits=2):
    xs = [x for x in xs if x is not None]
    if not xs:
        return None, "never"
    m = statistics.median(xs) / scale
    return m, (f"{m:.{digits}f} {unit} (median of {len(xs)}: " +
               ", ".join(f"{x / scale:.{digits}f}" for x in xs) + ")")


parts = {"wasm": size("onemore.*.wasm", ".br"), "js": size("onemore.*.js", ".br"),
         "data": size("onemore.*.data", ".br"),
         "page": len(gzip.compress(open("build/web/index.html", "rb").read(), 9))}
row("browser: the game's files, brotli", f"{sum(parts.values()) / 1024:.0f} KB (" +
    ", ".join(f"{k} {v / 1024:.0f} KB" for k, v in parts.items()) + ")")
kb, text = spread(b["bytes"], "KB", 1024, 0)
row("browser: first visit on the wire, every request (the service worker's too)", text,
    "≤ 900 KB", kb <= 900)
cold, warm = b["cold"], b["warm"]
m, text = spread([c["readable"] for c in cold])
row("browser: menu readable, first visit (4x slowed phone, fast 4G)", text, "≤ 1.6 s",
    m is not None and m <= 1.6 and all(c["readable"] is not None for c in cold))
m, text = spread([c["longest"]["ms"] for c in cold], "ms", 1, 0)
row("browser: longest task to the settled menu, first visit", text, "≤ 100 ms", m <= 100)
_, text = spread([c["first"] for c in cold])
row("  browser: first frame, first visit", text + ", brightness " +
    ", ".join(f"{c['firstBrightness']:.2f}" for c in cold) + " of the settled menu's")
m, text = spread([c["readable"] for c in warm])
row("browser: menu readable, second visit (service worker)", text, "≤ 0.6 s",
    m is not None and m <= 0.6)
_, text = spread([c["longest"]["ms"] for c in warm], "ms", 1, 0)
row("  browser: longest task to the settled menu, second visit", text)
m, text = spread(b["turns"], "ms", 1, 0)
row("browser: longest task in the second after a tap in play",
    f"{max(b['turns']):.0f} ms (of {len(b['turns'])} taps; median {m:.0f} ms)", "≤ 50 ms",
    max(b["turns"]) <= 50)
row("browser: longest task at a scene change (new game, a chapter)",
    f"{max(b['scenes']):.0f} ms (" + ", ".join(f"{x:.0f}" for x in b["scenes"]) + ")",
    "≤ 50 ms", max(b["scenes"]) <= 50)
for c in cold:
    row("  browser: tasks over 50 ms, first visit (ms from the navigation: ms)",
        " ".join(f"{t}:{ms}" for t, ms in c["longTasks"]) or "none")
sys.exit(1 if missed and os.environ["STRICT"] == "1" else 0)
EOF
