#!/usr/bin/env bash
# The installer benchmark in one command: prerequisites (NSIS among them), the toolkit built in a
# build tree of its own (Release, 32-bit), a Wine prefix and display of its own, then
# bench_installer.py. Extra arguments go to the script (e.g. --runs 3, --keep).
#   bash bench/installer/run.sh [--runs N]
# Environment: BW_BENCH_ROOT (default build/bench) holds the toolkit build (win32/), the Wine
# prefix and display's logs (env/), the payload, the distributions and bench.log (work/); each
# of the three may be put elsewhere with BW_BENCH_BUILD, BW_BENCH_ENV, BW_BENCH_WORK.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${BW_BENCH_ROOT:-$root/build/bench}
build=${BW_BENCH_BUILD:-$bench/win32}
env=${BW_BENCH_ENV:-$bench/env}
work=${BW_BENCH_WORK:-$bench/work}
mkdir -p "$bench"
bash "$root/scripts/bootstrap.sh"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release >"$bench/configure.log" 2>&1 || { cat "$bench/configure.log"; exit 1; }
fi
echo "bench: building the toolkit in $build"
cmake --build "$build" -j"$(nproc)" --target bwsetup BrackwenLoadProgram bwproject uninstall robot

source "$root/scripts/wine-env.sh"
wine_env_start "$env"
trap 'wine_env_stop || true' EXIT
rc=0
python3 "$root/bench/installer/bench_installer.py" --toolkit "$build/toolkit" \
  --robot "$build/tests/e2e/robot.exe" --work "$work" "$@" || rc=$?
exit $rc
