// Sorting and byte search against the peers a user would pick instead:
// slice::sort_unstable vs std::sort, slice::sort vs std::stable_sort (10^6 u64 keys:
// random, sorted, reversed, few unique, four or eight sorted runs), and the vector
// memchr/memrchr (at the level the processor allows) vs glibc's over 1 MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "zorv/alloc/slice/merge_sort.hpp"
#include "zorv/core/slice/memchr.hpp"
#include "zorv/core/slice/sort.hpp"
#include "zorv/std/sys/unix/memchr.hpp"

namespace {

// Times sorts and byte searches on generated data, with one shared driver for each kind so that
// contenders differ only in the call being measured. The sort driver builds one input, then
// restores a working vector from it before each timed sort. The search driver fills a buffer with
// lowercase letters and puts a newline at both ends, and the callers trim one end so that the
// match lies at the far end of the scan. Fixed seeds give every contender the same data.
constexpr std::size_t N = 1'000'000;

enum Input { Random, Sorted, Reversed, FewUnique, FourRuns, EightRuns };

std::vector<std::uint64_t> make(Input in) {
  // The constant seed makes each call with the same Input return identical keys, which matters
  // because every benchmark builds its own copy.
  std::mt19937_64 rng(42);
  std::vector<std::uint64_t> v(N);
  switch (in) {
    case Random:
      for (auto& x : v) x = rng();
      break;
    case Sorted:
      for (std::size_t i = 0; i < N; ++i) v[i] = i;
      break;
    case Reversed:
      // Runs from N down to 1, so the keys are strictly descending with no duplicates.
      for (std::size_t i = 0; i < N; ++i) v[i] = N - i;
      break;
    case FewUnique:
      // Only 16 distinct keys remain, about 62500 copies of each, which exercises the handling of
      // equal elements.
      for (auto& x : v) x = rng() % 16;
      break;
    case FourRuns:
    case EightRuns: {  // sorted runs of random keys
      std::size_t runs = in == FourRuns ? 4 : 8;
      for (auto& x : v) x = rng();
      // Multiplying before dividing makes the last run end exactly at N. With four runs the bounds
      // are 0, 250000, 500000, 750000 and 1000000; with eight, each run holds 125000 keys. The
      // runs are sorted separately, so their key ranges overlap and a real merge is still needed.
      for (std::size_t r = 0; r < runs; ++r) std::sort(v.begin() + r * N / runs, v.begin() + (r + 1) * N / runs);
      break;
    }
  }
  return v;
}

template <class Sort>
void run_sort(benchmark::State& state, Input in, Sort sort) {
  // Stays unmodified for the whole benchmark, because the sort works in place on v.
  const std::vector<std::uint64_t> input = make(in);
  std::vector<std::uint64_t> v(N);
  for (auto _ : state) {
    state.PauseTiming();
    // Without this restore, every iteration after the first would sort data that is already
    // sorted. The copy sits between PauseTiming and ResumeTiming so that it is not charged to the
    // sort.
    std::copy(input.begin(), input.end(), v.begin());
    state.ResumeTiming();
    sort(v);
    benchmark::DoNotOptimize(v.data());
  }
  // Counts keys rather than sorts, so the reported rate is keys per second.
  state.SetItemsProcessed(state.iterations() * N);
}

void zorv_sort_unstable(benchmark::State& s, Input in) {
  run_sort(s, in, [](std::vector<std::uint64_t>& v) { zorv::slice::sort_unstable(v); });
}
void std_sort(benchmark::State& s, Input in) {
  run_sort(s, in, [](std::vector<std::uint64_t>& v) { std::sort(v.begin(), v.end()); });
}
void zorv_sort(benchmark::State& s, Input in) {
  run_sort(s, in, [](std::vector<std::uint64_t>& v) { zorv::slice::sort(v); });
}
void std_stable_sort(benchmark::State& s, Input in) {
  run_sort(s, in, [](std::vector<std::uint64_t>& v) { std::stable_sort(v.begin(), v.end()); });
}

// 1 MB without the needle but for its last byte: the whole buffer is scanned.
template <class Find>
void run_memchr(benchmark::State& state, Find find) {
  std::vector<std::uint8_t> buf(1 << 20);
  std::mt19937_64 rng(1);
  // The filler covers only 'a' to 'z', so it can never contain the newline that is searched for.
  for (auto& b : buf) b = std::uint8_t('a' + rng() % 26);
  buf.back() = '\n';
  // This second newline is the target of the backward searches. The forward searches start at p +
  // 1 to step over it, as they would otherwise stop at once.
  buf.front() = '\n';
  for (auto _ : state) {
    // Consuming the result keeps the compiler from discarding a search whose answer is otherwise
    // unused.
    benchmark::DoNotOptimize(find(buf.data(), buf.size()));
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(buf.size()));
}

}  // namespace

// The second argument only names the case in the report; the third is passed to the function as
// its Input.
BENCHMARK_CAPTURE(zorv_sort_unstable, random, Random)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(std_sort, random, Random)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zorv_sort_unstable, sorted, Sorted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(std_sort, sorted, Sorted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zorv_sort_unstable, reversed, Reversed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(std_sort, reversed, Reversed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zorv_sort_unstable, few_unique, FewUnique)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(std_sort, few_unique, FewUnique)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(zorv_sort, random, Random)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(std_stable_sort, random, Random)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zorv_sort, sorted, Sorted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(std_stable_sort, sorted, Sorted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zorv_sort, reversed, Reversed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(std_stable_sort, reversed, Reversed)->Unit(benchmark::kMillisecond);
// The inputs made of presorted runs are given only to the stable sorts, where they show what is
// gained from order already present in the data.
BENCHMARK_CAPTURE(zorv_sort, four_runs, FourRuns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(std_stable_sort, four_runs, FourRuns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zorv_sort, eight_runs, EightRuns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(std_stable_sort, eight_runs, EightRuns)->Unit(benchmark::kMillisecond);

static void zorv_memchr(benchmark::State& s) {
  run_memchr(s, [](const std::uint8_t* p, std::size_t n) {
    // The slice covers bytes 1 to 1048575 of the 1048576, so the first newline met is the very
    // last byte.
    return zorv::slice::memchr::memchr('\n', zorv::Slice<const std::uint8_t>(p + 1, n - 1));
  });
}
static void zorv_sys_memchr(benchmark::State& s) {
  run_memchr(s, [](const std::uint8_t* p, std::size_t n) {
    return zorv::sys::unix_::memchr::memchr('\n', zorv::Slice<const std::uint8_t>(p + 1, n - 1));
  });
}
static void glibc_memchr(benchmark::State& s) {
  // Uses the same trimmed range as the zorv versions, so all the forward searches scan the same
  // 1048575 bytes.
  run_memchr(s, [](const std::uint8_t* p, std::size_t n) { return std::memchr(p + 1, '\n', n - 1); });
}
static void zorv_memrchr(benchmark::State& s) {
  run_memchr(s, [](const std::uint8_t* p, std::size_t n) {
    // Leaving out the last byte hides the newline there, so a scan from the end has to go all the
    // way back to byte 0.
    return zorv::slice::memchr::memrchr('\n', zorv::Slice<const std::uint8_t>(p, n - 1));
  });
}
static void glibc_memrchr(benchmark::State& s) {
  // memrchr is a GNU extension declared in the global namespace, hence no std:: prefix here.
  run_memchr(s, [](const std::uint8_t* p, std::size_t n) { return memrchr(p, '\n', n - 1); });
}
BENCHMARK(zorv_memchr)->Unit(benchmark::kMicrosecond);
BENCHMARK(zorv_sys_memchr)->Unit(benchmark::kMicrosecond);
BENCHMARK(glibc_memchr)->Unit(benchmark::kMicrosecond);
BENCHMARK(zorv_memrchr)->Unit(benchmark::kMicrosecond);
BENCHMARK(glibc_memrchr)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
