#!/usr/bin/env bash
# The default session under valgrind: no memory error, no leak.
set -u
# Status 77 tells CTest the test was skipped; CI installs every tool it needs,
# so there a missing one fails the test.
skip() { [ "${CI:-}" = true ] && exit 1; exit 77; }
command -v valgrind >/dev/null || { echo "valgrind is not installed: skipped"; skip; }
exec valgrind --quiet --error-exitcode=1 --leak-check=full "$1" --color=never >/dev/null
