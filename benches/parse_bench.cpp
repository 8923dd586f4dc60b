// Parsing numbers from text against strtod, fast_float and std::from_chars.
//
// Three workloads, each over the same strings for every contender:
//   Double17  random doubles printed with 17 significant digits ("%.17g")
//   Short     short decimals such as "3.25" and "0.1"
//   U64       random u64 values in decimal
// Each iteration parses all strings of the workload; compare the times per string.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_BENCHES=ON
//   ninja -C build-rel bench_parse_bench && build-rel/benches/bench_parse_bench
#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zorv/core/num/from_str.hpp"

namespace {

constexpr size_t COUNT = 10000;

std::vector<std::string> doubles17() {
  std::mt19937_64 rng(17);
  std::vector<std::string> out;
  char buf[40];
  while (out.size() < COUNT) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, 8);
    if (d - d != 0) continue;  // no infinities or NaNs
    std::snprintf(buf, sizeof buf, "%.17g", d);
    out.emplace_back(buf);
  }
  return out;
}

std::vector<std::string> shorts() {
  std::mt19937_64 rng(3);
  std::vector<std::string> out;
  char buf[40];
  while (out.size() < COUNT) {
    // "3.25", "0.1", "12.5", "0.75", "100.125", ...
    const unsigned whole = rng() % 4 == 0 ? 0 : unsigned(rng() % 1000);
    const int places = 1 + int(rng() % 3);
    const unsigned frac = unsigned(rng() % (places == 1 ? 10 : places == 2 ? 100 : 1000));
    std::snprintf(buf, sizeof buf, "%u.%0*u", whole, places, frac);
    out.emplace_back(buf);
  }
  return out;
}

std::vector<std::string> u64s() {
  std::mt19937_64 rng(64);
  std::vector<std::string> out;
  for (size_t i = 0; i < COUNT; ++i) out.push_back(std::to_string(rng()));
  return out;
}

const std::vector<std::string>& workload(int which) {
  static const std::vector<std::string> d = doubles17(), s = shorts(), u = u64s();
  return which == 0 ? d : which == 1 ? s : u;
}

template <class F>
void run(benchmark::State& state, int which, F parse) {
  const auto& inputs = workload(which);
  for (auto _ : state) {
    for (const std::string& s : inputs) benchmark::DoNotOptimize(parse(s));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(inputs.size()));
}

double zorv_double(const std::string& s) { return zorv::parse<double>(std::string_view(s)).value(); }
double strtod_double(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
double fast_float_double(const std::string& s) {
  double d = 0;
  fast_float::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}
double from_chars_double(const std::string& s) {
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return d;
}

uint64_t zorv_u64(const std::string& s) { return zorv::parse<uint64_t>(std::string_view(s)).value(); }
uint64_t from_chars_u64(const std::string& s) {
  uint64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}
uint64_t strtoull_u64(const std::string& s) { return std::strtoull(s.c_str(), nullptr, 10); }

void Double17_zorv(benchmark::State& st) { run(st, 0, zorv_double); }
void Double17_strtod(benchmark::State& st) { run(st, 0, strtod_double); }
void Double17_fast_float(benchmark::State& st) { run(st, 0, fast_float_double); }
void Double17_from_chars(benchmark::State& st) { run(st, 0, from_chars_double); }
void Short_zorv(benchmark::State& st) { run(st, 1, zorv_double); }
void Short_strtod(benchmark::State& st) { run(st, 1, strtod_double); }
void Short_fast_float(benchmark::State& st) { run(st, 1, fast_float_double); }
void Short_from_chars(benchmark::State& st) { run(st, 1, from_chars_double); }
void U64_zorv(benchmark::State& st) { run(st, 2, zorv_u64); }
void U64_from_chars(benchmark::State& st) { run(st, 2, from_chars_u64); }
void U64_strtoull(benchmark::State& st) { run(st, 2, strtoull_u64); }

}  // namespace

BENCHMARK(Double17_zorv);
BENCHMARK(Double17_strtod);
BENCHMARK(Double17_fast_float);
BENCHMARK(Double17_from_chars);
BENCHMARK(Short_zorv);
BENCHMARK(Short_strtod);
BENCHMARK(Short_fast_float);
BENCHMARK(Short_from_chars);
BENCHMARK(U64_zorv);
BENCHMARK(U64_from_chars);
BENCHMARK(U64_strtoull);

BENCHMARK_MAIN();
