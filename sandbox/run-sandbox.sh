#!/usr/bin/env bash
# Builds vek-sandbox (and the module it loads) if needed, then runs it; with
# no arguments it plays the default session.
#   sandbox/run-sandbox.sh [VEK-SANDBOX ARGUMENTS]...
# The build goes to build/sandbox (Release, without the tests); the program
# is build/sandbox/bin/vek-sandbox. A build that fails shows its errors; a
# configuration that failed is made again at the next run. The build takes
# CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set (cmake --build passes it on).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/sandbox
log=$build/run-sandbox.log
mkdir -p "$build"
# Configured is when the build tool's file exists: a failed configure leaves
# a cache behind but no build file.
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  echo "run-sandbox: configuring and building vek-sandbox into $build (first run only)..." >&2
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  if ! cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DVEK_BUILD_TESTS=OFF >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$build/CMakeCache.txt"
    echo "run-sandbox: the configuration failed (above); the next run configures again" >&2
    exit 1
  fi
fi
if ! cmake --build "$build" --target vek-sandbox >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-sandbox: the build failed (above)" >&2
  exit 1
fi
exec "$build/bin/vek-sandbox" "$@"
