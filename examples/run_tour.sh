#!/usr/bin/env bash
# Runs the example programs in tour order and shows what each prints.
#
#   examples/run_tour.sh [--check] [DIR]
#
# DIR is where the examples were built (default: build/examples). With --check the
# output is kept short and the script fails if an example ends with another exit
# status than the one expected.
set -u
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
dir=${1:-"$(cd "$(dirname "$0")/.." && pwd)/build/examples"}

failures=0
# name, expected exit status, arguments
run() {
  local name=$1 expected=$2
  shift 2
  local exe="$dir/$name"
  if [ ! -x "$exe" ]; then
    echo "missing: $exe (build first: cmake -S . -B build -G Ninja && ninja -C build)" >&2
    failures=$((failures + 1))
    return
  fi
  echo "=== $name$(printf " %q" "$@")"
  if [ "$expected" -ne 0 ]; then
    echo "(this run ends in an error on purpose: it shows how a failure is reported; exit status $expected expected)"
  fi
  local output status
  output=$("$exe" "$@" 2>&1)
  status=$?
  if [ $check -eq 0 ]; then
    printf '%s\n' "$output"
  fi
  echo "--- exit status $status"
  if [ "$status" -ne "$expected" ]; then
    echo "FAILED: $name exited with $status, expected $expected" >&2
    printf '%s\n' "$output" >&2
    failures=$((failures + 1))
  fi
  echo
}

run hello 0
run formatting 0
run collections 0
run args 0 one "two words" three
run result_main 0 6 7
run result_main 1 6 x
files_dir=$(mktemp -d)
run files 0 "$files_dir"
rm -rf "$files_dir"
run processes 0

if [ $failures -ne 0 ]; then
  echo "$failures example(s) failed" >&2
  exit 1
fi
