#!/usr/bin/env bash
# Configures and builds the toolkit: the 32-bit Windows build (the one that ships and that the
# end-to-end tests run), the 64-bit Windows build, and the native build of the portable core
# with the sanitizers. Usage: scripts/build.sh [win32|win64|native]...  (default: all three)
# BW_TARGETS="a b" builds only those targets (and what they need).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${BW_BUILD_ROOT:-$root/build}
jobs=${BW_JOBS:-$(nproc)}

configure() {
  local name=$1; shift
  local dir=$build_root/$name
  # Configured every time (quick once the cache exists): a build tree made before programs were
  # added to the project must learn of them before a target is asked for by name.
  cmake -S "$root" -B "$dir" "$@" >"$build_root/configure-$name.log" 2>&1 ||
    { cat "$build_root/configure-$name.log"; return 1; }
  echo "build: $name"
  cmake --build "$dir" -j "$jobs" ${BW_TARGETS:+--target $BW_TARGETS}
}

mkdir -p "$build_root"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(win32 win64 native)
for t in "${targets[@]}"; do
  case $t in
    win32) configure win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release ;;
    win64) configure win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release ;;
    native) configure native -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug ;;
    *) echo "build: unknown build $t (win32, win64 or native)" >&2; exit 2 ;;
  esac
done
