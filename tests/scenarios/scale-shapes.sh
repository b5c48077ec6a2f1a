#!/usr/bin/env bash
# Shapes of session that once made the sandbox write (or recurse) without
# bound: a 10^5-deep chain, and one very long name in a wide tree. The
# transcript must stay within three times the script (its echo and one row a
# node). Sizes, never times.
#   scale-shapes.sh SANDBOX
set -u
sandbox=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # NAME SCRIPT MAX-BYTES-OF-TRANSCRIPT EXPECTED-LINE
  "$sandbox" --color=never "$2" >"$work/out" 2>"$work/err"
  local status=$? bytes
  bytes=$(wc -c <"$work/out")
  if [ $status != 0 ] || [ -s "$work/err" ]; then
    echo "FAIL $1: exit status $status"; head -3 "$work/err"; failed=1
  elif [ "$bytes" -gt "$3" ]; then
    echo "FAIL $1: the transcript has $bytes bytes, more than $3"; failed=1
  elif ! grep -qF -- "$4" "$work/out"; then
    echo "FAIL $1: no line with '$4'"; failed=1
  else
    echo "ok   $1 ($bytes bytes)"
  fi
}

n=100000
{ echo "open W"; echo "container c in=W"; echo "node n0 in=c icon=I_Part"
  seq 1 $((n - 1)) | awk '{ printf "node n%d in=c icon=I_Part parent=n%d\n", $1, $1 - 1 }'
  echo "draw W"; } >"$work/chain.vek"
script_bytes=$(wc -c <"$work/chain.vek")
check "a chain $n deep" "$work/chain.vek" $((3 * script_bytes)) "(depth $((n - 1))) n$((n - 1))  I_Part"

long=$(head -c 100000 /dev/zero | tr '\0' x)
{ echo "open W"; echo "container c in=W"; echo "node $long in=c icon=I_Part"
  seq 1 2000 | awk '{ printf "node n%d in=c icon=I_Part\n", $1 }'
  echo "draw W"; } >"$work/wide.vek"
script_bytes=$(wc -c <"$work/wide.vek")
check "a long name among 2000 nodes" "$work/wide.vek" $((3 * script_bytes)) "    n2000                                             I_Part"
exit $failed
