#!/usr/bin/env bash
# Builds and runs the whole test suite four times: a normal build (with the
# benchmarks compiled, and the install check), a build under AddressSanitizer and
# UndefinedBehaviorSanitizer, a build under ThreadSanitizer, and a release build with
# clang 16 (the oldest supported clang); then runs each fuzz target for a bounded
# number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_BUILD_TESTS=ON -DZORV_BUILD_EXAMPLES=ON -DZORV_BUILD_BENCHES=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORV_SANITIZE=ON -DZORV_TSAN=OFF -DZORV_BUILD_TESTS=ON -DZORV_BUILD_EXAMPLES=OFF -DZORV_BUILD_BENCHES=OFF >/dev/null
cmake --build build-asan -j "$jobs"
# Allocation-failure tests ask the allocator for absurd sizes on purpose.
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
echo "== ThreadSanitizer build"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORV_TSAN=ON -DZORV_SANITIZE=OFF -DZORV_BUILD_TESTS=ON -DZORV_BUILD_EXAMPLES=OFF -DZORV_BUILD_BENCHES=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=allocator_may_return_null=1:halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs"
echo "== clang 16 build"
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DZORV_SANITIZE=OFF -DZORV_TSAN=OFF -DZORV_BUILD_TESTS=ON -DZORV_BUILD_EXAMPLES=OFF -DZORV_BUILD_BENCHES=OFF >/dev/null
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure -j "$jobs"
echo "== fuzz targets (clang 16, libFuzzer)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DZORV_BUILD_FUZZ=ON -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_EXAMPLES=OFF -DZORV_BUILD_BENCHES=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target zorv_fuzz
# A bounded run of each target from its seed corpus (seconds each). The inputs the
# fuzzer finds go to a scratch corpus; a crash or a failed check ends the leg with
# the fuzzer's report and the input saved as build-fuzz/crash-<name>-*.
for target in build-fuzz/tests/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  rm -rf "build-fuzz/corpus/$name" && mkdir -p "build-fuzz/corpus/$name"
  seeds=()
  [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
  if ! "$target" -runs=50000 -seed=1 -artifact_prefix="build-fuzz/crash-$name-" \
       "build-fuzz/corpus/$name" "${seeds[@]}" >"build-fuzz/fuzz-$name.log" 2>&1; then
    tail -n 40 "build-fuzz/fuzz-$name.log"
    echo "fuzz_$name failed"
    exit 1
  fi
  echo "fuzz_$name: $(tail -n 1 "build-fuzz/fuzz-$name.log")"
done
echo "== all tests passed"
