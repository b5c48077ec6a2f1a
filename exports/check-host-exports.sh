#!/usr/bin/env bash
# Compares the host stand-in's exported surface with the checked-in list
# exports/VEKHost.exports. With --update, rewrites the list from the build
# instead (a change of the host's surface: review the diff).
#   exports/check-host-exports.sh BUILD [--update]
#
# The surface is what the host's sources mark for export (VEK_HOST_API: the
# contract and the instruments of host/testing), and nothing of the standard
# library: the templates of std:: (and __gnu_cxx::) that the host
# instantiates with its own types have default visibility, and which of them
# a compiler emits out of line differs from build to build. On Linux the
# link takes a version script made from the list (every other symbol local),
# and this check reads both sides of it:
#   - the host's object files: every defined global symbol of default
#     visibility, less the standard library's, must be listed (a new
#     VEK_HOST_API function that is not listed stays local, and a program
#     that calls it fails to link);
#   - the library: its dynamic symbols must be the list (a listed symbol that
#     is no longer defined was removed from the surface).
# The list is written from the object files, so --update takes in a new
# function before any program has linked against it.
# A Windows DLL (BUILD/bin/VEKHost.dll) is read from its export table (with
# $OBJDUMP, by default objdump), against the same list less the type-info
# names (_ZTS...), which a DLL does not export, compared demangled.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: exports/check-host-exports.sh BUILD [--update]}
mode=${2:-check}
list=$here/VEKHost.exports

# An entity of the standard library, by its mangled name: std:: (St, or the
# abbreviations Sa Sb Ss Si So Sd) or __gnu_cxx::, also as the scope of a
# local static (_ZZ), a guard variable (_ZGV), a vtable or type information
# (_ZTV, _ZTI, _ZTS, _ZTT) or a thunk (_ZTh, _ZTv).
not_std() {
  grep -Ev '^_Z(Z|GVZ|GV|TV|TI|TS|TT|TH|TW|Th[n0-9]+_|Tv[n0-9]+_[n0-9]+_)?(N[rVKRO]*)?(St|Sa|Sb|Ss|Si|So|Sd|9__gnu_cxx)' || true
}
# What the sanitizers add: AddressSanitizer an __odr_asan.NAME marker for
# every exported variable; Clang's check of indirect calls' function types
# (-fsanitize=function, the fuzz build) the type information of function
# types (_ZTIF..., _ZTSF...), which it compares by name.
not_sanitizer() { grep -Ev '^(__odr_asan\.|_ZT[IS]F)' || true; }
sorted() { LC_ALL=C sort -u; }
listed() { grep -v '^#' "$list" | sed '/^$/d' | sorted; }
differs() {  # differs TITLE ACTUAL EXPECTED: prints the difference, demangled
  echo "$1 (< $2, > $3):"
  diff <(printf '%s\n' "$4") <(printf '%s\n' "$5") | grep '^[<>]' | while read -r side sym; do
    echo "$side $sym   $(echo "$sym" | c++filt)"
  done || true
  echo "if the change is meant: exports/check-host-exports.sh $build --update, and review the diff" \
       "(docs/integrators.md, \"The exported surface\")"
}

if [ -e "$build/bin/VEKHost.dll" ]; then
  [ "$mode" = --update ] && { echo "the list is written from a Linux build, not from a DLL" >&2; exit 2; }
  actual=$("${OBJDUMP:-objdump}" -p "$build/bin/VEKHost.dll" |
    sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sorted)
  [ -n "$actual" ] || { echo "no export table in $build/bin/VEKHost.dll" >&2; exit 1; }
  # Compared demangled, with std::size_t (unsigned long long there, unsigned
  # long on Linux) taken as one.
  demangled() { c++filt | sed 's/unsigned long long/unsigned long/g' | sorted; }
  actual=$(printf '%s\n' "$actual" | demangled)
  expected=$(listed | grep -v '^_ZTS' | demangled)
  if [ "$actual" != "$expected" ]; then
    differs "VEKHost.dll's exports differ from exports/VEKHost.exports" "exported but not listed" \
            "listed but not exported" "$actual" "$expected"
    exit 1
  fi
  echo "VEKHost.dll exports the $(printf '%s\n' "$actual" | wc -l) listed symbols"
  exit 0
fi

library=$build/lib/libVEKHost.so
objects=$build/host/CMakeFiles/VEKHost.dir
[ -d "$objects" ] || { echo "no $objects: build the host first (cmake --build $build --target VEKHost)" >&2; exit 2; }
marked=$(find "$objects" -name '*.o' -print0 | xargs -0 readelf -sW |
  awk '$5 != "LOCAL" && $6 == "DEFAULT" && $7 != "UND" && NF >= 8 && $4 != "FILE" && $4 != "SECTION" { print $8 }' |
  not_std | not_sanitizer | sorted)
if [ "$mode" = --update ]; then
  { echo "# The host stand-in's exported surface: what its sources mark VEK_HOST_API (the contract and the"
    echo "# instruments of host/testing), nothing of the standard library. Written by"
    echo "# exports/check-host-exports.sh BUILD --update; the Linux link keeps every other symbol local."
    printf '%s\n' "$marked"; } > "$list"
  echo "wrote $(printf '%s\n' "$marked" | wc -l) symbols to exports/VEKHost.exports"
  exit 0
fi
expected=$(listed)
if [ "$marked" != "$expected" ]; then
  differs "the host's sources mark for export other symbols than exports/VEKHost.exports" \
          "marked but not listed" "listed but not marked" "$marked" "$expected"
  exit 1
fi
[ -e "$library" ] || exit 0  # before the link: the objects agree
actual=$(nm -D --defined-only -P "$library" | awk '{print $1}' | not_sanitizer | sorted)
if [ "$actual" != "$expected" ]; then
  differs "libVEKHost.so's exports differ from exports/VEKHost.exports" "exported but not listed" \
          "listed but not exported" "$actual" "$expected"
  exit 1
fi
echo "libVEKHost.so exports the $(printf '%s\n' "$actual" | wc -l) listed symbols"
