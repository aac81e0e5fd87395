#!/usr/bin/env bash
# Checks that a program is a 32-bit Windows program of the given subsystem
# that imports only the given system DLLs.
#   check-exe.sh EXE [SUBSYSTEM [DLL...]]
# SUBSYSTEM is GUI (the default) or console; the default DLLs are korvane.exe's.
set -u
exe=${1:?usage: check-exe.sh EXE [GUI|console [DLL...]]}
subsystem=${2:-GUI}
shift $(( $# >= 2 ? 2 : 1 ))
allowed=${*:-KERNEL32.dll USER32.dll GDI32.dll SHELL32.dll ADVAPI32.dll msvcrt.dll}
fail=0
kind=$(file -b "$exe")
case "$kind" in
  "PE32 executable ($subsystem) Intel 80386"*) ;;
  *) echo "not a 32-bit $subsystem program: $kind"; fail=1 ;;
esac
dlls=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}')
[ -n "$dlls" ] || { echo "no imports found"; fail=1; }
for dll in $dlls; do
  ok=0
  for a in $allowed; do [ "${dll,,}" = "${a,,}" ] && ok=1; done
  [ $ok = 1 ] || { echo "imports a DLL it should not: $dll"; fail=1; }
done
[ $fail = 0 ] && echo "ok: $kind; imports: $(echo $dlls)"
exit $fail
