#!/usr/bin/env bash
# Builds the libFuzzer targets into build/fuzz and runs each one for a while, all at once.
# Usage: fuzz/run.sh [seconds-per-target] [target ...]
#   (targets: scene script input store keyfile pages; store and keyfile are the progress store on
#   its two backends, pages the reading of a damaged SQLite file page by page)
#   fuzz/run.sh 5      a short run, as ./test does
#   fuzz/run.sh 600    a long run
# The seeds (shipped scene and script files, input scripts, a valid and damaged store files) are
# copied into the corpus on every run. A run of a minute or more works on
# build/fuzz/corpus/<target>, which grows from run to run; a shorter one on
# build/fuzz/corpus/short/<target>, which starts from the seeds alone, so that it stays short.
# Exits non-zero on any finding and prints the reproducer's path.
set -euo pipefail
cd "$(dirname "$0")/.."

secs=${1:-20}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(scene script input store keyfile pages)
[[ "$secs" =~ ^[0-9]+$ ]] || { echo "fuzz: seconds must be a whole number, not \"$secs\"" >&2; exit 2; }

out=build/fuzz
for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "fuzz: $tool is not installed (clang, libclang-rt-14-dev)" >&2; exit 2; }
done
cmake -S fuzz -B "$out" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -- -j "$(nproc)" >"$out/build.log" 2>&1 || { cat "$out/build.log" >&2; exit 2; }

# Seeds.
seeds=$out/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{scene,script,input,store,keyfile,pages} "$out/findings" "$out/logs"
cp assets/scenes/*.json tests/data/scenes/*.json "$seeds/scene/"
# Shipped scenes that start from a saved game (the resume path, with a page near the end).
sed '1s/^{/{"store": {"saving": 1, "image": 32, "text": 5, "Scenes": "Marro2"},/' \
  assets/scenes/Marro2.json >"$seeds/scene/Marro2-resumed.json"
sed '1s/^{/{"store": {"saving": 1, "image": 3, "text": 99, "Scenes": "Marro1"},/' \
  assets/scenes/Marro1.json >"$seeds/scene/Marro1-resumed.json"
cp assets/scripts/*.json "$seeds/script/"
printf 'at 0.9 tap\n+1.2 tap 100 1800\n+3 press shield\nat 40 quit\n' >"$seeds/input/readme"
printf '# save twice\nat 2.5 tap\n+0.9 tap\n+0.5 press savebutton  # the slot\n+0.9 press savebutton\n' \
  >"$seeds/input/save"
printf 'at 0 tap 0 0\nat 0 tap 1079.5 1919.5\n+0 tap\n\n\t+0.016666 press newgame\r\n' >"$seeds/input/edges"
printf 'at 1e3 tap -5 1e4\n+1e-9 quit\n' >"$seeds/input/far"
"$out/store_seeds" "$seeds/store" "$seeds/keyfile" "$seeds/pages"

# The targets' private folders (left behind by a crash) live here, not in /tmp.
export TMPDIR=$PWD/$out/tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
corpus=$out/corpus
if [[ $secs -lt 60 ]]; then
  corpus=$out/corpus/short
  rm -rf "$corpus"
fi
pids=()
for t in "${targets[@]}"; do
  exe=$out/${t}_fuzz
  [[ -x "$exe" ]] || { echo "fuzz: no target \"$t\"" >&2; exit 2; }
  mkdir -p "$corpus/$t"
  cp "$seeds/$t"/* "$corpus/$t/"
  dict=()
  [[ -f fuzz/$t.dict ]] && dict=(-dict="fuzz/$t.dict")
  "$exe" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/findings/$t-" "${dict[@]}" "$corpus/$t" \
    >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  exe=$out/${t}_fuzz
  log=$out/logs/$t.log
  if wait "${pids[$i]}"; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
    printf 'fuzz %-6s %s s, %s executions, %s, corpus %s files\n' "$t" "$secs" "${execs:-?}" \
      "${cov:-cov: ?}" "$(find "$corpus/$t" -type f | wc -l)"
  else
    status=1
    unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)
    echo "fuzz $t: FINDING; reproducer: ${unit:-see $log}" >&2
    echo "  reproduce: $exe ${unit:-}   (log: $log)" >&2
    grep -m 12 -E 'ERROR|SUMMARY|runtime error|broken promise|what\(\)|#[0-9]+ 0x' "$log" | sed 's/^/  /' >&2 || true
  fi
done
exit $status
