#!/bin/sh
# The user's language as Wine reports it for a system's locale. The locales are compiled into the
# build tree (LOCPATH), so nothing is written to the host.
# Usage: user_language_test.sh WORKDIR PROBE.exe
set -eu
work=$1 probe=$2
mkdir -p "$work"
status=0
for case in "pt_PT Portugese" "pt_BR Portugese" "nl_NL English" "fr_FR French" "en_US English"; do
  set -- $case
  locale=$1 expected="$2 $2"
  [ -d "$work/$locale.UTF-8" ] || localedef -i "$locale" -f UTF-8 "$work/$locale.UTF-8" >/dev/null 2>&1 || true
  got=$(LOCPATH=$work LC_ALL=$locale.UTF-8 timeout 60 wine "$probe" </dev/null 2>/dev/null | tr -d '\r')
  if [ "$got" = "$expected" ]; then
    echo "ok: $locale gives $got"
  else
    echo "FAILED: $locale gives '$got', expected '$expected'"
    status=1
  fi
done
exit $status
