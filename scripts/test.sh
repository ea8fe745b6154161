#!/usr/bin/env bash
# Installs what is missing, checks the layout of every C++ file (scripts/format-check.sh), builds
# everything with the sanitizers in build/test (a compiler warning fails the build) and runs the
# tests, then every test once more under ThreadSanitizer (scripts/tsan.sh), then the fuzz targets
# (scripts/fuzz.sh).
#
#   scripts/test.sh                          every test, the ThreadSanitizer run, the fuzz targets
#   scripts/test.sh <ctest arguments>        only the tests they select, nothing more
#   scripts/test.sh --fuzz <ctest arguments> the tests they select, then the fuzz targets
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fuzz=1
tsan=1
if [ $# -gt 0 ]; then
  fuzz=0
  tsan=0
  if [ "$1" = "--fuzz" ]; then
    fuzz=1
    shift
  fi
fi
"$top/scripts/setup.sh"
"$top/scripts/format-check.sh"
build="$top/build/test"
cmake --log-level=WARNING -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_SANITIZE=ON -DKQ_WERROR=ON
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

# ThreadSanitizer: a second build of its own, every test again; a report fails the run.
if [ "$tsan" -eq 1 ]; then
  "$top/scripts/tsan.sh"
fi

if [ "$fuzz" -eq 1 ]; then
  "$top/scripts/fuzz.sh"
fi
