#!/usr/bin/env bash
# The APK's checks: ./apk builds it (signed with a release key from the environment, then twice
# with this machine's own key, both made in a temporary folder), and what a phone reads of the
# APK is checked: its signatures and alignment, what Android shows of it, the browser build
# inside it byte for byte, its size, its classes and the page's bridges, its code against
# Android's API (api_check.py), and the game played in headless Chromium as the app serves it
# (app_path.js). The log and screenshots go to build/apk-test/. Skipped where Debian's Android
# tools are not installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

for tool in aapt zipalign apksigner smali baksmali keytool rsvg-convert chromium emcc node python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "APK checks skipped: $tool is not installed (tools/setup.sh --test installs it)"
    exit 0
  fi
done
if [[ ! -f /usr/share/android-framework-res/framework-res.apk ]]; then
  echo "APK checks skipped: android-framework-res is not installed (tools/setup.sh --test installs it)"
  exit 0
fi

out=$root/build/apk-test
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
apk=build/apk/onemore.apk
passed=0
failed=0
check() {  # check WHAT COMMAND...: a pass when COMMAND succeeds
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "  ok    $what"
  else
    failed=$((failed + 1))
    echo "  FAIL  $what"
  fi
}
build() {  # build LOG: ./apk, its output in LOG; the last lines shown if it fails
  if ! ./apk >"$1" 2>&1; then
    tail -20 "$1" >&2
    echo "apk checks FAILED: ./apk did not build (log: $1)" >&2
    exit 1
  fi
}
certificate() { apksigner verify --print-certs "$apk" | sed -n 's/^Signer #1 certificate SHA-256 digest: //p'; }

echo "apk: building build/apk/onemore.apk"
# A release key from the environment: the APK carries its certificate, no key of the machine's
# is made, and the password shows nowhere in the build's output.
release_pass=$(head -c 18 /dev/urandom | base64)
export release_pass
keytool -genkeypair -keystore "$work/release.p12" -storetype PKCS12 -storepass:env release_pass \
  -alias release -keyalg RSA -keysize 2048 -validity 10000 -dname "CN=release" >/dev/null 2>&1
release_cert=$(keytool -exportcert -keystore "$work/release.p12" -storepass:env release_pass \
  -alias release 2>/dev/null | sha256sum | cut -d' ' -f1)
ONEMORE_APK_KEYSTORE=$work/release.p12 ONEMORE_APK_KEYSTORE_PASS=$release_pass \
  ONEMORE_APK_KEY_ALIAS=release XDG_DATA_HOME=$work/data build "$out/build-release.log"
release_signed() {
  [[ $(certificate) == "$release_cert" && ! -e $work/data/onemore-apk ]] &&
    ! grep -qF "$release_pass" "$out/build-release.log"
}
check "a release key from the environment signs the APK, and its password is not in the output" \
  release_signed

# This machine's key: made once outside the repository, readable by this user only, and the
# same for the next build (Android takes an update only with the same signature).
XDG_DATA_HOME=$work/data build "$out/build-1.log"
first=$(certificate)
XDG_DATA_HOME=$work/data build "$out/build-2.log"
modes=$(stat -c '%a' "$work/data/onemore-apk" "$work/data/onemore-apk/"* | sort -u | tr '\n' ' ')
kept_key() { [[ -n $first && $(certificate) == "$first" && $first != "$release_cert" && $modes == "600 700 " ]]; }
check "without one, a key made once for this machine signs every build (modes $modes)" kept_key

# --- what Android reads of it
schemes() {
  local verified
  verified=$(apksigner verify -v "$apk" 2>&1)
  grep -q '^Verified using v2 scheme (APK Signature Scheme v2): true$' <<<"$verified" &&
    grep -q '^Verified using v3 scheme (APK Signature Scheme v3): true$' <<<"$verified"
}
check "apksigner verify: signed with the v2 and v3 schemes" schemes
check "zipalign -c -p 4: aligned" zipalign -c -p 4 "$apk"
aapt dump badging "$apk" >"$out/badging.txt"
badging() {
  local b=$out/badging.txt
  grep -q "^package: name='org.onemore.game' versionCode='[1-9][0-9]*'" "$b" &&
    grep -qx "sdkVersion:'24'" "$b" && grep -qx "targetSdkVersion:'29'" "$b" &&
    grep -qx "application-label:'再来一次'" "$b" &&
    grep -q "^launchable-activity: name='org.onemore.game.Game'" "$b" &&
    ! grep -q '^uses-permission' "$b"
}
check "aapt dump badging: org.onemore.game, SDK 24 to 29, 再来一次, its activity, no permission" badging
size=$(stat -c %s "$apk")
check "the APK is $((size / 1024)) KB (at most 6 MB)" test "$size" -le $((6 * 1024 * 1024))

# Every file of the browser build, byte for byte, and the check page; nothing else.
mkdir -p "$work/apk"
(cd "$work/apk" && python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall()' \
  "$root/$apk")
same=$(python3 - "$work/apk/assets/web" build/web android/check <<'PY'
import filecmp, pathlib, sys
apk, web, page = (pathlib.Path(p) for p in sys.argv[1:])
def files(d):
    return {str(p.relative_to(d)) for p in d.rglob("*") if p.is_file()}
want = {f: web / f for f in files(web) if not f.endswith((".gz", ".br"))}
want.update({f: page / f for f in files(page)})
have = files(apk)
wrong = sorted(f for f in want.keys() & have if not filecmp.cmp(want[f], apk / f, shallow=False))
faults = ([f"missing {f}" for f in sorted(want.keys() - have)] +
          [f"not in the build {f}" for f in sorted(have - want.keys())] +
          [f"different {f}" for f in wrong])
print("; ".join(faults) if faults else f"all {len(want)} files")
PY
)
check "the browser build and the check page in assets/web/: $same" test "${same#all }" != "$same"

# --- the code
baksmali d "$apk" -o "$work/smali"
mine=$(cd android/smali && find . -name '*.smali' | sort)
theirs=$(cd "$work/smali" && find . -name '*.smali' | sort)
names=$(echo "$theirs" | xargs -n1 basename | sed 's/\.smali$//' | tr '\n' ' ')
check "the dex holds every class of android/smali and no other: $names" test "$mine" == "$theirs"
# The page's side of the bridges: the methods it may call carry @JavascriptInterface (without
# it the WebView hides them from the page), and no other method does.
exposed=$(python3 - "$work/smali/org/onemore/game" <<'PY' | sort | tr '\n' ' '
import pathlib, re, sys
method = re.compile(r"^\.method (?:\w+ )*([\w<>]+)\(.*?\n(.*?)^\.end method", re.S | re.M)
bridge = re.compile(r"^\s*\.annotation runtime Landroid/webkit/JavascriptInterface;", re.M)
for f in sorted(pathlib.Path(sys.argv[1]).glob("*.smali")):
    for name, body in method.findall(f.read_text(encoding="utf-8")):
        if bridge.search(body):
            print(f"{f.stem}.{name}")
PY
)
check "the bridges' methods for the page, and only they, carry @JavascriptInterface: $exposed" \
  test "$exposed" == "Shell.quit Speech.speak Speech.speaking Speech.start Speech.state Speech.stop "

# Android's own list of its public API (API 29, as framework-res): from Debian's source of
# framework-res, fetched once into the cache.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/onemore-apk
source=android-platform-frameworks-base
version=$(dpkg-query -W -f='${source:Version}' android-framework-res)
upstream=${version#*:}
upstream=${upstream%-*}
api=$cache/api-$upstream.txt
if [[ ! -s $api ]]; then
  # shellcheck source=tools/apt-install.sh
  source tools/apt-install.sh
  rm -rf "$cache/src"
  mkdir -p "$cache/src"
  if apt_source "$cache/src" "$source=$version" >"$out/apt-source.log" 2>&1; then
    tar -xJOf "$cache/src/${source}_$upstream.orig.tar.xz" api/current.txt >"$api.new" &&
      mv "$api.new" "$api"
  fi
  rm -rf "$cache/src"
fi
if [[ -s $api ]]; then
  api_ok=0
  baksmali d -r ARGS --bootclasspath "" "$apk" -o "$work/typed"
  python3 tests/android/api_check.py "$api" "$work/typed" >"$out/api-check.txt" || api_ok=1
  grep -v '^api check: [0-9]* classes' "$out/api-check.txt" || true
  check "the code against Android's API and the verifier's register kinds: $(tail -1 "$out/api-check.txt" | sed 's/^api check: //')" test $api_ok == 0
else
  echo "  (Debian's $source=$version could not be fetched: the code is not checked against" \
    "Android's API; see $out/apt-source.log)"
fi

# --- the game as the app serves it
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache TMPDIR=$work
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
echo "apk: playing the game as the app serves it, in headless Chromium"
check "the game plays as the app serves it (app_path.js)" \
  timeout 240 node tests/android/app_path.js "$work/apk/assets/web" "$work/smali" "$out"

echo "apk: $passed passed, $failed failed"
[[ $failed == 0 ]]
