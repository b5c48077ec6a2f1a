#!/bin/sh
# find-mutant.sh SANDBOX MUTANT MODULE OUT: --validate must find the planted
# fault (exit status 1) within a bounded number of sessions and shrink it to
# at most 15 commands; replayed through the sandbox, the shrunk script must
# give another transcript with the mutant than with the real MODULE, and a
# plain run of it with the mutant (the models on) must end with status 5 and
# the same disagreement, while the real MODULE plays it with status 0.
sandbox=$1 mutant=$2 module=$3 out=$4
report=$("$sandbox" --validate --sessions 1000 --seed 14 --module "$mutant" --out "$out")
status=$?
printf '%s\n' "$report"
if [ "$status" -ne 1 ]; then
  echo "FAIL: the validator did not find the fault (exit status $status)"
  exit 1
fi
commands=$(grep -cv '^[[:space:]]*\(#\|$\)' "$out")
if [ "$commands" -gt 15 ]; then
  echo "FAIL: the shrunk script has $commands commands, more than 15"
  exit 1
fi
what=$(sed -n '1s/.* disagrees (\(.*\))\.$/\1/p' "$out")
"$sandbox" --color=never --module "$mutant" "$out" >/dev/null 2>"$out.err"
status=$?
if [ "$status" -ne 5 ] || ! grep -q "^$out:[0-9]*: the module and the model disagree ($what): module: .*; model: " "$out.err"; then
  echo "FAIL: a plain run of the shrunk script with the mutant ends with status $status, not 5 with the disagreement ($what):"
  cat "$out.err"
  exit 1
fi
"$sandbox" --color=never --module "$module" "$out" >/dev/null 2>"$out.err"
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the real module plays the shrunk script with status $status:"
  cat "$out.err"
  exit 1
fi
# Without the models: status 4 when the host logged a fault, which a
# disagreement may well be.
with_mutant=$("$sandbox" --no-model --color=never --module "$mutant" "$out")
mutant_status=$?
with_module=$("$sandbox" --no-model --color=never --module "$module" "$out")
module_status=$?
for status in "$mutant_status" "$module_status"; do
  if [ "$status" -ne 0 ] && [ "$status" -ne 4 ]; then
    echo "FAIL: the shrunk script does not replay (exit status $status)"
    exit 1
  fi
done
if [ "$with_mutant" = "$with_module" ] && [ "$mutant_status" = "$module_status" ]; then
  echo "FAIL: replayed, the shrunk script shows no difference from the real module"
  exit 1
fi
echo "found and shrunk to $commands commands"
