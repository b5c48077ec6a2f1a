#!/usr/bin/env bash
# Rewrites the expected files of every scenario from a build's vek-sandbox,
# after an intended change of the transcript. Review the diff before committing.
#   tests/scenarios/regenerate.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: regenerate.sh BUILD_DIR}" && pwd)
sandbox=$build/bin/vek-sandbox
cd "$(dirname "$0")"
run() { env -u PSD_NO_RESERVE_CACHE -u NO_COLOR "$sandbox" --color=never "$@"; }
run >default.out
for script in *.vek; do
  name=${script%.vek}
  if [[ $name == bad-* ]]; then
    run "$script" 2>"$name.err" >/dev/null && echo "warning: $script ran" || true
  else
    run "$script" >"$name.out"
  fi
done
echo "regenerated $(ls *.vek | wc -l) scenarios and default.out; review: git diff tests/scenarios"
