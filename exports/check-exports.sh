#!/usr/bin/env bash
# Compares the dynamic symbols a built module defines with the checked-in
# export list. With --update, rewrites the list from the library instead
# (a change of the exported surface: review the diff).
#
# A Windows DLL (NAME.dll) is read from its export table (with $OBJDUMP, by
# default objdump) and compared with the same list: the names are mangled
# alike on both, but a DLL exports no type-info names (_ZTS...), which its
# C++ run-time compares by text; those lines of the list do not apply to it.
set -euo pipefail
lib=$1
list=$2
mode=${3:-check}
dll=0
case "$lib" in *.dll | *.DLL) dll=1 ;; esac
if [ $dll = 1 ]; then
  [ "$mode" = "--update" ] && { echo "the list is updated from the Linux build, not from a DLL" >&2; exit 2; }
  actual=$("${OBJDUMP:-objdump}" -p "$lib" |
    sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | LC_ALL=C sort -u)
  [ -n "$actual" ] || { echo "no export table in $lib" >&2; exit 1; }
  # MinGW exports both forms of every constructor of an exported class; an
  # abstract class is only ever built as a base, so the list names only its
  # base-object constructors (C2), and their complete-object twins (C1)
  # are left out of the comparison.
  listed=$(grep -v '^#' "$list" | sed '/^$/d')
  actual=$(printf '%s\n' "$actual" | while read -r sym; do
    case "$sym" in
      _ZN*C1E*)
        twin=$(printf '%s' "$sym" | sed 's/C1E/C2E/')
        if ! printf '%s\n' "$listed" | grep -qxF "$sym" && printf '%s\n' "$listed" | grep -qxF "$twin"; then continue; fi ;;
    esac
    printf '%s\n' "$sym"
  done)
else
  # AddressSanitizer adds an __odr_asan.NAME marker for every exported variable.
  actual=$(nm -D --defined-only -P "$lib" | awk '{print $1}' | grep -v '^__odr_asan\.' | LC_ALL=C sort -u)
fi
if [ "$mode" = "--update" ]; then
  printf '%s\n' "$actual" > "$list"
  echo "wrote $(wc -l < "$list") symbols to $list"
  exit 0
fi
expected=$(grep -v '^#' "$list" | sed '/^$/d' | LC_ALL=C sort -u)
[ $dll = 0 ] || expected=$(printf '%s\n' "$expected" | grep -v '^_ZTS')
if [ "$actual" = "$expected" ]; then
  echo "exports match: $(printf '%s\n' "$actual" | wc -l) symbols"
  exit 0
fi
echo "the module's exports differ from $list (< exported but not listed, > listed but not exported):"
diff <(printf '%s\n' "$actual") <(printf '%s\n' "$expected") | grep '^[<>]' | while read -r side sym; do
  echo "$side $sym   $(echo "$sym" | c++filt)"
done
exit 1
