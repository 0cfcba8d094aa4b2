#!/usr/bin/env bash
# The demo: builds the toolkit, checks the example project and stamps it into the setup program
# with the author tool, then runs that program under Wine on a virtual display, reads its window
# as a user would see it, takes a screenshot, and closes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${BW_BUILD_ROOT:-$root/build}
bin=$build_root/win32
demo=$build_root/demo
project=$root/examples/hello/hello.bwp

bash "$root/scripts/bootstrap.sh"
bash "$root/scripts/build.sh" win32

. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$build_root"
run() { "$root/scripts/wine-run.sh" "$@"; }

mkdir -p "$demo"
echo
echo "== The author checks the project and stamps it into the setup program"
run "$bin/toolkit/bwproject.exe" check "$project"
run "$bin/toolkit/bwproject.exe" stamp "$project" "$bin/toolkit/bwsetup.exe" "$demo/HelloSetup.exe"
echo
echo "== The project the stamped program carries"
run "$bin/toolkit/bwproject.exe" show "$demo/HelloSetup.exe"

echo
echo "== The user starts it; this is what its window shows"
WINEDEBUG=-all wine "$demo/HelloSetup.exe" </dev/null >"$demo/setup.log" 2>&1 &
setup_pid=$!
robot=$bin/tests/e2e/robot.exe
run "$robot" list --title "Hello Setup" --timeout 60
xwd -root -silent | convert xwd:- "$demo/HelloSetup.png"
echo "(screenshot: $demo/HelloSetup.png)"
run "$robot" click --title "Hello Setup" --button "Close" >/dev/null
status=0
wait "$setup_pid" || status=$?
echo
echo "The setup program ended with exit code $status."
[ "$status" -eq 0 ]
