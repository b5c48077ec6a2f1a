#!/bin/sh
# find-mutant.sh SANDBOX MUTANT MODULE OUT: --validate must find the planted
# fault (exit status 1) within a bounded number of sessions and shrink it to
# at most 15 commands; replayed through the sandbox, the shrunk script must
# give another transcript with the mutant than with the real MODULE, and a
# plain run of it with the mutant (the models on) must end with status 5 and
# the same disagreement, while the real MODULE plays it with status 0.
sandbox=$1 mutant=$2 module=$3 out=$4
# shellcheck source=SCRIPTDIR/shrunk-checks.sh
. "$(dirname "$0")/shrunk-checks.sh"
# shellcheck disable=SC2119  # no options but the shared ones
validate_finds_the_fault
shrunk_to_15_commands
what=$(sed -n '1s/.* disagrees (\(.*\))\.$/\1/p' "$out")
mutant_run_ends 5 "^$out:[0-9]*: the module and the model disagree ($what): module: .*; model: " \
  "5 with the disagreement ($what)"
real_module_plays_it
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
