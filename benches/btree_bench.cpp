// The ordered map against std::map and abseil's btree_map: inserting, looking up
// and removing 10^5 and 10^6 random u64 keys, iterating over all pairs, and the
// heap bytes each container asks for per pair.
//
// Links: zorv::zorv, benchmark::benchmark (not benchmark_main: the file has its own
// main), absl::btree (find_package(absl)). A one-off build, from the repository
// root with a Release build of the library in build-rel:
//   g++ -O2 -std=c++20 -I. benches/btree_bench.cpp -o btree_bench
//       -Lbuild-rel -lzorv -Wl,-rpath,$PWD/build-rel -lbenchmark -lpthread
//       $(pkg-config --libs absl_btree)
#include <absl/container/btree_map.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "zorv/alloc/collections/btree/map.hpp"

namespace {

using u64 = std::uint64_t;

// Heap bytes requested and not yet returned, and the same counted as glibc malloc
// chunks (usable size plus the 8-byte chunk header), which is what the process pays.
struct Bytes {
  static inline long long live = 0;
  static inline long long chunks = 0;
  static void add(void* p, std::size_t n) {
    live += static_cast<long long>(n);
    chunks += static_cast<long long>(malloc_usable_size(p) + 8);
  }
  static void sub(void* p, std::size_t n) {
    live -= static_cast<long long>(n);
    chunks -= static_cast<long long>(malloc_usable_size(p) + 8);
  }
};

// The library's allocator, counting.
struct CountingGlobal {
  static void* alloc(zorv::alloc::Layout l) {
    void* p = zorv::alloc::Global::alloc(l);
    Bytes::add(p, l.size());
    return p;
  }
  static void dealloc(void* p, zorv::alloc::Layout l) {
    Bytes::sub(p, l.size());
    zorv::alloc::Global::dealloc(p, l);
  }
};

// A counting std allocator for the peers.
template <class T>
struct CountingStd {
  using value_type = T;
  CountingStd() = default;
  template <class U>
  CountingStd(const CountingStd<U>&) {}
  T* allocate(std::size_t n) {
    T* p = std::allocator<T>().allocate(n);
    Bytes::add(p, n * sizeof(T));
    return p;
  }
  void deallocate(T* p, std::size_t n) {
    Bytes::sub(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  friend bool operator==(const CountingStd&, const CountingStd&) { return true; }
};

using ZorvMap = zorv::BTreeMap<u64, u64>;
using StdMap = std::map<u64, u64>;
using AbslMap = absl::btree_map<u64, u64>;

// One interface over the three maps.
struct ZorvOps {
  template <class M>
  static void insert(M& m, u64 k, u64 v) {
    m.insert(k, v);
  }
  template <class M>
  static const u64* find(const M& m, u64 k) {
    return m.get(k);
  }
  template <class M>
  static void erase(M& m, u64 k) {
    m.remove(k);
  }
};
struct StdOps {
  template <class M>
  static void insert(M& m, u64 k, u64 v) {
    m.emplace(k, v);
  }
  template <class M>
  static const u64* find(const M& m, u64 k) {
    auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
  }
  template <class M>
  static void erase(M& m, u64 k) {
    m.erase(k);
  }
};
template <class M>
using OpsFor = std::conditional_t<requires(const M& m) { m.get(u64{}); }, ZorvOps, StdOps>;

// The same random keys for every container; `order` is another permutation of them.
struct Keys {
  std::vector<u64> keys, order;
  explicit Keys(std::size_t n) {
    std::mt19937_64 rng(42);
    keys.resize(n);
    for (u64& k : keys) k = rng();
    order = keys;
    std::shuffle(order.begin(), order.end(), rng);
  }
};
const Keys& KeysOf(std::size_t n) {
  static std::map<std::size_t, Keys>* cache = new std::map<std::size_t, Keys>();
  auto it = cache->find(n);
  if (it == cache->end()) it = cache->emplace(n, Keys(n)).first;
  return it->second;
}

template <class M>
M Build(const Keys& k) {
  M m;
  for (u64 key : k.keys) OpsFor<M>::insert(m, key, key);
  return m;
}

template <class M>
void BM_Insert(benchmark::State& state) {
  const Keys& k = KeysOf(state.range(0));
  for (auto _ : state) {
    M m;
    for (u64 key : k.keys) OpsFor<M>::insert(m, key, key);
    benchmark::DoNotOptimize(&m);
    state.PauseTiming();
    { M gone(std::move(m)); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class M>
void BM_Lookup(benchmark::State& state) {
  const Keys& k = KeysOf(state.range(0));
  M m = Build<M>(k);
  for (auto _ : state) {
    u64 sum = 0;
    for (u64 key : k.order) sum += *OpsFor<M>::find(m, key);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class M>
void BM_Remove(benchmark::State& state) {
  const Keys& k = KeysOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    M m = Build<M>(k);
    state.ResumeTiming();
    for (u64 key : k.order) OpsFor<M>::erase(m, key);
    benchmark::DoNotOptimize(&m);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class M>
void BM_Iterate(benchmark::State& state) {
  const Keys& k = KeysOf(state.range(0));
  M m = Build<M>(k);
  for (auto _ : state) {
    u64 sum = 0;
    for (const auto& [key, value] : m) sum += value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Heap bytes per pair after inserting the keys in random order: as requested, and
// as malloc chunks.
template <class M>
void BM_BytesPerPair(benchmark::State& state) {
  const Keys& k = KeysOf(state.range(0));
  double requested = 0, chunks = 0;
  for (auto _ : state) {
    long long live = Bytes::live, held = Bytes::chunks;
    M m = Build<M>(k);
    requested = double(Bytes::live - live) / double(k.keys.size());
    chunks = double(Bytes::chunks - held) / double(k.keys.size());
    benchmark::DoNotOptimize(&m);
  }
  state.counters["bytes_per_pair"] = requested;
  state.counters["heap_bytes_per_pair"] = chunks;
}

using ZorvCounted = zorv::BTreeMap<u64, u64, zorv::collections::btree::DefaultOrd, CountingGlobal>;
using StdCounted = std::map<u64, u64, std::less<u64>, CountingStd<std::pair<const u64, u64>>>;
using AbslCounted = absl::btree_map<u64, u64, std::less<u64>, CountingStd<std::pair<const u64, u64>>>;

#define ZORV_BTREE_BENCH(fn)                                                          \
  BENCHMARK_TEMPLATE(fn, ZorvMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond); \
  BENCHMARK_TEMPLATE(fn, StdMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);  \
  BENCHMARK_TEMPLATE(fn, AbslMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)

ZORV_BTREE_BENCH(BM_Insert);
ZORV_BTREE_BENCH(BM_Lookup);
ZORV_BTREE_BENCH(BM_Remove);
ZORV_BTREE_BENCH(BM_Iterate);
BENCHMARK_TEMPLATE(BM_BytesPerPair, ZorvCounted)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BytesPerPair, StdCounted)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BytesPerPair, AbslCounted)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
