#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from the layout of .clang-format, and names each such
# file with what clang-format would change; `scripts/format-check.sh --fix` rewrites them instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "format-check: the files above differ from .clang-format; scripts/format-check.sh --fix lays them out" >&2
  exit 1
fi
