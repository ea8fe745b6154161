#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build/fuzz (a compiler warning fails the
# build) and runs each for a bounded time, all at once; any crash, leak or sanitizer finding
# makes the script fail.
# FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/fuzz"
seconds=${FUZZ_SECONDS:-20}

cmake --log-level=WARNING -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKQ_SANITIZE=ON -DKQ_FUZZ=ON \
  -DKQ_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-O1 -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link" \
  -DBUILD_TESTING=ON
mapfile -t targets < <(cd "$top/tests/fuzz" && ls -1 ./*_fuzz.cpp | sed 's|^\./||; s|\.cpp$||')
if ! cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" ovpackage fuzz_seeds >"$build/build.log" 2>&1; then
  tail -n 50 "$build/build.log"
  exit 1
fi

# Seeds: real packages of every layout, made by the package tool, a few kq77 streams, and the
# sample catalogue's replies and file lists, a settings file and status files as the
# application writes them (fuzz_seeds).
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/tree/Foo.vst3/Contents" "$seeds/package" "$seeds/kq77"
printf 'plist %.0s' $(seq 1 40) >"$seeds/tree/Foo.vst3/Contents/Info.plist"
head -c 3000 "$build/tests/fuzz/${targets[0]}" >"$seeds/tree/Foo.vst3/Contents/Foo.so"
printf 'echo done\n' >"$seeds/post.sh"
for layout in 2 3 oldest; do
  "$build/tools/ovpackage/ovpackage" create "$seeds/package/foo-$layout.ovpackage" "$seeds/tree" \
    --layout "$layout" --location vst3 >/dev/null
done
"$build/tools/ovpackage/ovpackage" create "$seeds/package/scripted.ovpackage" "$seeds/tree" \
  --post "$seeds/post.sh" >/dev/null
printf 'kq77\000\000\000\001\100a\000' >"$seeds/kq77/literal"
printf 'kq77\000\000\000\007\060ab\003\002\000' >"$seeds/kq77/repeat"
mkdir -p "$seeds/bundle_import"
{ printf 'kqbd\000\000\000\000\000\000\000\002\000\000\000\005reply'
  cat "$seeds/package/foo-2.ovpackage" "$seeds/package/foo-3.ovpackage"; } >"$seeds/bundle_import/two.ovbundle"
"$build/tests/fuzz/fuzz_seeds" "$seeds"

seedsFor() {
  case "$1" in
    package_*) echo "$seeds/package" ;;
    kq77_*) echo "$seeds/kq77" ;;
    *) echo "$seeds/${1%_fuzz}" ;;
  esac
}

mkdir -p "$build/artifacts"
# The targets' sandbox folders lie here, so that one a crashed target left goes with the next run.
rm -rf "$build/tmp"
mkdir -p "$build/tmp"
export TMPDIR="$build/tmp"
pids=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # shellcheck disable=SC2046
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=20 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=0 "$corpus" $(seedsFor "$target") \
    >"$build/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz: ${targets[$i]}: no findings"
  else
    echo "fuzz: ${targets[$i]}: FAILED, see $build/${targets[$i]}.log"
    tail -n 30 "$build/${targets[$i]}.log"
    failed=1
  fi
done
exit "$failed"
