#!/usr/bin/env bash
# Compares what a built module imports from the host's library with the
# checked-in list (exports/VEKCompassNavigator.imports): only functions and
# objects of the host's contract, never an instrument of the stand-in. With
# --update, rewrites the list from a Linux build instead (review the diff).
#   check-imports.sh MODULE HOST LIST [--update | --without-typeinfo]
#
# On Linux the imports are the module's undefined dynamic symbols that the
# host's library defines (nm -D). A Windows DLL is read from its import table
# (with $OBJDUMP, by default objdump): the names listed under the host's DLL.
# The names are mangled alike on both, except that std::size_t is unsigned
# long long on Windows and unsigned long on Linux: the Windows names are
# compared demangled, with that one difference taken out. A DLL imports no
# type information (its C++ run-time compares type names by text): the
# list's typeinfo lines do not apply to it. --without-typeinfo leaves them out
# on Linux too, for a build whose compiler asks for type information of its
# own (UndefinedBehaviorSanitizer's checks of dynamic types).
set -euo pipefail
lib=$1
host=$2
list=$3
mode=${4:-check}
notypeinfo() { if [ "$mode" = --without-typeinfo ]; then grep -v '^_ZTI' || true; else cat; fi; }
dll=0
case "$lib" in *.dll | *.DLL) dll=1 ;; esac
if [ $dll = 1 ]; then
  [ "$mode" = "--update" ] && { echo "the list is updated from the Linux build, not from a DLL" >&2; exit 2; }
  hostname=$(basename "$host")
  actual=$("${OBJDUMP:-objdump}" -p "$lib" |
    awk -v host="$hostname" '/^[[:space:]]*DLL Name:/ {on = ($3 == host); next}
                             on && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print $3}')
  [ -n "$actual" ] || { echo "no imports from $hostname in $lib" >&2; exit 1; }
  normal() { c++filt | sed 's/unsigned long long/unsigned long/g' | LC_ALL=C sort -u; }
  actual=$(printf '%s\n' "$actual" | normal)
  expected=$(grep -v '^#' "$list" | sed '/^$/d' | grep -v '^_ZTI' | normal)
else
  actual=$(LC_ALL=C comm -12 \
    <(nm -D --undefined-only -P "$lib" | awk '$2 == "U" {print $1}' | LC_ALL=C sort -u) \
    <(nm -D --defined-only -P "$host" | awk '{print $1}' | LC_ALL=C sort -u) | notypeinfo)
  if [ "$mode" = "--update" ]; then
    { echo "# What the module imports from the host's library (see exports/check-imports.sh)."
      printf '%s\n' "$actual"; } > "$list"
    echo "wrote $(printf '%s\n' "$actual" | wc -l) symbols to $list"
    exit 0
  fi
  expected=$(grep -v '^#' "$list" | sed '/^$/d' | notypeinfo | LC_ALL=C sort -u)
fi
if [ "$actual" = "$expected" ]; then
  echo "imports match: $(printf '%s\n' "$actual" | wc -l) symbols"
  exit 0
fi
echo "the module's imports from the host differ from $list (< imported but not listed, > listed but not imported):"
diff <(printf '%s\n' "$actual") <(printf '%s\n' "$expected") | grep '^[<>]' | while read -r side sym; do
  echo "$side $sym   $(echo "$sym" | c++filt)"
done
exit 1
