#!/usr/bin/env bash
# module-files.sh SANDBOX MODULE NAME FIXTURE SCRIPT [WINE-RUN EXE]: what
# vek-sandbox makes of the file given to --module. MODULE is the built
# module, NAME the module's own file name (its SONAME on Linux), FIXTURE a
# library without the module's marker, SCRIPT a session to play. With
# WINE-RUN and EXE (the Windows build: the Wine runner and vek-sandbox.exe)
# it also checks that no copy of the module stays in the temporary folder.
#
# A file the loader must not be given (cut short at each of a table of
# lengths, empty, no library, another architecture, a directory) is refused
# in one line naming it, with status 1 and nothing on standard output; a
# bare file name is the file in the current directory.
set -u
sandbox=$1 module=$2 name=$3 fixture=$4 script=$5 wine_run=${6:-} exe=${7:-}
expect_failure=$(cd "$(dirname "$0")/.." && pwd)/expect-failure.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$module" in *.dll) ext=dll windows=1 ;; *) ext=so windows=0 ;; esac
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# refused FILE PATTERN [DIR]: --module FILE (from DIR) fails with status 1
# and the line "vek-sandbox: cannot load the module FILE: PATTERN".
refused() {
  local file=$1 pattern=$2 dir=${3:-$work} quoted
  quoted=$(printf '%s' "$file" | sed 's/[][\.*^$(){}+?|/]/\\&/g')
  (cd "$dir" && "$expect_failure" 1 "^vek-sandbox: cannot load the module $quoted: $pattern$" \
    "$sandbox" --module "$file" "$script") >"$work/why" || { fail "--module $file:"; cat "$work/why"; }
}
# patch FILE OFFSET BYTE...: overwrites bytes of FILE (octal escapes).
patch() {
  local file=$1 offset=$2
  shift 2
  printf "$*" | dd of="$file" bs=1 seek="$offset" conv=notrunc 2>/dev/null
}
u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }

# Cut short at a table of lengths: the headers, the segments or sections
# they name, the last byte.
size=$(stat -c %s "$module")
for n in 0 1 63 64 1000 4096 20000 100000 $((size - 1)); do
  head -c "$n" "$module" >"$work/cut$n.$ext"
  if [ "$n" = 0 ]; then
    refused "./cut$n.$ext" "it is empty"
  else
    refused "./cut$n.$ext" "it is cut short \\($n bytes?\\): .* spans bytes [0-9]+ to [0-9]+"
  fi
done

# No library, a directory, another architecture.
printf 'open W\n' >"$work/text.$ext"
mkdir "$work/dir.$ext"
refused "text.$ext" "it is not (an ELF file|a DLL \\(a PE file\\))"
refused "dir.$ext" "it is a directory"
refused "no-such.$ext" "No such file or directory"
cp "$module" "$work/other.$ext"
cp "$module" "$work/narrow.$ext"
if [ $windows = 1 ]; then
  pe=$(u32 "$module" 60)
  patch "$work/other.$ext" $((pe + 4)) '\144\252'      # ARM64 (0xaa64)
  patch "$work/narrow.$ext" $((pe + 4)) '\114\001'     # x86 (0x14c)
  refused "other.$ext" "it is built for ARM64, not x86-64"
  refused "narrow.$ext" "it is built for x86 \\(32-bit\\), not x86-64"
  # Headers that lie within the file but that the system's loader refuses
  # (a size of the image of 0): its own words, with the file named.
  cp "$module" "$work/zero.$ext"
  patch "$work/zero.$ext" $((pe + 24 + 56)) '\000\000\000\000'
  refused "zero.$ext" "[^%]*zero\\.dll[^%]*"
else
  patch "$work/other.$ext" 18 '\267\000'               # AArch64 (183)
  patch "$work/narrow.$ext" 4 '\001'                   # ELFCLASS32
  refused "other.$ext" "it is built for AArch64, not x86-64"
  refused "narrow.$ext" "it is a 32-bit ELF file; this sandbox loads 64-bit modules"
fi

# A bare name is the file in the current directory: a file under the
# module's own name there is loaded (and refused), not the built module on
# the library path; another name plays.
mkdir "$work/here"
cp "$fixture" "$work/here/$name"
(cd "$work/here" && "$expect_failure" 1 \
  "^vek-sandbox: $name is not a VEKCompassNavigator module: it has no MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator$" \
  "$sandbox" --module "$name" "$script") >"$work/why" || { fail "--module $name (bare):"; cat "$work/why"; }
cp "$module" "$work/here/mine.$ext"
(cd "$work/here" && "$sandbox" --module "mine.$ext" "$script") >"$work/out" 2>&1 ||
  { fail "--module mine.$ext (bare) does not play:"; tail -5 "$work/out"; }

if [ -n "$wine_run" ]; then
  # Windows: a file of another name plays from a copy under the module's
  # name, in a folder of its own in %TMP%; none stays behind, whether the
  # session ran, the file was refused before or after the copy, or the
  # session failed. %TMP% is a folder of this test's own.
  windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
  mkdir "$work/temp"
  cp "$fixture" "$work/here/nomarker.dll"
  head -c 20000 "$module" >"$work/here/cut.dll"
  printf 'open W\nopn W\n' >"$work/here/bad.vek"
  # run TEMP STATUS ARG...: vek-sandbox.exe with %TMP% and %TEMP% at TEMP,
  # from work/here, must end with STATUS.
  run() {
    local temp status=$2
    temp=$(windows_path "$1")
    shift 2
    (cd "$work/here" && "$wine_run" cmd /c "set TMP=$temp&& set TEMP=$temp&& $(windows_path "$exe") $*") \
      >"$work/out" 2>&1
    local got=$?
    [ "$got" = "$status" ] || { fail "$* with TMP=$temp: status $got, expected $status"; tail -3 "$work/out"; }
  }
  run "$work/temp" 0 --module mine.dll "$(windows_path "$script")"
  run "$work/temp" 1 --module cut.dll
  run "$work/temp" 1 --module nomarker.dll
  run "$work/temp" 2 --module mine.dll bad.vek
  run "$work/temp" 3 --module mine.dll --html "$(windows_path "$work/no-such-dir/p.html")"
  run "$work/temp" 0 --validate --sessions 3 --module mine.dll
  left=$(ls -A "$work/temp")
  [ -z "$left" ] || fail "copies left in %TMP%: $left"
  # The copy is made where %TMP% says (so the runs above made theirs there).
  run "$work/no-such-temp" 1 --module mine.dll
  grep -q "cannot make a folder in" "$work/out" || { fail "no copy was asked of %TMP%:"; cat "$work/out"; }
fi

[ $failures = 0 ] || exit 1
echo "every module file was treated as it should"
