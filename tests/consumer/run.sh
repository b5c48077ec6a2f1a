#!/usr/bin/env bash
# Installs the build under a fresh prefix, then configures, builds and runs a
# consumer project against that prefix, outside the source tree.
set -euo pipefail
build=$1 source=$2 sanitize=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
# The module's installed headers give no one access to its private parts.
if grep -nE '\bfriend\b|Testing' "$work/prefix/include/VEKCompassNavigator/"*.h >&2; then
  echo "an installed header of the module declares test access" >&2
  exit 1
fi
# The host's contract headers hold no instrument: those are in a folder of their own.
if ls "$work/prefix/include/VEKHost/" | grep -i testing >&2 ||
  grep -lE 'VEKHostTesting|VEKHostCall|g_vekCountHostCalls' "$work/prefix/include/VEKHost/"*.h >&2; then
  echo "an installed contract header of the host declares an instrument" >&2
  exit 1
fi
[ -f "$work/prefix/include/VEKHostTesting/VEKHostTesting.h" ] || { echo "the instruments are not installed" >&2; exit 1; }
flags=""
[ -n "$sanitize" ] && flags="-fsanitize=$sanitize"
cmake -S "$source/tests/consumer/project" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > /dev/null
cmake --build "$work/build" > /dev/null
"$work/build/vek_consumer"
