// Parsing numbers from text against strtod, fast_float and std::from_chars.
//
// Three workloads, each over the same strings for every contender:
//   Double17  random doubles printed with 17 significant digits ("%.17g")
//   Short     short decimals such as "3.25" and "0.1"
//   U64       random u64 values in decimal
//   Long      random doubles written out exactly ("%.700g": hundreds of digits)
//   BigFrac   values above 1e10 with a fraction of 200 random digits
//   Halfway   the exact midpoints between two neighbouring doubles (their whole
//             decimal expansion, then one more digit 1 or none: just above or exactly
//             halfway), the inputs on which the exact comparison runs to the end
// Each iteration parses all strings of the workload; compare the times per string.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_BENCHES=ON
//   ninja -C build-rel bench_parse_bench && build-rel/benches/bench_parse_bench
#include <benchmark/benchmark.h>
#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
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

constexpr size_t LONG_COUNT = 1000;

std::vector<std::string> longs() {
  std::mt19937_64 rng(700);
  std::vector<std::string> out;
  std::vector<char> buf(1200);
  while (out.size() < LONG_COUNT) {
    // Magnitudes from 1e-30 to 1e30, so that the expansions are long on both sides.
    double d = std::ldexp(double(rng() >> 11) / double(uint64_t(1) << 53) + 0.5, int(rng() % 200) - 100);
    std::snprintf(buf.data(), buf.size(), "%.700g", d);
    out.emplace_back(buf.data());
  }
  return out;
}

std::vector<std::string> big_fracs() {
  std::mt19937_64 rng(10);
  std::vector<std::string> out;
  while (out.size() < LONG_COUNT) {
    std::string s = std::to_string(10000000000ull + rng() % 900000000000ull) + ".";
    for (int i = 0; i < 200; ++i) s += char('0' + rng() % 10);
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> halfways() {
  std::mt19937_64 rng(2);
  std::vector<std::string> out;
  std::vector<char> buf(1200);
  while (out.size() < LONG_COUNT) {
    double d = std::ldexp(double(rng() >> 11) / double(uint64_t(1) << 53) + 0.5, int(rng() % 200) - 100);
    // The midpoint has 54 significant bits: exact in the 64-bit long double.
    long double mid = ((long double)d + (long double)std::nextafter(d, 1e300)) / 2;
    std::snprintf(buf.data(), buf.size(), "%.760Lg", mid);
    std::string s(buf.data());
    if (out.size() % 2) s += "1";  // just above the midpoint (when the expansion is exact)
    out.push_back(s);
  }
  return out;
}

const std::vector<std::string>& workload(int which) {
  static const std::vector<std::string> d = doubles17(), s = shorts(), u = u64s(), l = longs(), b = big_fracs(),
                                        h = halfways();
  const std::vector<std::string>* all[] = {&d, &s, &u, &l, &b, &h};
  return *all[which];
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
void Long_zorv(benchmark::State& st) { run(st, 3, zorv_double); }
void Long_strtod(benchmark::State& st) { run(st, 3, strtod_double); }
void Long_fast_float(benchmark::State& st) { run(st, 3, fast_float_double); }
void BigFrac_zorv(benchmark::State& st) { run(st, 4, zorv_double); }
void BigFrac_strtod(benchmark::State& st) { run(st, 4, strtod_double); }
void BigFrac_fast_float(benchmark::State& st) { run(st, 4, fast_float_double); }
void Halfway_zorv(benchmark::State& st) { run(st, 5, zorv_double); }
void Halfway_strtod(benchmark::State& st) { run(st, 5, strtod_double); }
void Halfway_fast_float(benchmark::State& st) { run(st, 5, fast_float_double); }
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
BENCHMARK(Long_zorv);
BENCHMARK(Long_strtod);
BENCHMARK(Long_fast_float);
BENCHMARK(BigFrac_zorv);
BENCHMARK(BigFrac_strtod);
BENCHMARK(BigFrac_fast_float);
BENCHMARK(Halfway_zorv);
BENCHMARK(Halfway_strtod);
BENCHMARK(Halfway_fast_float);
BENCHMARK(U64_zorv);
BENCHMARK(U64_from_chars);
BENCHMARK(U64_strtoull);

BENCHMARK_MAIN();
