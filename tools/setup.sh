#!/usr/bin/env bash
# Installs with apt whatever this Debian machine lacks to build, test and benchmark
# the library. Safe to run again: it installs only missing packages.
set -euo pipefail

# clang-16 and clang-19 are the clang versions the library is tested with besides
# g++ (tools/test.sh has a clang 16 leg); libclang-rt-16-dev holds clang 16's
# libFuzzer and sanitizer runtimes (the fuzz leg).
packages=(g++ clang-16 libclang-rt-16-dev clang-19 cmake ninja-build pkgconf python3 libgtest-dev libbenchmark-dev
          libfmt-dev libabsl-dev libtbb-dev libconcurrentqueue-dev libfast-float-dev libdouble-conversion-dev
          libdw-dev libelf-dev zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
