#!/usr/bin/env bash
# On a terminal the transcript gives colour icons a 24-bit swatch, unless
# NO_COLOR is set or TERM is dumb. Runs vek-sandbox on a pseudo-terminal through script(1),
# as ctest's own output is no terminal (where no swatch shows whatever NO_COLOR says).
#   terminal-swatches.sh SANDBOX [CASE...]
# A CASE is no-color or dumb (both when none is given); each also plays once on
# a plain terminal, where the swatch must show, so that a case cannot pass
# because the pseudo-terminal failed.
set -u
# Status 77 tells CTest the test was skipped; CI installs every tool it needs,
# so there a missing one fails the test.
skip() { [ "${CI:-}" = true ] && exit 1; exit 77; }
command -v script >/dev/null || { echo "script(1) is not installed: skipped"; skip; }
sandbox=$1
shift
[ $# -gt 0 ] || set -- no-color dumb
swatch=$'\e[48;2;255;0;0m'
# script -e gives the session's exit status: each run must end with 0.
on=$(env -u NO_COLOR script -qec "'$sandbox'" /dev/null </dev/null) || { echo "the session failed ($?) on a terminal"; exit 1; }
case $on in *"$swatch"*) ;; *) echo "no swatch on a terminal"; exit 1 ;; esac
for case in "$@"; do
  case $case in
    no-color) what="NO_COLOR is set" out=$(NO_COLOR=1 script -qec "'$sandbox'" /dev/null </dev/null) ;;
    dumb) what="TERM is dumb" out=$(env -u NO_COLOR TERM=dumb script -qec "'$sandbox'" /dev/null </dev/null) ;;
    *) echo "unknown case $case"; exit 2 ;;
  esac || { echo "the session failed ($?) where $what"; exit 1; }
  case $out in *$'\e[48;2;'*) echo "a swatch although $what"; exit 1 ;; esac
  case $out in *I_Color_255_000_000_000*) ;; *) echo "the session did not run where $what"; exit 1 ;; esac
done
