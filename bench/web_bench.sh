#!/usr/bin/env bash
# The browser build's figures beside their targets, as rows "| what | figure | target | |": the
# first download gzipped, by part, and the first frame of a first (cold) and a second (warm) visit
# on an emulated phone with the CPU slowed 4x on a fast 4G link (bench/web_bench.js).
# Usage: bench/web_bench.sh [--strict] [RUNS]   (--strict: exit 1 when a figure misses its target)
set -euo pipefail
cd "$(dirname "$0")/.."
strict=0
[[ "${1:-}" == "--strict" ]] && strict=1 && shift
runs=${1:-3}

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


def gz(pattern):
    return sum(os.path.getsize(f + ".gz") for f in glob.glob(os.path.join("build/web", pattern)))


parts = {"wasm": gz("onemore.*.wasm"), "js": gz("onemore.*.js"), "data": gz("onemore.*.data"),
         "page": len(gzip.compress(open("build/web/index.html", "rb").read(), 9))}
total = sum(parts.values())
row("browser: first download, gzipped", f"{total / 1024:.0f} KB (" +
    ", ".join(f"{k} {v / 1024:.0f} KB" for k, v in parts.items()) + ")",
    "≤ 1000 KB", total <= 1000 * 1024)
row("  browser: bytes over the link at the first visit",
    f"{statistics.median(b['bytes']) / 1024:.0f} KB in {b['requests'][0]} requests")
n = len(b["cold"])
cold, warm = statistics.median(b["cold"]) / 1000, statistics.median(b["warm"]) / 1000
row("browser: first frame, first visit (slowed phone, fast 4G)",
    f"{cold:.2f} s (median of {n}: " + ", ".join(f"{x / 1000:.2f}" for x in b["cold"]) + ")",
    "≤ 2.0 s", cold <= 2.0)
row("browser: first frame, second visit (service worker, caches)",
    f"{warm:.2f} s (median of {n}: " + ", ".join(f"{x / 1000:.2f}" for x in b["warm"]) + ")",
    "≤ 0.6 s", warm <= 0.6)
# Where the time went: each mark's median, in the order they came.
for visit in ("cold", "warm"):
    runs = b.get(visit + "Phases") or []
    names = sorted({k for r in runs for k in r},
                   key=lambda k: statistics.median(r[k] for r in runs if k in r))
    row(f"  browser: {visit} start, ms from the navigation",
        ", ".join(f"{k} {statistics.median(r[k] for r in runs if k in r):.0f}" for k in names))
sys.exit(1 if missed and os.environ["STRICT"] == "1" else 0)
EOF
