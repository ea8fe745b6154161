#!/usr/bin/env bash
# Builds the Release configuration in build/release and runs every benchmark program of
# tests/bench, one after the other, so that no two share the machine; then prints one table of
# their ratios, each beside its goal. A program's whole output is kept in build/release/bench/.
# Arguments (Google Benchmark's flags) go to every program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
build="$top/build/release"
cmake --log-level=WARNING -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build "$build" -j "$(nproc)" --target benchmarks

logs="$build/bench"
mkdir -p "$logs"
mapfile -t programs <"$build/tests/bench/benchmarks.txt"
rows="$logs/ratios.tsv"
: >"$rows"
failed=()
for program in "${programs[@]}"; do
  [ -n "$program" ] || continue
  name=$(basename "$program")
  echo "bench: $name (output in $logs/$name.log)"
  status=0
  "$program" "$@" >"$logs/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
    echo "bench: $name ended with exit code $status"
    tail -n 5 "$logs/$name.log"
  fi
  found=$(sed -n $'s/^ratio\t/'"$name"$'\t/p' "$logs/$name.log")
  if [ -n "$found" ]; then
    printf '%s\n' "$found" >>"$rows"
  else
    printf '%s\t(no ratio reported)\t-\t-\n' "$name" >>"$rows"
  fi
done

echo
awk -F '\t' '
  function met(ratio, goal,   bound) {
    if (ratio == "-" || goal == "-") return "not measured"
    bound = substr(goal, 4) + 0
    if (substr(goal, 1, 2) == ">=") return ratio + 0 >= bound ? "met" : "MISSED"
    return ratio + 0 <= bound ? "met" : "MISSED"
  }
  {
    program[NR] = $1; what[NR] = $2; ratio[NR] = $3; goal[NR] = $4; verdict[NR] = met($3, $4)
    if (length($1) > wp) wp = length($1)
    if (length($2) > ww) ww = length($2)
  }
  END {
    fmt = "%-" wp "s  %-" ww "s  %8s  %-8s  %s\n"
    printf fmt, "program", "comparison", "ratio", "goal", ""
    for (i = 1; i <= NR; ++i) printf fmt, program[i], what[i], ratio[i], goal[i], verdict[i]
  }' "$rows"

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: failed: ${failed[*]}"
  exit 1
fi
