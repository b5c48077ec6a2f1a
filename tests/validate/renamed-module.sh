#!/bin/sh
# renamed-module.sh SANDBOX MUTANT MODULE SCRIPT [RUNNER]: a copy of the
# mutant module under another file name, given to --module, must play as the
# mutant itself does, and differently from the real MODULE. RUNNER (the Wine
# runner of a Windows build) runs the sandbox when given.
sandbox=$1 mutant=$2 module=$3 script=$4 runner=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$mutant" in *.dll) renamed=$work/Mutant.dll ;; *) renamed=$work/Mutant.so ;; esac
cp "$mutant" "$renamed" || exit 1
# The models are off: the transcripts themselves are compared (a model would
# end the mutant's sessions with status 5 at its first disagreement).
play() { $runner "$sandbox" --color=never --no-model --module "$1" "$script"; }
with_renamed=$(play "$renamed") || { echo "FAIL: the renamed mutant does not play (exit status $?)"; exit 1; }
with_mutant=$(play "$mutant") || { echo "FAIL: the mutant does not play (exit status $?)"; exit 1; }
with_module=$(play "$module") || { echo "FAIL: the module does not play (exit status $?)"; exit 1; }
if [ "$with_renamed" != "$with_mutant" ]; then
  echo "FAIL: the renamed mutant plays otherwise than the mutant:"
  printf '%s\n' "$with_mutant" > "$work/mutant.out"
  printf '%s\n' "$with_renamed" | diff "$work/mutant.out" - | head -20
  exit 1
fi
if [ "$with_renamed" = "$with_module" ]; then
  echo "FAIL: the renamed mutant plays as the real module: its fault does not show"
  exit 1
fi
echo "the renamed mutant plays its fault"
