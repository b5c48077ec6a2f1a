#!/usr/bin/env bash
# Runs a command that must fail: with status STATUS, nothing on stdout, and
# exactly one line on stderr that matches PATTERN (an extended regex).
#   expect-failure.sh STATUS PATTERN COMMAND [ARG]...
set -u
expected=$1
pattern=$2
shift 2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err"
status=$?
ok=1
[ "$status" = "$expected" ] || { echo "exit status $status, expected $expected"; ok=0; }
[ -s "$out" ] && { echo "unexpected stdout:"; cat "$out"; ok=0; }
lines=$(wc -l <"$err")
[ "$lines" = 1 ] || { echo "expected one line on stderr, got $lines"; ok=0; }
grep -Eq -- "$pattern" "$err" || { echo "stderr does not match: $pattern"; ok=0; }
[ $ok = 1 ] || { echo "stderr was:"; cat "$err"; exit 1; }
