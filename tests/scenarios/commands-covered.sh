#!/usr/bin/env bash
# Every command of the script language is played by at least one scenario.
#   commands-covered.sh PARSER_SOURCE SCENARIO_DIR
set -u
verbs=$(grep -oE '^ *\{"[a-z-]+",$|^ *\{"[a-z-]+", Verb::' "$1" | grep -oE '"[a-z-]+"' | tr -d '"')
[ -n "$verbs" ] || { echo "no command found in $1"; exit 1; }
missing=0
for verb in $verbs; do
  if ! grep -qE "^[[:space:]]*$verb([[:space:]]|$)" "$2"/*.vek; then
    echo "no scenario plays '$verb'"
    missing=1
  fi
done
exit $missing
