#!/usr/bin/env bash
# Every program we ship must start on a bare Windows: it may import system DLLs only (the C++
# run time, zlib and the thread library are linked in). Usage: check_imports.sh OBJDUMP EXE...
set -u
objdump=$1; shift
# System DLLs of every Windows version we support.
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|ole32|oleaut32|shell32|shlwapi|advapi32|version|msvcrt|ws2_32|mpr|rpcrt4|uxtheme|winmm|userenv|crypt32|imm32)\.dll$'
status=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if [ -z "$dlls" ]; then
    echo "FAIL $exe: objdump found no imports at all"
    status=1
    continue
  fi
  bad=$(tr 'A-Z' 'a-z' <<<"$dlls" | grep -Ev "$allowed")
  if [ -n "$bad" ]; then
    echo "FAIL $exe imports non-system DLLs:" $bad
    status=1
  else
    echo "ok   $exe:" $(tr 'A-Z' 'a-z' <<<"$dlls" | sort | tr '\n' ' ')
  fi
done
exit $status
