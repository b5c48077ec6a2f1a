#!/usr/bin/env bash
# Compares the dynamic symbols a built module defines with the checked-in
# export list. With --update, rewrites the list from the library instead
# (a change of the exported surface: review the diff).
set -euo pipefail
lib=$1
list=$2
mode=${3:-check}
# AddressSanitizer adds an __odr_asan.NAME marker for every exported variable.
actual=$(nm -D --defined-only -P "$lib" | awk '{print $1}' | grep -v '^__odr_asan\.' | LC_ALL=C sort -u)
if [ "$mode" = "--update" ]; then
  printf '%s\n' "$actual" > "$list"
  echo "wrote $(wc -l < "$list") symbols to $list"
  exit 0
fi
expected=$(grep -v '^#' "$list" | sed '/^$/d' | LC_ALL=C sort -u)
if [ "$actual" = "$expected" ]; then
  echo "exports match: $(printf '%s\n' "$actual" | wc -l) symbols"
  exit 0
fi
echo "the module's exports differ from $list (< exported but not listed, > listed but not exported):"
diff <(printf '%s\n' "$actual") <(printf '%s\n' "$expected") | grep '^[<>]' | while read -r side sym; do
  echo "$side $sym   $(echo "$sym" | c++filt)"
done
exit 1
