#!/usr/bin/env bash
# The default session under valgrind: no memory error, no leak.
set -u
command -v valgrind >/dev/null || { echo "valgrind is not installed: skipped"; exit 77; }
exec valgrind --quiet --error-exitcode=1 --leak-check=full "$1" --color=never >/dev/null
