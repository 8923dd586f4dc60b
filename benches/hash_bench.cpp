// Keyed hashing: SipHash-1-3 through the library's streaming hasher against a
// straightforward one-shot SipHash-1-3 kept here (the yardstick), with the
// unkeyed hashes a C++ user would otherwise pick (std::hash, absl::Hash) for scale,
// on 8-byte and 1 KB keys and on u64 keys; and std::unordered_map with zorv's
// StdHash against the same map with std::hash and absl::Hash.
//
// Links: zorv::zorv, benchmark::benchmark (not benchmark_main: the file has its own
// main), absl::hash (find_package(absl)). A one-off build, from the repository root
// with a Release build of the library in build-rel:
//   g++ -O2 -std=c++20 -I. benches/hash_bench.cpp -o hash_bench
//       -Lbuild-rel -lzorv -Wl,-rpath,$PWD/build-rel -lbenchmark -lpthread
//       $(pkg-config --libs absl_hash)
#include <absl/hash/hash.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zorv/std/collections/hash/map.hpp"

namespace {

using u8 = std::uint8_t;
using u64 = std::uint64_t;

// SipHash-1-3 as its reference description writes it: one function over the whole
// message, little-endian word loads, the tail gathered by a fall-through switch.
#define ROTL(x, b) (u64)(((x) << (b)) | ((x) >> (64 - (b))))
#define U8TO64_LE(p)                                                                              \
  (((u64)((p)[0])) | ((u64)((p)[1]) << 8) | ((u64)((p)[2]) << 16) | ((u64)((p)[3]) << 24) |      \
   ((u64)((p)[4]) << 32) | ((u64)((p)[5]) << 40) | ((u64)((p)[6]) << 48) | ((u64)((p)[7]) << 56))
#define SIPROUND           \
  do {                     \
    v0 += v1;              \
    v1 = ROTL(v1, 13);     \
    v1 ^= v0;              \
    v0 = ROTL(v0, 32);     \
    v2 += v3;              \
    v3 = ROTL(v3, 16);     \
    v3 ^= v2;              \
    v0 += v3;              \
    v3 = ROTL(v3, 21);     \
    v3 ^= v0;              \
    v2 += v1;              \
    v1 = ROTL(v1, 17);     \
    v1 ^= v2;              \
    v2 = ROTL(v2, 32);     \
  } while (0)

u64 reference_siphash13(const u8* in, std::size_t inlen, u64 k0, u64 k1) {
  u64 v0 = 0x736f6d6570736575ULL ^ k0;
  u64 v1 = 0x646f72616e646f6dULL ^ k1;
  u64 v2 = 0x6c7967656e657261ULL ^ k0;
  u64 v3 = 0x7465646279746573ULL ^ k1;
  const u8* end = in + inlen - (inlen % 8);
  const int left = int(inlen & 7);
  u64 b = ((u64)inlen) << 56;
  for (; in != end; in += 8) {
    u64 m = U8TO64_LE(in);
    v3 ^= m;
    SIPROUND;
    v0 ^= m;
  }
  switch (left) {
    case 7: b |= ((u64)in[6]) << 48; [[fallthrough]];
    case 6: b |= ((u64)in[5]) << 40; [[fallthrough]];
    case 5: b |= ((u64)in[4]) << 32; [[fallthrough]];
    case 4: b |= ((u64)in[3]) << 24; [[fallthrough]];
    case 3: b |= ((u64)in[2]) << 16; [[fallthrough]];
    case 2: b |= ((u64)in[1]) << 8; [[fallthrough]];
    case 1: b |= ((u64)in[0]); break;
    case 0: break;
  }
  v3 ^= b;
  SIPROUND;
  v0 ^= b;
  v2 ^= 0xff;
  SIPROUND;
  SIPROUND;
  SIPROUND;
  return v0 ^ v1 ^ v2 ^ v3;
}

// 4096 keys of `len` bytes, walked in turn so that no one key sits in a register.
std::vector<std::string> make_keys(std::size_t len) {
  std::mt19937_64 rng(7);
  std::vector<std::string> keys(4096);
  for (auto& k : keys) {
    k.resize(len);
    for (char& c : k) c = char('a' + rng() % 26);
  }
  return keys;
}

constexpr u64 K0 = 0x0706050403020100ull, K1 = 0x0f0e0d0c0b0a0908ull;

// The same bytes through each hasher: the digest feeds the next iteration's key index
// so that the calls cannot overlap more than a real table's lookups would.
template <class F>
void run_bytes(benchmark::State& state, F hash) {
  const auto keys = make_keys(std::size_t(state.range(0)));
  std::size_t i = 0;
  u64 acc = 0;
  for (auto _ : state) {
    const std::string& k = keys[(i++ + (acc & 1)) & 4095];
    acc += hash(reinterpret_cast<const u8*>(k.data()), k.size());
  }
  benchmark::DoNotOptimize(acc);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}

void BM_bytes_zorv_sip13(benchmark::State& state) {
  run_bytes(state, [](const u8* p, std::size_t n) {
    zorv::hash::sip::SipHasher13 h(K0, K1);
    h.write(p, n);
    return h.finish();
  });
}
void BM_bytes_reference_sip13(benchmark::State& state) {
  run_bytes(state, [](const u8* p, std::size_t n) { return reference_siphash13(p, n, K0, K1); });
}
void BM_bytes_std_hash(benchmark::State& state) {
  run_bytes(state, [](const u8* p, std::size_t n) {
    return u64(std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(p), n)));
  });
}
void BM_bytes_absl_hash(benchmark::State& state) {
  run_bytes(state, [](const u8* p, std::size_t n) {
    return u64(absl::Hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(p), n)));
  });
}
BENCHMARK(BM_bytes_zorv_sip13)->Arg(8)->Arg(1024);
BENCHMARK(BM_bytes_reference_sip13)->Arg(8)->Arg(1024);
BENCHMARK(BM_bytes_std_hash)->Arg(8)->Arg(1024);
BENCHMARK(BM_bytes_absl_hash)->Arg(8)->Arg(1024);

// A u64 key through the Hash interface (one integer write) against the reference on
// its 8 bytes.
template <class F>
void run_u64(benchmark::State& state, F hash) {
  std::mt19937_64 rng(9);
  std::vector<u64> keys(4096);
  for (u64& k : keys) k = rng();
  std::size_t i = 0;
  u64 acc = 0;
  for (auto _ : state) acc += hash(keys[(i++ + (acc & 1)) & 4095]);
  benchmark::DoNotOptimize(acc);
}
void BM_u64_zorv_sip13(benchmark::State& state) {
  const zorv::collections::hash::map::RandomState s;
  run_u64(state, [&](u64 k) { return s.hash_one(k); });
}
void BM_u64_reference_sip13(benchmark::State& state) {
  run_u64(state, [](u64 k) {
    u8 b[8];
    std::memcpy(b, &k, 8);
    return reference_siphash13(b, 8, K0, K1);
  });
}
void BM_u64_absl_hash(benchmark::State& state) {
  run_u64(state, [](u64 k) { return u64(absl::Hash<u64>()(k)); });
}
BENCHMARK(BM_u64_zorv_sip13);
BENCHMARK(BM_u64_reference_sip13);
BENCHMARK(BM_u64_absl_hash);

// A table of 10^5 random 16-byte string keys: insert all, then look every key up.
template <class Hash>
void run_map(benchmark::State& state) {
  const auto keys = make_keys(16);
  std::vector<std::string> all;
  std::mt19937_64 rng(11);
  for (int i = 0; i < 100000; ++i) {
    std::string k = keys[std::size_t(i) & 4095];
    k[0] = char('a' + (i % 26));
    k[1] = char('a' + (i / 26) % 26);
    k[2] = char('a' + (i / 676) % 26);
    k[3] = char('a' + (i / 17576) % 26);
    all.push_back(k);
  }
  for (auto _ : state) {
    std::unordered_map<std::string, int, Hash> m;
    for (std::size_t i = 0; i < all.size(); ++i) m.emplace(all[i], int(i));
    long found = 0;
    for (const auto& k : all) found += m.find(k)->second;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(run_map<zorv::hash::StdHash<std::string>>)->Name("BM_map_zorv_StdHash")->Unit(benchmark::kMillisecond);
BENCHMARK(run_map<std::hash<std::string>>)->Name("BM_map_std_hash")->Unit(benchmark::kMillisecond);
BENCHMARK(run_map<absl::Hash<std::string>>)->Name("BM_map_absl_hash")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The library's digest and the reference's agree, or the timings mean nothing.
  for (std::size_t len : {0, 1, 7, 8, 9, 100, 1024}) {
    std::string s(len, 'q');
    zorv::hash::sip::SipHasher13 h(K0, K1);
    h.write(s.data(), s.size());
    if (h.finish() != reference_siphash13(reinterpret_cast<const u8*>(s.data()), s.size(), K0, K1)) {
      std::fprintf(stderr, "digest mismatch at length %zu\n", len);
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
