#!/usr/bin/env bash
# Every way the sandbox's input or output can fail, and what each gives: the
# exit status and the one line on standard error. Each row runs a command
# line in bash with $S the sandbox, inside a fresh work directory.
#   io-failures.sh SANDBOX SESSION_LIBRARY
set -u
S=$(realpath "$1") SESSION_LIBRARY=$(realpath "$2")
export S SESSION_LIBRARY
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'open W\nactivate West Q_West_1\n' >good.vek
big() { for i in $(seq 1 3000); do echo "component c$i"; done; }
export -f big
failed=0

# row NAME STATUS STDERR-REGEX STDOUT (empty | page | transcript) COMMAND
row() {
  local name=$1 status=$2 pattern=$3 stdout=$4 command=$5
  rm -rf case && mkdir case && cp good.vek case/ && cd case || exit 1
  bash -c "$command" >../out 2>../err
  local got=$?
  cd ..
  local problems=()
  [ "$got" = "$status" ] || problems+=("exit status $got, expected $status")
  if [ -z "$pattern" ]; then
    [ -s err ] && problems+=("unexpected stderr")
  else
    [ "$(wc -l <err)" = 1 ] || problems+=("expected one line on stderr")
    grep -Eq -- "$pattern" err || problems+=("stderr does not match: $pattern")
  fi
  case $stdout in
    empty) [ -s out ] && problems+=("unexpected stdout") ;;
    page) head -c 15 out | grep -q '<!DOCTYPE html>' || problems+=("no page on stdout")
          grep -q '^> activate' out && problems+=("the transcript went to stdout too") ;;
    transcript) grep -q 'ActivateQuadrantById' out || problems+=("no transcript on stdout") ;;
  esac
  if [ ${#problems[@]} -gt 0 ]; then
    failed=1
    echo "FAIL $name: ${problems[*]}"
    sed 's/^/  stderr: /' err | head -5
  else
    echo "ok   $name"
  fi
}

# A reader that has gone: a pipe whose reading end is closed before the sandbox writes.
broken_pipe() {
  python3 -c 'import os, subprocess, sys
r, w = os.pipe(); os.close(r)
sys.exit(subprocess.run(sys.argv[1:], stdout=w).returncode)' "$@"
}
export -f broken_pipe

# --- the script cannot be read: status 2, nothing played, "FILE: cannot read: reason"
row "a directory as the script" 2 '^\.: cannot read: Is a directory$' empty '"$S" .'
row "standard input a directory" 2 '^<stdin>: cannot read: Is a directory$' empty '"$S" - <.'
row "standard input closed" 2 '^<stdin>: cannot read: Bad file descriptor$' empty '"$S" - <&-'
row "a read error (EIO)" 2 '^/proc/self/mem: cannot read: Input/output error$' empty '"$S" /proc/self/mem'
row "no such script" 2 '^no-such.vek: cannot read: No such file or directory$' empty '"$S" no-such.vek'
row "a bad script read from a pipe" 2 '^<stdin>:2: unknown command .opn.$' empty 'printf "open W\nopn W\n" | "$S" -'
row "a large script from a pipe" 0 '' empty 'big | "$S" - | grep -q "^> component c3000$"'

# --- the transcript cannot be written: status 3, a message on standard error
row "standard output closed" 3 '^vek-sandbox: cannot write the transcript: standard output is closed$' empty \
  '"$S" good.vek >&-'
row "standard output full" 3 '^vek-sandbox: cannot write the transcript: No space left on device$' empty \
  '"$S" good.vek >/dev/full'
row "a broken pipe" 3 '^vek-sandbox: cannot write the transcript: Broken pipe$' empty 'broken_pipe "$S" good.vek'
row "the default session's script to a full device" 3 \
  '^vek-sandbox: cannot write the default session: No space left on device$' empty '"$S" --show-default >/dev/full'

# --- the page: written in full and renamed, or not at all
row "--html - writes the page instead of the transcript" 0 '' page '"$S" --html - good.vek'
row "--html to a full device" 3 '^vek-sandbox: cannot write /dev/full: No space left on device$' transcript \
  '"$S" --html /dev/full && [ -c /dev/full ]'
row "--html - to a full device" 3 '^vek-sandbox: cannot write the page: No space left on device$' empty \
  '"$S" --html - good.vek >/dev/full'
row "--html - with standard output closed" 3 '^vek-sandbox: cannot write the page: standard output is closed$' \
  empty '"$S" --html - good.vek >&-'
row "--html naming the script" 2 '^vek-sandbox: --html good.vek is the script being played$' empty \
  '"$S" --html good.vek good.vek; s=$?; cmp -s good.vek ../good.vek || echo "the script was touched" >&2; exit $s'
row "--html naming the script by another path" 2 '^vek-sandbox: --html ./good.vek is the script being played$' \
  empty '"$S" --html ./good.vek good.vek'
row "a page that cannot be written in full leaves the old one" 3 '^vek-sandbox: cannot write p.html: File too large$' \
  empty 'echo old >p.html; (ulimit -f 2; "$S" --html p.html >/dev/null); s=$?; [ "$(cat p.html)" = old ] && [ "$(ls)" = "good.vek
p.html" ] || echo "the old page was touched or a temporary file was left" >&2; exit $s'
row "a page in a missing directory" 3 '^vek-sandbox: cannot write no-dir/p.html: No such file or directory$' empty \
  '"$S" --html no-dir/p.html good.vek'
row "a page is written and nothing else is left" 0 '' transcript \
  '"$S" --html p.html good.vek && grep -q "</html>" p.html && [ "$(ls)" = "good.vek
p.html" ]'
row "a page to a device is written into it, not renamed over it" 0 '' transcript \
  '"$S" --html /dev/null good.vek && [ -c /dev/null ]'

# --- the command line
row "-- ends the options" 0 '' transcript 'cp good.vek ./-odd.vek && "$S" -- -odd.vek'
row "a script after -- is still only one" 2 "^vek-sandbox: only one script can be run, 'b' is one too many" empty \
  '"$S" -- a b'
row "an empty script name" 2 '^vek-sandbox: the script name is empty' empty '"$S" ""'
row "bare --color is always" 0 '' transcript '"$S" --color good.vek; "$S" --color | grep -q "\[48;2;255;0;0m"'

# --- the module check: the marker must come from the loaded file itself
row "the session library as the module" 1 \
  "^vek-sandbox: .*libVEKSandboxSession.so is not a VEKCompassNavigator module: its MIRANEL_ZIQ2_INTERNAL_VEKCompassNavigator comes from .*libVEKCompassNavigator.so" \
  empty '"$S" --module "$SESSION_LIBRARY" good.vek'

exit $failed
