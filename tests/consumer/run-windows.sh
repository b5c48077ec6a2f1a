#!/usr/bin/env bash
# The Windows package as an integrator receives it: installs the build under
# a fresh prefix, builds the consumer project against it with MinGW-w64 (the
# install's own toolchain file, the package found by CMAKE_PREFIX_PATH), and
# runs the consumer and the installed sandbox under a fresh Wine prefix whose
# search path holds the installed bin/ alone.
#   run-windows.sh BUILD SOURCE WINE64 WINESERVER
set -euo pipefail
build=$1 source=$2 wine=$3 wineserver=$4
work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WINELOADER=$wine
# Only the server of this prefix, which this script started, is stopped.
trap '"$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > /dev/null
# From the install alone: its own copy of the toolchain file, and the package
# found through CMAKE_PREFIX_PATH, as on Linux.
toolchain=$work/prefix/lib/cmake/VEKCompassNavigator/mingw-w64-x86_64.cmake
[ -f "$toolchain" ] || { echo "FAILED: the toolchain file is not installed ($toolchain)" >&2; exit 1; }
cmake -S "$source/tests/consumer/project" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$work/prefix" > "$work/configure.log" ||
  { cat "$work/configure.log" >&2; echo "FAILED: the consumer does not configure against the install" >&2; exit 1; }
grep -q "^CMAKE_TOOLCHAIN_FILE:.*=$toolchain\$" "$work/build/CMakeCache.txt" ||
  { echo "FAILED: the consumer was not configured with the installed toolchain file" >&2; exit 1; }
grep -q "^VEKCompassNavigator_DIR:PATH=$work/prefix/lib/cmake/VEKCompassNavigator\$" "$work/build/CMakeCache.txt" ||
  { grep '^VEKCompassNavigator_DIR' "$work/build/CMakeCache.txt" >&2; echo "FAILED: the package was found elsewhere" >&2; exit 1; }
cmake --build "$work/build" > /dev/null
# Z: is the root of the Linux file system in every Wine prefix.
export WINEPATH="Z:${work//\//\\}\\prefix\\bin"
cd "$work"
# Runs a program to its end, its output copied out once it has ended (Wine's
# own background programs inherit its streams and outlive it).
run() {
  local status=0
  "$wine" "$@" > "$work/out" 2> "$work/err" || status=$?
  tr -d '\r' < "$work/out"
  tr -d '\r' < "$work/err" >&2
  [ $status = 0 ] || echo "FAILED: $(basename "$1") ended with status $status" >&2
  return $status
}
run "$work/build/vek_consumer.exe"
run "$work/build/vek_consumer_version.exe"
# The installed sandbox finds its session library and the module beside it.
transcript=$(run "$work/prefix/bin/vek-sandbox.exe" --color=never)
printf '%s\n' "$transcript" | grep -q 'I_Color_' || { echo "FAILED: the installed sandbox played no colouring"; exit 1; }
echo "consumer: the installed vek-sandbox.exe played the default session"
