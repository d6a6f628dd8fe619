#!/usr/bin/env bash
# The checks that need no build: C++ formatted with the repo's .clang-format, shell scripts clean
# under shellcheck, Python under flake8 (.flake8) and JavaScript under eslint (.eslintrc.json).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
if ! git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror; then
  echo "lint: run clang-format -i on the files above" >&2
  status=1
fi
mapfile -t scripts < <(git ls-files '*.sh'; echo test; echo play; echo web; echo apk; echo benchmark; echo .ci/run)
if ! shellcheck -x "${scripts[@]}"; then
  status=1
fi
# Debian's flake8, with its own python3 and plugins.
if ! git ls-files -z '*.py' | xargs -0 /usr/bin/flake8; then
  status=1
fi
# Debian's eslint finds its modules there (a Node.js of another origin does not look), and its
# default report needs a module Debian leaves out.
eslint() { NODE_PATH=/usr/share/nodejs /usr/bin/eslint --format unix "$@"; }
mapfile -t js < <(git ls-files '*.js' ':!tools/web/page/sw.js' ':!tools/web/page/speech.js' ':!**/node_modules/**')
eslint "${js[@]}" || status=1
# The service worker and the page's script are templates that build.sh fills in: linted with
# stand-ins for the blanks, the page's lines outside its script emptied so that lines keep
# their numbers.
blanks=(-e 's/@BUILD@/build/g' -e 's/@FILES@/{}/g' -e 's/@CACHED@/[]/g' -e 's/@VOICEFILES@/[]/g'
  -e 's/@VOICE@/{}/g' -e 's/@TEXTS@/{}/g')
sed "${blanks[@]}" tools/web/page/sw.js | eslint --stdin --stdin-filename tools/web/page/sw.js || status=1
sed "${blanks[@]}" tools/web/page/speech.js |
  eslint --stdin --stdin-filename tools/web/page/speech.js || status=1
sed -e '1,/^<script>$/s/.*//' -e '/^<\/script>$/,$s/.*//' "${blanks[@]}" tools/web/page/index.html |
  eslint --stdin --stdin-filename tools/web/page/index.html || status=1
exit $status
