#!/usr/bin/env bash
# Checks what a Windows DLL of the module imports: functions of the host's DLL
# and of the C and C++ run-times only, and nothing that loads a library or
# starts or waits for a thread. The module's static initialisers run in
# DllMain, under the loader lock, where either could deadlock; the module
# needs neither anywhere.
#   check-dll-imports.sh MODULE.dll HOST.dll
set -euo pipefail
dll=$1
host=$2
dump=$("${OBJDUMP:-objdump}" -p "$dll")
allowed="KERNEL32.dll msvcrt.dll ucrtbase.dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll $host"
ok=1
for name in $(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
  case " $allowed " in
    *" $name "*) ;;
    *" api-ms-win-crt-"*) ;;
    *) echo "$dll imports from $name"; ok=0 ;;
  esac
done
# Imported functions follow their DLL's name line as "<vma> <hint> <name>".
forbidden='^(LoadLibrary|LoadPackagedLibrary|LdrLoadDll|CreateThread|CreateRemoteThread|_beginthread|pthread_create|WaitFor|SignalObjectAndWait|MsgWaitFor)'
imported=$(printf '%s\n' "$dump" |
  awk '/^[[:space:]]*DLL Name:/ {on=1; next} on && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print $3}')
[ -n "$imported" ] || { echo "no imported functions found in $dll"; exit 1; }
bad=$(printf '%s\n' "$imported" | grep -E "$forbidden" || true)
if [ -n "$bad" ]; then
  echo "$dll imports what loads libraries or starts or waits for threads:"
  printf '  %s\n' $bad
  ok=0
fi
[ $ok = 1 ] && echo "imports of $dll: the host, the run-times and nothing that loads or waits"
[ $ok = 1 ]
