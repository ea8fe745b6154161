#!/usr/bin/env bash
# Builds everything with ThreadSanitizer in build/tsan (no AddressSanitizer; a compiler warning
# fails the build) and runs the tests there. Any report fails the run, also one from a program
# that a test started (the helper on its private bus, the application, the tools): every
# process writes its reports to build/tsan/reports/, and one started through pkexec, which
# clears the environment, ends with the sanitizer's failure status. tests/support/tsan.supp,
# built into every program, suppresses reports inside uninstrumented system libraries only.
#
#   scripts/tsan.sh                    every test
#   scripts/tsan.sh <ctest arguments>  only the tests they select
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/tsan"
cmake --log-level=WARNING -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_TSAN=ON -DKQ_WERROR=ON
cmake --build "$build" -j "$(nproc)"

reports="$build/reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="log_path=$reports/tsan second_deadlock_stack=1"
cd "$build"
status=0
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
shopt -s nullglob
found=("$reports"/tsan.*)
if [ ${#found[@]} -gt 0 ]; then
  echo "tsan: ${#found[@]} process(es) reported; the reports follow" >&2
  cat "${found[@]}" >&2
  status=1
fi
exit "$status"
