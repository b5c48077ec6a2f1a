#!/bin/sh
# expect-status.sh STATUS PATTERN... -- COMMAND [ARG]...: COMMAND must end
# with STATUS, and its standard output must hold a line matching each
# PATTERN (an extended regex).
expected=$1
shift
patterns=
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
  patterns="$patterns$1
"
  shift
done
shift
out=$("$@")
status=$?
ok=1
[ "$status" = "$expected" ] || { echo "exit status $status, expected $expected"; ok=0; }
printf '%s' "$patterns" | while IFS= read -r pattern; do
  printf '%s\n' "$out" | grep -Eq -- "$pattern" || { echo "no line matches: $pattern"; exit 1; }
done || ok=0
[ $ok = 1 ] || { echo "the output was:"; printf '%s\n' "$out"; exit 1; }
