#!/usr/bin/env bash
# Builds vek-sandbox (and the module it loads) if needed, then runs it; with
# no arguments it plays the default session.
#   sandbox/run-sandbox.sh [VEK-SANDBOX ARGUMENTS]...
# The build goes to build/sandbox (Release, without the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/sandbox
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "run-sandbox: building vek-sandbox into $build (first run only)..." >&2
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVEK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target vek-sandbox >/dev/null
exec "$build/bin/vek-sandbox" "$@"
