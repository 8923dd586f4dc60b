// Float formatting against std::to_chars, {fmt} and snprintf, each formatting the
// same values into a reused buffer:
//
//   shortest Display of random doubles in [0, 1)   "{}"      vs to_chars, fmt "{}", "%.17g"
//   LowerExp of random double bit patterns          "{:e}"    vs to_chars scientific
//   Display, precision 3, doubles in [0, 10^6)      "{:.3}"   vs fmt "{:.3f}", "%.3f"
//   LowerExp, precision 16, random doubles in [0,1) "{:.16e}" vs fmt "{:.16e}", "%.16e"
//   Debug of random floats in [0, 1)                "{:?}"    vs to_chars, fmt "{}"
//
// and the share of values on which the Grisu fast path declines (counter
// "declined_pct"). Build and run:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BUILD_BENCHES=ON
//   ninja -C build-rel bench_float_bench && build-rel/benches/bench_float_bench
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/num/flt2dec/strategy/grisu.hpp"

namespace {

constexpr size_t N = 4096;

template <class T, class Gen>
std::vector<T> make(Gen gen) {
  std::mt19937_64 rng(42);
  std::vector<T> v(N);
  for (auto& x : v) x = gen(rng);
  return v;
}

double unit(std::mt19937_64& rng) { return double(rng() >> 11) / double(1ull << 53); }

const std::vector<double> UNIT = make<double>(unit);
const std::vector<double> MILLION = make<double>([](std::mt19937_64& r) { return unit(r) * 1e6; });
const std::vector<double> BITS = make<double>([](std::mt19937_64& r) {
  for (;;) {
    double v = std::bit_cast<double>(r());
    if (std::isfinite(v)) return v;
  }
});
const std::vector<float> FLOATS = make<float>([](std::mt19937_64& r) { return float(unit(r)); });

// Runs `one(x)` over the values, counting items.
template <class T, class F>
void loop(benchmark::State& state, const std::vector<T>& values, F one) {
  for (auto _ : state)
    for (T x : values) one(x);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

// zorv: zorv::write into a reused String.
#define ZORV_BENCH(name, values, spec)                         \
  void name(benchmark::State& state) {                         \
    zorv::String s;                                            \
    s.reserve(512);                                            \
    loop(state, values, [&](auto x) {                          \
      s.clear();                                               \
      (void)zorv::write(s, spec, x);                           \
      benchmark::DoNotOptimize(s.data());                      \
    });                                                        \
  }                                                            \
  BENCHMARK(name)

// {fmt}: fmt::format_to into a reused memory_buffer.
#define FMT_BENCH(name, values, spec)                          \
  void name(benchmark::State& state) {                         \
    fmt::memory_buffer buf;                                    \
    loop(state, values, [&](auto x) {                          \
      buf.clear();                                             \
      fmt::format_to(std::back_inserter(buf), spec, x);        \
      benchmark::DoNotOptimize(buf.data());                    \
    });                                                        \
  }                                                            \
  BENCHMARK(name)

#define SNPRINTF_BENCH(name, values, spec)                     \
  void name(benchmark::State& state) {                         \
    char buf[512];                                             \
    loop(state, values, [&](double x) {                        \
      benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, spec, x)); \
      benchmark::DoNotOptimize(buf);                           \
    });                                                        \
  }                                                            \
  BENCHMARK(name)

template <class T, class... Fmt>
void to_chars_loop(benchmark::State& state, const std::vector<T>& values, Fmt... f) {
  char buf[512];
  loop(state, values, [&](T x) {
    auto r = std::to_chars(buf, buf + sizeof buf, x, f...);
    benchmark::DoNotOptimize(r.ptr);
    benchmark::DoNotOptimize(buf);
  });
}

// ---- shortest Display of doubles -------------------------------------------------
ZORV_BENCH(BM_display_shortest_zorv, UNIT, "{}");
FMT_BENCH(BM_display_shortest_fmt, UNIT, "{}");
void BM_display_shortest_to_chars(benchmark::State& state) { to_chars_loop(state, UNIT); }
BENCHMARK(BM_display_shortest_to_chars);
SNPRINTF_BENCH(BM_display_shortest_snprintf_17g, UNIT, "%.17g");

// ---- shortest exponential form over all magnitudes ----------------------------
ZORV_BENCH(BM_lower_exp_shortest_bits_zorv, BITS, "{:e}");
void BM_lower_exp_shortest_bits_to_chars(benchmark::State& state) {
  to_chars_loop(state, BITS, std::chars_format::scientific);
}
BENCHMARK(BM_lower_exp_shortest_bits_to_chars);

// ---- Display with precision 3 --------------------------------------------------
ZORV_BENCH(BM_display_prec3_zorv, MILLION, "{:.3}");
FMT_BENCH(BM_display_prec3_fmt, MILLION, "{:.3f}");
void BM_display_prec3_to_chars(benchmark::State& state) { to_chars_loop(state, MILLION, std::chars_format::fixed, 3); }
BENCHMARK(BM_display_prec3_to_chars);
SNPRINTF_BENCH(BM_display_prec3_snprintf, MILLION, "%.3f");

// ---- LowerExp with precision 16 (17 significant digits) ------------------------
ZORV_BENCH(BM_lower_exp_prec16_zorv, UNIT, "{:.16e}");
FMT_BENCH(BM_lower_exp_prec16_fmt, UNIT, "{:.16e}");
SNPRINTF_BENCH(BM_lower_exp_prec16_snprintf, UNIT, "%.16e");

// ---- Debug of floats -----------------------------------------------------------
ZORV_BENCH(BM_debug_float_zorv, FLOATS, "{:?}");
FMT_BENCH(BM_debug_float_fmt, FLOATS, "{}");
void BM_debug_float_to_chars(benchmark::State& state) { to_chars_loop(state, FLOATS); }
BENCHMARK(BM_debug_float_to_chars);

// ---- how often the fast path declines --------------------------------------------
// Over 2^20 values each, once: shortest mode, exact mode with 17 digits, and fixed
// notation with 3 fractional digits.
namespace grisu = zorv::flt2dec::strategy::grisu;

enum class Mode { Shortest, Exact17, Fixed3 };

template <class T, class Gen>
void decline_rate(benchmark::State& state, Gen gen, Mode mode) {
  std::mt19937_64 rng(7);
  std::vector<T> values(1 << 20);
  for (auto& x : values) x = gen(rng);
  zorv::u8 buf[32];
  int64_t declined = 0, total = 0;
  for (auto _ : state) {
    for (T x : values) {
      auto d = zorv::flt2dec::decoder::decode(x);
      if (!d.full.is_finite()) continue;
      total += 1;
      const auto& dec = d.full.finite();
      switch (mode) {
        case Mode::Shortest:
          declined += grisu::format_shortest_opt(dec, zorv::Slice<zorv::u8>(buf, 17)).is_none();
          break;
        case Mode::Exact17:
          declined += grisu::format_exact_opt(dec, zorv::Slice<zorv::u8>(buf, 17), INT16_MIN).is_none();
          break;
        case Mode::Fixed3:
          declined += grisu::format_exact_opt(dec, zorv::Slice<zorv::u8>(buf, 32), -3).is_none();
          break;
      }
    }
  }
  state.counters["declined_pct"] = 100.0 * double(declined) / double(total);
}
double bits(std::mt19937_64& r) {
  for (;;) {
    double v = std::bit_cast<double>(r());
    if (std::isfinite(v) && v != 0) return v;
  }
}
float float_bits(std::mt19937_64& r) {
  for (;;) {
    float v = std::bit_cast<float>(zorv::u32(r()));
    if (std::isfinite(v) && v != 0) return v;
  }
}
void BM_declines_shortest_double_bits(benchmark::State& s) { decline_rate<double>(s, bits, Mode::Shortest); }
void BM_declines_shortest_double_unit(benchmark::State& s) { decline_rate<double>(s, unit, Mode::Shortest); }
void BM_declines_shortest_float_bits(benchmark::State& s) { decline_rate<float>(s, float_bits, Mode::Shortest); }
void BM_declines_exact17_double_bits(benchmark::State& s) { decline_rate<double>(s, bits, Mode::Exact17); }
void BM_declines_fixed3_double_million(benchmark::State& s) {
  decline_rate<double>(s, [](std::mt19937_64& r) { return unit(r) * 1e6; }, Mode::Fixed3);
}
BENCHMARK(BM_declines_shortest_double_bits)->Iterations(1);
BENCHMARK(BM_declines_shortest_double_unit)->Iterations(1);
BENCHMARK(BM_declines_shortest_float_bits)->Iterations(1);
BENCHMARK(BM_declines_exact17_double_bits)->Iterations(1);
BENCHMARK(BM_declines_fixed3_double_million)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
