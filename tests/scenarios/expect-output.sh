#!/usr/bin/env bash
# Runs a command that must succeed as said: with status STATUS, and its
# standard output, taken whole, matching PATTERN (a Perl regex: \n for a
# line end, ^ and $ for the output's start and end).
#   expect-output.sh STATUS PATTERN COMMAND [ARG]...
set -u
expected=$1
pattern=$2
shift 2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out"
status=$?
ok=1
[ "$status" = "$expected" ] || { echo "exit status $status, expected $expected"; ok=0; }
grep -Pzq -- "$pattern" "$out" || { echo "the output does not match: $pattern"; ok=0; }
[ $ok = 1 ] || { echo "the output was:"; cat "$out"; exit 1; }
