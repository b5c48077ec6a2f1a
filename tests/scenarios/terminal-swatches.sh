#!/usr/bin/env bash
# On a terminal the transcript gives colour icons a 24-bit swatch, unless
# NO_COLOR is set or TERM is dumb. Runs vek-sandbox on a pseudo-terminal through script(1).
#   terminal-swatches.sh SANDBOX
set -u
# Status 77 tells CTest the test was skipped; CI installs every tool it needs,
# so there a missing one fails the test.
skip() { [ "${CI:-}" = true ] && exit 1; exit 77; }
command -v script >/dev/null || { echo "script(1) is not installed: skipped"; skip; }
swatch=$'\e[48;2;255;0;0m'
# script -e gives the session's exit status: each run must end with 0.
on=$(env -u NO_COLOR script -qec "'$1'" /dev/null </dev/null) || { echo "the session failed ($?) on a terminal"; exit 1; }
off=$(NO_COLOR=1 script -qec "'$1'" /dev/null </dev/null) || { echo "the session failed ($?) under NO_COLOR"; exit 1; }
dumb=$(env -u NO_COLOR TERM=dumb script -qec "'$1'" /dev/null </dev/null) ||
  { echo "the session failed ($?) under TERM=dumb"; exit 1; }
case $on in *"$swatch"*) ;; *) echo "no swatch on a terminal"; exit 1 ;; esac
case $off in *$'\e[48;2;'*) echo "a swatch although NO_COLOR is set"; exit 1 ;; esac
case $off in *I_Color_255_000_000_000*) ;; *) echo "the session did not run under NO_COLOR"; exit 1 ;; esac
case $dumb in *$'\e[48;2;'*) echo "a swatch although TERM is dumb"; exit 1 ;; esac
case $dumb in *I_Color_255_000_000_000*) ;; *) echo "the session did not run under TERM=dumb"; exit 1 ;; esac
