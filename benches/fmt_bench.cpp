// Integer and format-string formatting against {fmt} and std::to_chars, and vector
// growth against std::vector.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <charconv>
#include <random>
#include <vector>

#include "zorv/alloc/fmt.hpp"

namespace {

// The fixed seed gives every run and every peer the same inputs. The shift count stays in 0 to 63,
// since shifting a 64-bit value by 64 is undefined: a count of 0 keeps the whole draw, a count of
// 60 leaves a value from 0 to 15.
std::vector<zorv::u64> random_u64(size_t n) {
  std::mt19937_64 rng(42);
  std::vector<zorv::u64> v(n);
  // Spread over all magnitudes, not just 20-digit values.
  for (auto& x : v) x = rng() >> (rng() % 64);
  return v;
}
// Filled before main. The length must stay a power of two matching the `& 4095` masks in the
// format-string benchmarks.
const std::vector<zorv::u64> VALUES = random_u64(4096);

// A sink that copies into a fixed buffer, so the digit routine is what is timed.
class BufferSink final : public zorv::fmt::Write {
 public:
  // Appends with no bounds check, so the caller must clear between values: one u64 takes at most
  // 20 of the 256 bytes, but a whole pass over VALUES would overrun them.
  zorv::fmt::Result write_str(zorv::Str s) override {
    std::memcpy(buf_ + len_, s.data(), s.len());
    len_ += s.len();
    return zorv::Ok();
  }
  void clear() { len_ = 0; }
  const char* data() const { return buf_; }

 private:
  char buf_[256];
  size_t len_ = 0;
};

void BM_u64_display_zorv(benchmark::State& state) {
  zorv::String s;
  for (auto _ : state) {
    for (zorv::u64 v : VALUES) {
      s.clear();
      (void)zorv::write(s, "{}", v);
      benchmark::DoNotOptimize(s.data());
    }
  }
  // Counts numbers, not passes: one iteration formats all 4096 values, so the reported time is per
  // pass and the item rate per number.
  state.SetItemsProcessed(state.iterations() * VALUES.size());
}
void BM_u64_display_fmt(benchmark::State& state) {
  fmt::memory_buffer buf;
  for (auto _ : state) {
    for (zorv::u64 v : VALUES) {
      buf.clear();
      fmt::format_to(std::back_inserter(buf), "{}", v);
      benchmark::DoNotOptimize(buf.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * VALUES.size());
}

void BM_u64_digits_zorv(benchmark::State& state) {
  char buf[40];
  for (auto _ : state) {
    for (zorv::u64 v : VALUES) {
      // Takes the end of the buffer and returns where the digits start, so the text sits at the
      // back: 1234 would fill buf[36] to buf[39].
      char* start = zorv::fmt::num::write_u64(v, buf + sizeof buf);
      benchmark::DoNotOptimize(start);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(state.iterations() * VALUES.size());
}
// The Display routine on a formatter, without a format string.
void BM_u64_fmt_u64_zorv(benchmark::State& state) {
  BufferSink sink;
  // Built once over the sink, outside the loop, so its construction is not timed.
  zorv::fmt::Formatter f(sink);
  for (auto _ : state) {
    for (zorv::u64 v : VALUES) {
      sink.clear();
      (void)zorv::fmt::num::fmt_u64(v, true, f);
      benchmark::DoNotOptimize(sink.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * VALUES.size());
}
void BM_u64_digits_to_chars(benchmark::State& state) {
  char buf[32];
  for (auto _ : state) {
    for (zorv::u64 v : VALUES) {
      // Writes forwards from the start and adds no terminator; r.ptr is the end of the digits. 32
      // bytes hold any u64, so the error code needs no check.
      auto r = std::to_chars(buf, buf + sizeof buf, v);
      benchmark::DoNotOptimize(r.ptr);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(state.iterations() * VALUES.size());
}

void BM_u128_display_zorv(benchmark::State& state) {
  zorv::String s;
  for (auto _ : state) {
    for (zorv::u64 v : VALUES) {
      // Widened before the shift, because shifting a u64 by 64 is undefined. With v in both
      // halves, 1 becomes 2^64 + 1 = 18446744073709551617, so any nonzero v needs more than 64
      // bits.
      zorv::u128 x = (zorv::u128(v) << 64) | v;
      s.clear();
      (void)zorv::write(s, "{}", x);
      benchmark::DoNotOptimize(s.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * VALUES.size());
}
void BM_u128_display_fmt(benchmark::State& state) {
  fmt::memory_buffer buf;
  for (auto _ : state) {
    for (zorv::u64 v : VALUES) {
      unsigned __int128 x = ((unsigned __int128)v << 64) | v;
      buf.clear();
      fmt::format_to(std::back_inserter(buf), "{}", x);
      benchmark::DoNotOptimize(buf.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * VALUES.size());
}

void BM_format_new_string_zorv(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    // Takes two neighbouring values per iteration and wraps after 2048 iterations: i = 4094 reads
    // entries 4094 and 4095, then the next a is entry 0.
    zorv::u64 a = VALUES[i++ & 4095], b = VALUES[i++ & 4095];
    // A new string each time, so its creation and destruction are timed too. The width pads but
    // never cuts: 5 and 42 give "a5b      42c".
    zorv::String s = zorv::format("a{}b{:>8}c", a, b);
    benchmark::DoNotOptimize(s.data());
  }
}
void BM_format_new_string_fmt(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    zorv::u64 a = VALUES[i++ & 4095], b = VALUES[i++ & 4095];
    std::string s = fmt::format("a{}b{:>8}c", a, b);
    benchmark::DoNotOptimize(s.data());
  }
}

void BM_vec_push_zorv(benchmark::State& state) {
  for (auto _ : state) {
    // Starts empty in each iteration, so every growth step and the final release are part of the
    // time.
    zorv::Vec<zorv::u64> v;
    for (zorv::u64 i = 0; i < 1000000; ++i) v.push(i);
    benchmark::DoNotOptimize(v.data());
  }
}
void BM_vec_push_std(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<zorv::u64> v;
    for (zorv::u64 i = 0; i < 1000000; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
}
// The peer with its capacity reserved up front (no growth at all).
void BM_vec_push_std_reserved(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<zorv::u64> v;
    // Leaves one allocation per iteration; push_back still checks the capacity on each call.
    v.reserve(1000000);
    for (zorv::u64 i = 0; i < 1000000; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
}

}  // namespace

BENCHMARK(BM_u64_display_zorv);
BENCHMARK(BM_u64_display_fmt);
BENCHMARK(BM_u64_digits_zorv);
BENCHMARK(BM_u64_digits_to_chars);
BENCHMARK(BM_u64_fmt_u64_zorv);
BENCHMARK(BM_u128_display_zorv);
BENCHMARK(BM_u128_display_fmt);
BENCHMARK(BM_format_new_string_zorv);
BENCHMARK(BM_format_new_string_fmt);
BENCHMARK(BM_vec_push_zorv);
BENCHMARK(BM_vec_push_std);
BENCHMARK(BM_vec_push_std_reserved);
BENCHMARK_MAIN();
