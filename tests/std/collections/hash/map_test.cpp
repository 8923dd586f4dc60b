// DefaultHasher, RandomState with its per-thread keys, the Hash of the std layer's
// types, and std::unordered_map through StdHash.
#include "zorv/std/collections/hash/map.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <set>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/string.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/std/net/addr.hpp"
#include "zorv/std/path.hpp"
#include "zorv/std/sys/unix/rand.hpp"

namespace {

using zorv::u64;
using zorv::u8;
using zorv::usize;
using zorv::collections::hash::map::DefaultHasher;
using zorv::collections::hash::map::RandomState;
using zorv::hash::StdHash;
namespace rand = zorv::sys::unix_::rand;

// Checks digests in two ways: with zero-keyed hashers, where equal values must agree, and with
// RandomState or StdHash, where the drawing of keys is itself under test. For the latter,
// replacement getrandom functions count or script the random bytes, and the hashing runs on new
// threads because keys belong to a thread. The replacement and its counters are shared by the
// whole process, so each test that installs one removes it before checking results.
std::string debug_of(const auto& v) { return std::string(std::string_view(zorv::format("{:?}", v))); }

template <class T>
u64 default_hash(const T& v) {
  // A new hasher per call starts from the same zero keys, so digests from separate calls can be
  // compared.
  DefaultHasher h;
  zorv::hash::hash(v, h);
  return h.finish();
}

TEST(DefaultHasher, NewIsSipHash13WithZeroKeys) {
  DefaultHasher a, b;
  // The debug text shows keys and state, so this one string pins zero keys and a hasher that has
  // taken no input yet.
  EXPECT_EQ(debug_of(a),
            "DefaultHasher(SipHasher13 { hasher: Hasher { k0: 0, k1: 0, length: 0, state: State { "
            "v0: 8317987319222330741, v2: 7816392313619706465, v1: 7237128888997146477, v3: 8387220255154660723 }, "
            "tail: 0, ntail: 0 } })");
  EXPECT_EQ(debug_of(a), debug_of(b));
  a.write("same bytes", 10);
  b.write("same bytes", 10);
  EXPECT_EQ(a.finish(), b.finish());
  zorv::hash::sip::SipHasher13 sip;
  sip.write("same bytes", 10);
  EXPECT_EQ(a.finish(), sip.finish());
  // Keys 0 and 0 make the digest the same in every process: SipHash-1-3 of "a".
  DefaultHasher c;
  c.write("a", 1);
  // A fixed digest catches a change that alters DefaultHasher and SipHasher13 alike, which
  // comparing the two cannot.
  EXPECT_EQ(c.finish(), 0x407448d2b89b1813ull);
}

TEST(RandomState, DebugAndCopies) {
  RandomState s;
  EXPECT_EQ(debug_of(s), "RandomState { .. }");
  RandomState copy = s;
  // A copy keeps the keys; a second RandomState made from scratch would draw different ones.
  EXPECT_EQ(copy.hash_one(zorv::Str("k")), s.hash_one(zorv::Str("k")));
  DefaultHasher h = s.build_hasher();
  zorv::hash::hash(zorv::Str("k"), h);
  // hash_one must equal the three steps done by hand: build_hasher, hash, finish.
  EXPECT_EQ(h.finish(), s.hash_one(zorv::Str("k")));
}

// Counts kernel requests and passes them on to the kernel.
std::atomic<usize> REQUESTS{0};
zorv::isize counting_getrandom(void* buf, usize len, unsigned flags) {
  REQUESTS.fetch_add(1);
  // The result passes through unchanged, including -1 with errno set when the call fails.
  return ::syscall(SYS_getrandom, buf, len, flags);
}

// Digests of one value under each of a thread's first few RandomStates.
std::vector<u64> digests_on_new_thread(usize states, usize* requests) {
  std::vector<u64> out;
  // A new thread has drawn no keys yet, so its first RandomState has to request them.
  std::thread t([&] {
    // REQUESTS is never reset, so the thread's share is a difference. It is exact only while no
    // other thread makes requests.
    usize before = REQUESTS.load();
    // The hashed value stays 42, so differing digests can come only from differing keys.
    for (usize i = 0; i < states; ++i) out.push_back(RandomState().hash_one(zorv::u32(42)));
    *requests = REQUESTS.load() - before;
  });
  // The thread writes out and *requests by reference; joining makes both ready to read.
  t.join();
  return out;
}

// One kernel request per thread, however many tables it makes; the pair is the
// thread's own; each table of a thread has different keys.
TEST(RandomState, KeysAreDrawnOncePerThread) {
  rand::internal::set_getrandom(&counting_getrandom);
  usize req_a = 0, req_b = 0;
  std::vector<u64> a = digests_on_new_thread(100, &req_a);
  std::vector<u64> b = digests_on_new_thread(100, &req_b);
  rand::internal::set_getrandom(nullptr);
  EXPECT_EQ(req_a, 1u);
  EXPECT_EQ(req_b, 1u);
  // The set drops duplicates, so equal sizes mean that all 100 digests differ.
  EXPECT_EQ(std::set<u64>(a.begin(), a.end()).size(), a.size());
  EXPECT_NE(a[0], b[0]);
  EXPECT_NE(a, b);
}

// Scripted random bytes make the keys known: a thread's first table uses the drawn
// pair, and each later one advances k0 by one.
std::atomic<u8> SCRIPT_SEED{0};
zorv::isize scripted_getrandom(void* buf, usize len, unsigned) {
  // Each request gets a new seed, so an unexpected second draw would change the keys and fail the
  // comparison.
  u8 seed = SCRIPT_SEED.fetch_add(1);
  // With seed 3, byte i is 3 * 16 + i, which gives 0x30, 0x31 and so on.
  for (usize i = 0; i < len; ++i) static_cast<u8*>(buf)[i] = u8(seed * 16 + i);
  return zorv::isize(len);
}

TEST(RandomState, KeysComeFromTheThreadsPairAndAdvance) {
  SCRIPT_SEED = 3;
  rand::internal::set_getrandom(&scripted_getrandom);
  std::vector<u64> got;
  // The main thread may have drawn its pair in an earlier test and would then never see the
  // script.
  std::thread t([&] {
    for (int i = 0; i < 3; ++i) got.push_back(RandomState().hash_one(zorv::Str("x")));
  });
  t.join();
  rand::internal::set_getrandom(nullptr);
  // Read as little-endian words, the first eight bytes, 0x30 to 0x37, form k0 with 0x30 lowest;
  // the next eight form k1.
  const u64 k0 = 0x3736353433323130ull, k1 = 0x3f3e3d3c3b3a3938ull;  // bytes 0x30 .. 0x3f
  for (u64 i = 0; i < 3; ++i) {
    // Only k0 moves: the third table uses k0 + 2 with the same k1.
    zorv::hash::sip::SipHasher13 h(k0 + i, k1);
    zorv::hash::hash(zorv::Str("x"), h);
    EXPECT_EQ(got[i], h.finish()) << i;
  }
}

// The std layer's types hash what their equality compares.
TEST(Hash, StdLayerTypes) {
  using zorv::ffi::OsStr;
  using zorv::ffi::OsString;
  OsString owned = OsString::from("name");
  EXPECT_EQ(default_hash(owned), default_hash(OsStr::from_str("name")));
  EXPECT_NE(default_hash(OsStr::from_str("name")), default_hash(OsStr::from_str("nam")));
  const u8 raw[] = {'a', 0xff, 'b'};
  // The 0xff byte makes this invalid UTF-8; it must hash as the raw bytes do, without replacement.
  EXPECT_EQ(default_hash(OsStr(raw, 3)), default_hash(zorv::Slice<const u8>(raw, 3)));

  zorv::time::Instant t0 = zorv::time::Instant::now();
  zorv::time::Instant t1 = t0 + zorv::time::Duration::from_nanos(1);
  // Adding and subtracting 1 ns reaches an equal instant by another route, so the digest must
  // depend on the value alone.
  zorv::time::Instant same = t1 - zorv::time::Duration::from_nanos(1);
  EXPECT_EQ(default_hash(same), default_hash(t0));
  EXPECT_NE(default_hash(t1), default_hash(t0));
  zorv::time::SystemTime s0 = zorv::time::SystemTime::now();
  EXPECT_EQ(default_hash(s0 + zorv::time::Duration::from_secs(1) - zorv::time::Duration::from_secs(1)), default_hash(s0));
  EXPECT_NE(default_hash(s0 + zorv::time::Duration::from_secs(1)), default_hash(s0));
}

TEST(Hash, PathsHashByComponents) {
  using zorv::path::Path;
  using zorv::path::PathBuf;
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"a/b", "a//b/", true},   {"a/./b", "a/b", true}, {"/usr/lib", "/usr/lib/", true},
      {"a/b", "ab", false},     {"/a", "a", false},     {"a/b", "a/c", false},
      {"a/../b", "b", false},  // ".." is a component of its own
  };
  for (const Case& c : cases) {
    Path a = Path(zorv::Str(c.a)), b = Path(zorv::Str(c.b));
    // Equality is asserted first, so the hash check below compares against a relation known to
    // hold.
    ASSERT_EQ(a == b, c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(default_hash(a) == default_hash(b), c.equal) << c.a << " vs " << c.b;
  }
  PathBuf owned = PathBuf::from(Path(zorv::Str("x/y/")));
  EXPECT_EQ(default_hash(owned), default_hash(Path(zorv::Str("x/y"))));
  using PP = std::pair<Path, Path>;
  // Both pairs contain the components a, b, c in that order; they differ only if each path's hash
  // also marks where the path ends.
  EXPECT_NE(default_hash(PP(Path(zorv::Str("a/b")), Path(zorv::Str("c")))),
            default_hash(PP(Path(zorv::Str("a")), Path(zorv::Str("b/c")))));
}

TEST(Hash, AddressesHashWhatTheyCompare) {
  using namespace zorv::net;
  const Ipv4Addr v4(127, 0, 0, 1);
  const Ipv6Addr v6 = Ipv6Addr::LOCALHOST;
  EXPECT_EQ(default_hash(IpAddr(v4)), default_hash(IpAddr(Ipv4Addr::LOCALHOST)));
  // The mapped IPv6 form carries the same four bytes, so the address family must enter the hash.
  EXPECT_NE(default_hash(IpAddr(v4)), default_hash(IpAddr(v4.to_ipv6_mapped())));
  EXPECT_NE(default_hash(v4), default_hash(Ipv4Addr(127, 0, 0, 2)));
  const SocketAddr a(v4, 80), b(v4, 81), c(v6, 80);
  EXPECT_EQ(default_hash(a), default_hash(SocketAddr(IpAddr(v4), 80)));
  EXPECT_NE(default_hash(a), default_hash(b));
  EXPECT_NE(default_hash(a), default_hash(c));
  // Address and port match c; only the last argument, 3 instead of 0, sets them apart.
  SocketAddrV6 scoped(v6, 80, 0, 3);
  EXPECT_NE(default_hash(SocketAddr(scoped)), default_hash(c));
  EXPECT_EQ(default_hash(SocketAddr(SocketAddrV6(v6, 80, 0, 0))), default_hash(c));
  std::unordered_set<SocketAddr, StdHash<SocketAddr>> seen{a, b, c, SocketAddr(v4, 80)};
  // Four addresses go in, but the last equals a.
  EXPECT_EQ(seen.size(), 3u);
}

TEST(StdHash, UnorderedMapWithLibraryKeys) {
  std::unordered_map<zorv::String, int, StdHash<zorv::String>> counts;
  const char* words[] = {"apple", "pear", "apple", "fig", "pear", "apple"};
  // operator[] inserts a missing word with 0, so the first += gives 1.
  for (const char* w : words) counts[zorv::String::from(w)] += 1;
  EXPECT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts.at(zorv::String::from("apple")), 3);
  EXPECT_EQ(counts.at(zorv::String::from("fig")), 1);

  std::unordered_set<zorv::Vec<zorv::u32>, StdHash<zorv::Vec<zorv::u32>>> seqs;
  seqs.insert(zorv::Vec<zorv::u32>{1, 2});
  seqs.insert(zorv::Vec<zorv::u32>{1, 2});
  seqs.insert(zorv::Vec<zorv::u32>{2, 1});
  EXPECT_EQ(seqs.size(), 2u);

  // Many keys: all found again, and the hasher spreads them over the buckets.
  std::unordered_map<u64, u64, StdHash<u64>> big;
  // The low 32 bits of every key are zero, so a hash that passed keys through unmixed could crowd
  // them into few buckets.
  for (u64 i = 0; i < 100000; ++i) big[i << 32] = i;
  for (u64 i = 0; i < 100000; ++i) ASSERT_EQ(big.at(i << 32), i);
  usize longest = 0;
  for (usize b = 0; b < big.bucket_count(); ++b) longest = std::max(longest, big.bucket_size(b));
  // The default maximum load factor of 1 keeps the average at one entry per bucket or less, so 16
  // leaves ample room for chance.
  EXPECT_LT(longest, 16u);
}

// unordered_map accepts foreign key types in find only if both hasher and equality declare
// is_transparent. Converting both sides to Str lets one operator serve every text type.
struct StringEq {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return zorv::Str(a) == zorv::Str(b);
  }
};

TEST(StdHash, TransparentLookupByBorrowedText) {
  std::unordered_map<zorv::String, int, StdHash<>, StringEq> m;
  m.emplace(zorv::String::from("key"), 7);
  auto lookup = [&](const auto& k) {
    auto it = m.find(k);
    // No stored value is -1, so it can stand for "not found".
    return it == m.end() ? -1 : it->second;
  };
  EXPECT_EQ(lookup(zorv::Str("key")), 7);
  EXPECT_EQ(lookup(std::string_view("key")), 7);
  EXPECT_EQ(lookup(std::string("key")), 7);
  EXPECT_EQ(lookup(zorv::Str("kez")), -1);
}

// Each table draws its own keys; copies of a table keep them.
TEST(StdHash, TablesHaveTheirOwnKeys) {
  StdHash<zorv::Str> a, b;
  EXPECT_NE(a(zorv::Str("k")), b(zorv::Str("k")));
  std::unordered_map<zorv::Str, int, StdHash<zorv::Str>> m1;
  m1.emplace("k", 1);
  // The copy takes the hash function along; with new keys, a lookup could search the wrong bucket.
  auto m2 = m1;
  EXPECT_EQ(m1.hash_function()(zorv::Str("k")), m2.hash_function()(zorv::Str("k")));
  EXPECT_EQ(m2.at("k"), 1);
}

}  // namespace
