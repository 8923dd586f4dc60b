// Random operation sequences on the ordered map, checked step by step against
// std::map, with the tree's invariants checked along the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/alloc/collections/btree/test_util.hpp"
#include "zorv/alloc/collections/btree/map.hpp"

namespace {

using zorv::u64;
using zorv::usize;
using zorv::collections::Excluded;
using zorv::collections::Included;
using zorv::collections::Unbounded;
using btree_test::Valid;

struct Plan {
  u64 seed;
  usize steps;
  u64 key_space;
  // Invariants and full contents are checked every `check_every` steps (the result
  // and length of each operation after every step).
  usize check_every;
  // Percent chance that a step inserts, in the first and the second half of the run
  // (a run that grows and then shrinks).
  int insert_pct_first, insert_pct_second;
};

void PrintTo(const Plan& p, std::ostream* os) {
  *os << "seed " << p.seed << ", " << p.steps << " steps, keys below " << p.key_space;
}

template <class M, class R>
void ExpectSameContents(const M& m, const R& ref) {
  ASSERT_EQ(m.len(), ref.size());
  auto it = m.iter();
  usize i = 0;
  for (const auto& [k, v] : ref) {
    auto got = it.next();
    if (!got || got->first != k || got->second != v) FAIL() << "contents differ at position " << i;
    ++i;
  }
  ASSERT_TRUE(it.next().is_none());
}

void RunPlan(const Plan& p) {
  std::mt19937_64 rng(p.seed);
  zorv::BTreeMap<u64, u64> m;
  std::map<u64, u64> ref;
  auto some = [](u64 v) { return zorv::Option<u64>(zorv::Some(v)); };
  // A key that is usually present once the map is not empty.
  auto existing_key = [&]() -> u64 {
    u64 k = rng() % p.key_space;
    if (ref.empty() || (rng() & 1)) return k;
    auto it = ref.lower_bound(k);
    return it == ref.end() ? ref.begin()->first : it->first;
  };

  for (usize step = 0; step < p.steps; ++step) {
    int insert_pct = step < p.steps / 2 ? p.insert_pct_first : p.insert_pct_second;
    int r = int(rng() % 100);
    u64 v = rng();
    if (r < insert_pct) {
      u64 k = rng() % p.key_space;
      auto old = ref.find(k);
      zorv::Option<u64> want = old == ref.end() ? zorv::Option<u64>() : some(old->second);
      ref[k] = v;
      ASSERT_EQ(m.insert(k, v), want) << "insert " << k << " at step " << step;
    } else {
      // The rest of the steps share out the other operations.
      switch ((r - insert_pct) % 8) {
        case 0:
        case 1: {
          u64 k = existing_key();
          auto it = ref.find(k);
          zorv::Option<u64> want;
          if (it != ref.end()) {
            want = some(it->second);
            ref.erase(it);
          }
          ASSERT_EQ(m.remove(k), want) << "remove " << k << " at step " << step;
          break;
        }
        case 2: {
          u64 k = existing_key();
          auto it = ref.find(k);
          const u64* got = m.get(k);
          ASSERT_EQ(got != nullptr, it != ref.end());
          if (got) {
            ASSERT_EQ(*got, it->second);
          }
          ASSERT_EQ(m.contains_key(k), it != ref.end());
          break;
        }
        case 3: {
          // Entry: bump present values, insert absent ones, sometimes remove.
          u64 k = existing_key();
          auto e = m.entry(k);
          auto it = ref.find(k);
          ASSERT_EQ(e.is_occupied(), it != ref.end());
          if (auto* occ = e.occupied()) {
            if (v & 1) {
              ASSERT_EQ(occ->remove(), it->second);
              ref.erase(it);
            } else {
              occ->get_mut() += 1;
              it->second += 1;
            }
          } else {
            ASSERT_EQ(e.vacant()->insert(v), v);
            ref[k] = v;
          }
          break;
        }
        case 4: {
          bool front = v & 1;
          auto got = front ? m.pop_first() : m.pop_last();
          ASSERT_EQ(got.is_some(), !ref.empty());
          if (!ref.empty()) {
            auto it = front ? ref.begin() : std::prev(ref.end());
            ASSERT_EQ(got->first, it->first);
            ASSERT_EQ(got->second, it->second);
            ref.erase(it);
          }
          break;
        }
        case 5: {
          auto first = m.first_key_value();
          auto last = m.last_key_value();
          ASSERT_EQ(first.is_some(), !ref.empty());
          if (!ref.empty()) {
            ASSERT_EQ(first->first, ref.begin()->first);
            ASSERT_EQ(last->first, ref.rbegin()->first);
            ASSERT_EQ(last->second, ref.rbegin()->second);
          }
          break;
        }
        case 6: {
          u64 k = existing_key();
          if (u64* got = m.get_mut(k)) {
            *got ^= v;
            ref.at(k) ^= v;
          } else {
            ASSERT_EQ(ref.count(k), 0u);
          }
          break;
        }
        case 7: {
          // A short range from a random start, from the front or the back.
          u64 lo = rng() % p.key_space;
          u64 hi = lo + rng() % (p.key_space / 8 + 2);
          bool incl = v & 1;
          auto range = incl ? m.range(Included(lo), Included(hi)) : m.range(Excluded(lo), Excluded(hi));
          auto a = incl ? ref.lower_bound(lo) : ref.upper_bound(lo);
          auto b = incl ? ref.upper_bound(hi) : ref.lower_bound(hi);
          if (lo == hi && !incl) b = a;
          int n = 0;
          if (v & 2) {
            for (auto it = a; it != b && n < 20; ++it, ++n) {
              auto got = range.next();
              ASSERT_TRUE(got.is_some());
              ASSERT_EQ(got->first, it->first);
            }
          } else {
            for (auto it = b; it != a && n < 20; ++n) {
              --it;
              auto got = range.next_back();
              ASSERT_TRUE(got.is_some());
              ASSERT_EQ(got->first, it->first);
            }
          }
          if (n < 20) {
            ASSERT_TRUE(range.next().is_none());
          }
          break;
        }
      }
    }
    ASSERT_EQ(m.len(), ref.size()) << "at step " << step;
    if ((step + 1) % p.check_every == 0) {
      ASSERT_TRUE(Valid(m)) << "at step " << step;
      ExpectSameContents(m, ref);
    }
  }
  ASSERT_TRUE(Valid(m));
  ExpectSameContents(m, ref);
}

// 10^6 steps in all: small key spaces checked after every step (a tree that keeps
// merging and splitting near the root), larger ones growing deep and shrinking back.
class BTreeRandom : public testing::TestWithParam<Plan> {};
TEST_P(BTreeRandom, AgreesWithStdMap) { RunPlan(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Seeds, BTreeRandom,
                         testing::Values(Plan{1, 100000, 40, 1, 50, 50}, Plan{2, 150000, 150, 1, 60, 35},
                                         Plan{3, 250000, 20000, 500, 70, 30},
                                         Plan{4, 500000, 1u << 30, 25000, 75, 20}),
                         [](const testing::TestParamInfo<Plan>& i) {
                           return "seed" + std::to_string(i.param.seed);
                         });

// Byte-string keys in a map keyed by zorv::String against std::map<std::string>,
// whose ordering is also bytewise: bytes above 0x7f, embedded NULs and prefixes.
TEST(BTreeRandomStrings, AgreeWithStdMap) {
  std::mt19937_64 rng(11);
  zorv::BTreeMap<zorv::String, int> m;
  std::map<std::string, int> ref;
  const char alphabet[] = {'a', 'b', '\0', '\x7f', '\x80', '\xff'};
  auto random_key = [&] {
    std::string s(rng() % 4, 'a');
    for (char& c : s) c = alphabet[rng() % sizeof alphabet];
    return s;
  };
  for (int step = 0; step < 20000; ++step) {
    std::string k = random_key();
    zorv::Str ks(k.data(), k.size());
    int v = int(rng() % 1000);
    if (rng() % 3 != 0) {
      auto it = ref.find(k);
      zorv::Option<int> want = it == ref.end() ? zorv::Option<int>() : zorv::Option<int>(zorv::Some(it->second));
      ref[k] = v;
      ASSERT_EQ(m.insert(zorv::String::from(ks), v), want);
    } else {
      auto it = ref.find(k);
      zorv::Option<int> want;
      if (it != ref.end()) {
        want = zorv::Some(it->second);
        ref.erase(it);
      }
      ASSERT_EQ(m.remove(ks), want);  // looked up by Str, without making a String
    }
    if (step % 97 == 0) {
      ASSERT_TRUE(Valid(m));
    }
  }
  ASSERT_TRUE(Valid(m));
  ASSERT_EQ(m.len(), ref.size());
  auto it = ref.begin();
  for (auto [k, v] : m) {
    ASSERT_EQ(std::string_view(k), it->first);
    ASSERT_EQ(v, it->second);
    ++it;
  }
}

// Integer keys in their natural order are searched with direct integer comparisons
// (`get`, `insert`, `remove`, `entry`, range bounds); any other ordering goes through
// the general three-way comparison. The same operations on both must give the same
// results and, since both stop at the same slot, trees of exactly the same shape.
struct ThreeWay {
  template <class T>
  auto operator()(const T& a, const T& b) const {
    return a <=> b;
  }
};

// Whether two trees hold the same pairs in the same nodes.
template <class K, class V>
::testing::AssertionResult SameShape(zorv::collections::btree::node::NodeRef<K, V> a,
                                     zorv::collections::btree::node::NodeRef<K, V> b) {
  if (a.height != b.height || a.len() != b.len()) return ::testing::AssertionFailure() << "node sizes differ";
  for (usize i = 0; i < a.len(); ++i) {
    if (a.key(i) != b.key(i) || a.val(i) != b.val(i)) return ::testing::AssertionFailure() << "pairs differ";
  }
  if (a.height > 0) {
    for (usize i = 0; i <= a.len(); ++i) {
      if (auto r = SameShape(a.child(i), b.child(i)); !r) return r;
    }
  }
  return ::testing::AssertionSuccess();
}

template <class K>
class BTreeIntegerSearch : public testing::Test {};
using IntegerKeys = testing::Types<u64, std::int64_t, std::int32_t, std::uint8_t, std::int16_t>;
TYPED_TEST_SUITE(BTreeIntegerSearch, IntegerKeys);

template <class K>
void integer_search_agrees_with_the_general_comparison() {
  using Lim = std::numeric_limits<K>;
  std::mt19937_64 rng(sizeof(K) * 7 + Lim::is_signed);
  zorv::BTreeMap<K, u64> fast;
  zorv::BTreeMap<K, u64, ThreeWay> general;
  // Keys drawn from a few hundred values, the extremes of the type included, so that
  // lookups hit and miss at every slot and the trees keep splitting and merging.
  auto key = [&]() -> K {
    switch (rng() % 8) {
      case 0: return Lim::min();
      case 1: return Lim::max();
      default: return K(std::int64_t(rng() % 400) - (Lim::is_signed ? 200 : 0));
    }
  };
  for (int step = 0; step < 60000; ++step) {
    K k = key();
    u64 v = rng();
    bool growing = (step / 15000) % 2 == 0;
    switch (rng() % 6) {
      case 0:
      case 1:
        if (growing) {
          ASSERT_EQ(fast.insert(k, v), general.insert(k, v)) << "insert at step " << step;
          break;
        }
        [[fallthrough]];
      case 2:
        ASSERT_EQ(fast.remove(k), general.remove(k)) << "remove at step " << step;
        break;
      case 3: {
        const u64* a = fast.get(k);
        const u64* b = general.get(k);
        ASSERT_EQ(a == nullptr, b == nullptr) << "get at step " << step;
        if (a != nullptr) {
          ASSERT_EQ(*a, *b);
        }
        break;
      }
      case 4: {
        auto a = fast.entry(k);
        auto b = general.entry(k);
        ASSERT_EQ(a.is_occupied(), b.is_occupied()) << "entry at step " << step;
        if (a.is_vacant()) {
          a.vacant()->insert(v);
          b.vacant()->insert(v);
        }
        break;
      }
      case 5: {
        K hi = key();
        K lo = std::min(k, hi);
        hi = std::max(k, hi);
        bool incl = v & 1;
        auto a = incl ? fast.range(Included(lo), Excluded(hi)) : fast.range(Excluded(lo), Included(hi));
        auto b = incl ? general.range(Included(lo), Excluded(hi)) : general.range(Excluded(lo), Included(hi));
        for (int n = 0; n < 12; ++n) {
          auto x = (v & 2) ? a.next() : a.next_back();
          auto y = (v & 2) ? b.next() : b.next_back();
          ASSERT_EQ(x.is_some(), y.is_some()) << "range at step " << step;
          if (!x) break;
          ASSERT_EQ(x->first, y->first);
        }
        break;
      }
    }
    if (step % 500 == 0) {
      ASSERT_EQ(fast.len(), general.len());
      if (fast.len() > 0) {
        ASSERT_TRUE(SameShape(fast.root_node(), general.root_node())) << "at step " << step;
      }
      ASSERT_TRUE(Valid(fast));
    }
  }
}

TYPED_TEST(BTreeIntegerSearch, AgreesWithTheGeneralComparisonStepByStep) {
  // At the detected vector level (lookups of 4- and 8-byte keys count with AVX2 where
  // the processor has it) and with the level lowered (the plain scan everywhere).
  using zorv::slice::memchr::internal::set_vector_level;
  using zorv::slice::memchr::internal::VectorLevel;
  integer_search_agrees_with_the_general_comparison<TypeParam>();
  struct Lowered {
    VectorLevel old = set_vector_level(VectorLevel::Sse2);
    ~Lowered() { set_vector_level(old); }
  } lowered;
  integer_search_agrees_with_the_general_comparison<TypeParam>();
}

// Integer keys of 4 and 8 bytes are searched with AVX2 compares where the processor
// has them: for every length and for searched values at, between and around the
// keys (the extremes of the type included), the count of smaller keys among the
// first `len` slots equals a plain count, whatever the slots from `len` on hold.
template <class K>
class BTreeVectorCount : public testing::Test {};
using VectorKeys = testing::Types<u64, std::int64_t, std::uint32_t, std::int32_t>;
TYPED_TEST_SUITE(BTreeVectorCount, VectorKeys);

TYPED_TEST(BTreeVectorCount, CountsTheSmallerKeysOfTheFirstSlots) {
  if (zorv::slice::memchr::internal::vector_level() < zorv::slice::memchr::internal::VectorLevel::Avx2)
    GTEST_SKIP() << "the processor has no AVX2";
  using K = TypeParam;
  using Lim = std::numeric_limits<K>;
  constexpr usize CAP = zorv::collections::btree::CAPACITY;
  std::mt19937_64 rng(sizeof(K) * 3 + Lim::is_signed);
  auto any = [&] { return K(rng()); };
  for (int trial = 0; trial < 20000; ++trial) {
    const usize len = usize(trial) % (CAP + 1);
    // Distinct keys: the extremes, small values around zero, values spread out.
    std::vector<K> keys;
    while (keys.size() < len) {
      u64 kind = rng() % 4;
      K k = kind == 0 ? (rng() % 2 ? Lim::min() : Lim::max()) : kind == 1 ? K(K(rng() % 16) - K(8)) : any();
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());
    K slots[CAP];
    for (usize i = 0; i < CAP; ++i) slots[i] = i < len ? keys[i] : any();
    std::vector<K> probes = {Lim::min(), Lim::max(), any()};
    for (K k : keys) {
      // The neighbours wrap around at the extremes (unsigned arithmetic: no overflow).
      using U = std::make_unsigned_t<K>;
      probes.push_back(k);
      probes.push_back(K(U(U(k) - 1u)));
      probes.push_back(K(U(U(k) + 1u)));
    }
    for (K probe : probes) {
      usize want = usize(std::count_if(keys.begin(), keys.end(), [&](K k) { return k < probe; }));
      ASSERT_EQ(zorv::collections::btree::internal::count_less_avx2(slots, len, probe), want)
          << "len " << len << ", probe " << +probe;
    }
  }
}

}  // namespace
