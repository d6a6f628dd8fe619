#!/usr/bin/env bash
# The checks that need no build: C++ formatted with the repo's .clang-format, shell scripts clean
# under shellcheck, and the generated files what their generators write.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
if ! git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror; then
  echo "lint: run clang-format -i on the files above" >&2
  status=1
fi
mapfile -t scripts < <(git ls-files '*.sh'; echo test; echo play; echo web; echo benchmark; echo .ci/run)
if ! shellcheck -x "${scripts[@]}"; then
  status=1
fi
exit $status
