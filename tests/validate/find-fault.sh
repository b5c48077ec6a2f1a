#!/bin/sh
# find-fault.sh KIND SANDBOX MUTANT MODULE OUT: --validate must find the
# planted fault as a KIND (hang, crash or leak: exit status 1, "disagrees
# (KIND)") within a bounded number of sessions and shrink it to at most 15
# commands. The real MODULE plays the shrunk script with status 0; with the
# mutant, a plain run of it crashes with status 6 and says where (crash),
# or does not end (hang: killed after 10 s).
kind=$1 sandbox=$2 mutant=$3 module=$4 out=$5
# shellcheck source=SCRIPTDIR/shrunk-checks.sh
. "$(dirname "$0")/shrunk-checks.sh"
validate_finds_the_fault --session-timeout 2
if ! head -n 1 "$out" | grep -q " disagrees ($kind)\.$"; then
  echo "FAIL: the fault was not reported as a $kind"
  exit 1
fi
shrunk_to_15_commands
real_module_plays_it
case $kind in
  crash)
    mutant_run_ends 6 "^$out:[0-9]*: the module crashed (SIG[A-Z]*)$" "6 with the crash"
    ;;
  hang)
    timeout 10 "$sandbox" --color=never --module "$mutant" "$out" >/dev/null 2>&1
    status=$?
    if [ "$status" -ne 124 ]; then
      echo "FAIL: a plain run of the shrunk script with the mutant ends (status $status)"
      exit 1
    fi
    ;;
esac
echo "found as a $kind and shrunk to $commands commands"
