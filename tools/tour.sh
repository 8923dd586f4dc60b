#!/usr/bin/env bash
# Builds the library and its examples, then runs the example tour.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build-tour -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_EXAMPLES=ON >/dev/null
cmake --build build-tour
bash examples/run_tour.sh build-tour/examples
