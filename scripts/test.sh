#!/usr/bin/env bash
# Builds everything and runs every test suite of every build: the Windows builds under Wine
# (private prefix, virtual display), the native build with the sanitizers and the fuzz targets.
# Prints "N passed, N failed" last; the exit status is the result.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${BW_BUILD_ROOT:-$root/build}

bash "$root/scripts/bootstrap.sh" || exit 1
bash "$root/scripts/build.sh" win32 win64 native || { echo "0 passed, 1 failed"; exit 1; }

. "$root/scripts/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$build_root" || { echo "0 passed, 1 failed"; exit 1; }

passed=0 failed=0
for build in win32 win64 native; do
  echo "test: $build"
  log=$build_root/logs/ctest-$build.log
  # Programs with windows run one at a time: they share one display and one desktop.
  (cd "$build_root/$build" && ctest --output-on-failure --timeout 900) 2>&1 | tee "$log"
  # "100% tests passed, 0 tests failed out of 3"
  summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$summary" ]; then
    echo "test: $build ran no tests"
    failed=$((failed + 1))
    continue
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
