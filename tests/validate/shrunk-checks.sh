# The checks that find-fault.sh and find-mutant.sh share, sourced by both
# with sandbox, mutant, module and out set: each check prints its FAIL line
# and ends the test with status 1 when it does not hold.
# shellcheck shell=sh disable=SC2154  # the variables are the sourcing script's

# --validate with the mutant (and any further options given) must find the
# fault (exit status 1) within 1000 sessions; its report is printed.
validate_finds_the_fault() {
  report=$("$sandbox" --validate --sessions 1000 --seed 14 "$@" --module "$mutant" --out "$out")
  status=$?
  printf '%s\n' "$report"
  if [ "$status" -ne 1 ]; then
    echo "FAIL: the validator did not find the fault (exit status $status)"
    exit 1
  fi
}

# The shrunk script in out has at most 15 commands; their count is left in
# commands.
shrunk_to_15_commands() {
  commands=$(grep -cv '^[[:space:]]*\(#\|$\)' "$out")
  if [ "$commands" -gt 15 ]; then
    echo "FAIL: the shrunk script has $commands commands, more than 15"
    exit 1
  fi
}

# The real module plays the shrunk script with status 0.
real_module_plays_it() {
  "$sandbox" --color=never --module "$module" "$out" >/dev/null 2>"$out.err"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL: the real module plays the shrunk script with status $status:"
    cat "$out.err"
    exit 1
  fi
}

# A plain run of the shrunk script with the mutant ends with status $1 and
# says a line that matches $2 on standard error; $3 tells what was wanted.
mutant_run_ends() {
  "$sandbox" --color=never --module "$mutant" "$out" >/dev/null 2>"$out.err"
  status=$?
  if [ "$status" -ne "$1" ] || ! grep -q "$2" "$out.err"; then
    echo "FAIL: a plain run of the shrunk script with the mutant ends with status $status, not $3:"
    cat "$out.err"
    exit 1
  fi
}
