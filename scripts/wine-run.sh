#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest and the scripts: the private prefix of the build
# tree, no Wine debug output, and the program's output through files (Wine's helper processes
# inherit the first program's handles, so a pipe could be held open forever).
set -u
: "${WINEPREFIX:?WINEPREFIX must name the private Wine prefix (scripts/test.sh sets it)}"
export WINEDEBUG=${WINEDEBUG:--all}
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
wine=wine
case "$1" in *.exe) ;; *) [ -e "$1.exe" ] && set -- "$1.exe" "${@:2}" ;; esac
timeout --kill-after=10 "${BW_WINE_TIMEOUT:-600}" "$wine" "$@" </dev/null >"$out" 2>"$err"
rc=$?
cat "$out"
cat "$err" >&2
exit $rc
