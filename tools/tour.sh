#!/usr/bin/env bash
# Builds the library and its examples, then runs the example tour.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_BUILD_TESTS=OFF >/dev/null
cmake --build build
bash examples/run_tour.sh build/examples
