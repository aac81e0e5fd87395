#!/usr/bin/env bash
# Checks that korvane-peer.exe is a 32-bit console program importing system DLLs only.
set -u
exe=${1:?usage: check-peer-exe.sh korvane-peer.exe}
fail=0
kind=$(file -b "$exe")
case "$kind" in
  "PE32 executable (console) Intel 80386"*) ;;
  *) echo "not a 32-bit console program: $kind"; fail=1 ;;
esac
allowed="KERNEL32.dll ADVAPI32.dll msvcrt.dll"
dlls=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}')
[ -n "$dlls" ] || { echo "no imports found"; fail=1; }
for dll in $dlls; do
  ok=0
  for a in $allowed; do [ "${dll,,}" = "${a,,}" ] && ok=1; done
  [ $ok = 1 ] || { echo "imports a DLL that is not a system one: $dll"; fail=1; }
done
[ $fail = 0 ] && echo "ok: $kind; imports: $(echo $dlls)"
exit $fail
