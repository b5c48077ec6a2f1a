#!/bin/sh
# find-fault.sh KIND SANDBOX MUTANT MODULE OUT: --validate must find the
# planted fault as a KIND (hang, crash or leak: exit status 1, "disagrees
# (KIND)") within a bounded number of sessions and shrink it to at most 15
# commands. The real MODULE plays the shrunk script with status 0; with the
# mutant, a plain run of it crashes with status 6 and says where (crash),
# or does not end (hang: killed after 10 s).
kind=$1 sandbox=$2 mutant=$3 module=$4 out=$5
report=$("$sandbox" --validate --sessions 1000 --seed 14 --session-timeout 2 --module "$mutant" --out "$out")
status=$?
printf '%s\n' "$report"
if [ "$status" -ne 1 ]; then
  echo "FAIL: the validator did not find the fault (exit status $status)"
  exit 1
fi
if ! head -n 1 "$out" | grep -q " disagrees ($kind)\.$"; then
  echo "FAIL: the fault was not reported as a $kind"
  exit 1
fi
commands=$(grep -cv '^[[:space:]]*\(#\|$\)' "$out")
if [ "$commands" -gt 15 ]; then
  echo "FAIL: the shrunk script has $commands commands, more than 15"
  exit 1
fi
"$sandbox" --color=never --module "$module" "$out" >/dev/null 2>"$out.err"
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the real module plays the shrunk script with status $status:"
  cat "$out.err"
  exit 1
fi
case $kind in
  crash)
    "$sandbox" --color=never --module "$mutant" "$out" >/dev/null 2>"$out.err"
    status=$?
    if [ "$status" -ne 6 ] || ! grep -q "^$out:[0-9]*: the module crashed (SIG[A-Z]*)$" "$out.err"; then
      echo "FAIL: a plain run of the shrunk script with the mutant ends with status $status, not 6 with the crash:"
      cat "$out.err"
      exit 1
    fi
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
