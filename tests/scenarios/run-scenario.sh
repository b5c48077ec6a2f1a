#!/usr/bin/env bash
# Plays one scenario and compares it with its expected file.
#   run-scenario.sh SANDBOX DIR NAME
# NAME.vek with NAME.out: the session must run (status 0, nothing on stderr)
# and print NAME.out. NAME.vek with NAME.err: it must be refused (status 2,
# nothing on stdout) with NAME.err on stderr. NAME "default" plays the
# built-in session. The environment is cleared of what would change a run.
set -u
sandbox=$1
dir=$2
name=$3
cd "$dir" || exit 1
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
args=(--color=never)
[ "$name" = default ] || args+=("$name.vek")
env -u PSD_NO_RESERVE_CACHE -u NO_COLOR "$sandbox" "${args[@]}" >"$out" 2>"$err"
status=$?
if [ -f "$name.err" ]; then
  expected_status=2 expected=$name.err actual=$err other=$out
else
  expected_status=0 expected=$name.out actual=$out other=$err
fi
ok=1
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  ok=0
fi
if ! diff -u "$expected" "$actual"; then ok=0; fi
if [ -s "$other" ]; then
  echo "unexpected output on the other stream:"
  cat "$other"
  ok=0
fi
[ $ok = 1 ] || { echo "regenerate after an intended change: tests/scenarios/regenerate.sh BUILD_DIR"; exit 1; }
