#!/usr/bin/env bash
# The demo: installs what is needed, builds the toolkit and the demo's own program (32-bit), then
# under Wine on a virtual display: the author builds the distribution of examples/demo/demo.bwp
# with one command, the user installs it by starting its setup.exe, the script prints what was
# installed (files, registry values, shortcuts, the Add/Remove entry), the user removes it from
# the list of installed programs, and the script prints what is left: nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${BW_BUILD_ROOT:-$root/build}

bash "$root/scripts/bootstrap.sh"
# Only what the demo runs: the toolkit, the robot that answers message boxes, the demo itself.
BW_TARGETS="bwsetup bwproject BrackwenLoadProgram uninstall robot demo" \
  bash "$root/scripts/build.sh" win32

. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$build_root"
BW_BUILD_DIR=$build_root/win32 python3 "$root/tests/e2e/demo.py"
