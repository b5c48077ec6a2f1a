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
# The instruments are a component: an install of the default component alone
# has the package without them, and says so when they are asked for.
cmake --install "$build" --prefix "$work/default-only" --component Unspecified > /dev/null
[ ! -e "$work/default-only/include/VEKHostTesting" ] || { echo "the default component installs the instruments" >&2; exit 1; }
# prefix | components asked for | configure status | a line the output must hold
components_cases=(
  "prefix|HostTesting|0|target VEK::HostTesting: defined"
  "prefix||0|target VEK::HostTesting: defined"
  "default-only||0|target VEK::HostTesting: not defined"
  "default-only||0|target VEK::CompassNavigator: defined"
  "default-only|HostTesting|1|HostTesting (the host stand-in's instruments, VEK::HostTesting: not installed in"
  "prefix|Nonsense|1|Nonsense (no such component"
)
for case in "${components_cases[@]}"; do
  IFS='|' read -r prefix components want_status want_line <<< "$case"
  rm -rf "$work/components"
  status=0
  out=$(cmake -S "$source/tests/consumer/components" -B "$work/components" -G Ninja \
    -DCMAKE_PREFIX_PATH="$work/$prefix" "-DVEK_COMPONENTS=$components" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then status=1; fi
  if [ "$status" != "$want_status" ] || ! printf '%s\n' "$out" | tr '\n' ' ' | sed 's/  */ /g' | grep -qF "$want_line"; then
    printf '%s\n' "$out" >&2
    echo "FAILED: find_package in $prefix with components '$components': status $status (want $want_status)," \
         "want the line: $want_line" >&2
    exit 1
  fi
done
echo "consumer: the component HostTesting is found when installed and refused with its reason when not"
flags=""
[ -n "$sanitize" ] && flags="-fsanitize=$sanitize"
cmake -S "$source/tests/consumer/project" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > /dev/null
cmake --build "$work/build" > /dev/null
"$work/build/vek_consumer"
