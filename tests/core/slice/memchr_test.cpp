#include "zorv/core/slice/memchr.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <vector>

#include "zorv/std/std_detect/vector_level.hpp"
#include "zorv/std/sys/unix/memchr.hpp"

namespace {

using zorv::Option;
using zorv::Slice;
using zorv::u8;
using zorv::usize;

std::optional<usize> naive_first(u8 x, const u8* p, usize n) {
  for (usize i = 0; i < n; ++i)
    if (p[i] == x) return i;
  return std::nullopt;
}
std::optional<usize> naive_last(u8 x, const u8* p, usize n) {
  for (usize i = n; i > 0; --i)
    if (p[i - 1] == x) return i - 1;
  return std::nullopt;
}
std::optional<usize> to_std(const Option<usize>& o) {
  if (o.is_some()) return *o;
  return std::nullopt;
}

using zorv::slice::memchr::internal::VectorLevel;

// The byte searches of the library: slice::memchr at each vector level it may run at
// (forced through the level; AVX2 and AVX-512 only where the processor has them), and
// the search through the C library.
struct Impl {
  const char* name;
  Option<usize> (*first)(u8, Slice<const u8>);
  Option<usize> (*last)(u8, Slice<const u8>);
  VectorLevel level = VectorLevel::Avx2;  // the level forced while it runs
};
const Impl IMPLS[] = {
    {"slice::memchr (word)", &zorv::slice::memchr::memchr, &zorv::slice::memchr::memrchr, VectorLevel::Word},
    {"slice::memchr (sse2)", &zorv::slice::memchr::memchr, &zorv::slice::memchr::memrchr, VectorLevel::Sse2},
    {"slice::memchr (avx2)", &zorv::slice::memchr::memchr, &zorv::slice::memchr::memrchr, VectorLevel::Avx2},
    {"slice::memchr (avx512)", &zorv::slice::memchr::memchr, &zorv::slice::memchr::memrchr, VectorLevel::Avx512},
    {"slice::memchr::internal::memchr_word", &zorv::slice::memchr::internal::memchr_word,
     &zorv::slice::memchr::internal::memrchr_word},
    {"sys::unix_::memchr", &zorv::sys::unix_::memchr::memchr, &zorv::sys::unix_::memchr::memrchr},
};

bool processor_runs(VectorLevel level) {
  switch (level) {
    case VectorLevel::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                       __builtin_cpu_supports("avx512vl");
    case VectorLevel::Avx2: return __builtin_cpu_supports("avx2");
    default: return true;
  }
}

// Forces the vector level of `impl` for the lifetime of the object; false (and
// nothing forced) when the processor cannot run it.
class ForcedLevel {
 public:
  explicit ForcedLevel(const Impl& impl)
      : usable_(processor_runs(impl.level)),
        old_(usable_ ? zorv::slice::memchr::internal::set_vector_level(impl.level) : VectorLevel::Sse2) {}
  ~ForcedLevel() {
    if (usable_) zorv::slice::memchr::internal::set_vector_level(old_);
  }
  explicit operator bool() const { return usable_; }

 private:
  bool usable_;
  VectorLevel old_;
};

// Needles where a faulty zero-byte test could give false hits or misses: 0, the high
// bit alone, 0xFF, and neighbours that differ in one bit.
const u8 NEEDLES[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 'a'};

}  // namespace

// Every alignment, every length up to 64, the needle absent, at one position, or at
// two; the background mixes bytes close to the needle.
TEST(Memchr, AgreesWithByteScanForEveryAlignmentAndShortLength) {
  alignas(32) u8 storage[32 + 64 + 16];
  for (const Impl& impl : IMPLS) {
    ForcedLevel forced(impl);
    if (!forced) continue;
    for (u8 x : NEEDLES) {
      const u8 near[] = {u8(x ^ 1), u8(x ^ 0x80), u8(x + 1), u8(x - 1), u8(x ^ 0xFF)};
      for (usize align = 0; align < 32; ++align) {
        for (usize len = 0; len <= 64; ++len) {
          u8* p = storage + align;
          for (usize i = 0; i < sizeof storage; ++i) storage[i] = x;  // guard bytes outside the slice
          for (usize i = 0; i < len; ++i) p[i] = near[(i * 7 + align) % 5];
          // Needle positions: none, then each single position, then pairs (pos, pos + k).
          for (usize first = 0; first <= len; ++first) {
            for (usize second : {first, first + 1, first + 9, len - 1}) {
              for (usize i = 0; i < len; ++i) p[i] = near[(i * 7 + align) % 5];
              if (first < len) p[first] = x;
              if (first < len && second < len && second >= first) p[second] = x;
              Slice<const u8> s(p, len);
              ASSERT_EQ(to_std(impl.first(x, s)), naive_first(x, p, len))
                  << impl.name << " x=" << int(x) << " align=" << align << " len=" << len << " at " << first;
              ASSERT_EQ(to_std(impl.last(x, s)), naive_last(x, p, len))
                  << impl.name << " x=" << int(x) << " align=" << align << " len=" << len << " at " << first;
            }
          }
        }
      }
    }
  }
}

TEST(Memchr, AgreesWithByteScanOnRandomLargeBuffers) {
  std::mt19937_64 rng(0xb17e);
  std::vector<u8> buf(1 << 16);
  for (const Impl& impl : IMPLS) {
    ForcedLevel forced(impl);
    if (!forced) continue;
    for (int round = 0; round < 300; ++round) {
      usize len = rng() % 5000;
      usize off = rng() % 64;
      // Sparse needles: density from none to one in a few thousand.
      u8 x = u8(rng());
      usize density = 1 + rng() % 6000;
      for (usize i = 0; i < len; ++i) {
        u8 b = u8(rng());
        buf[off + i] = (rng() % density == 0) ? x : (b == x ? u8(b ^ 1) : b);
      }
      const u8* p = buf.data() + off;
      Slice<const u8> s(p, len);
      ASSERT_EQ(to_std(impl.first(x, s)), naive_first(x, p, len)) << impl.name << " round " << round;
      ASSERT_EQ(to_std(impl.last(x, s)), naive_last(x, p, len)) << impl.name << " round " << round;
    }
  }
}

// Lengths past the vector loops' steps (up to 4 x 32 bytes and the overlapping
// ends), the needle at every position, at every alignment of a 32-byte vector.
TEST(Memchr, AgreesWithByteScanAcrossTheVectorSteps) {
  alignas(32) u8 storage[32 + 400];
  for (const Impl& impl : IMPLS) {
    ForcedLevel forced(impl);
    if (!forced) continue;
    for (usize align : {0, 1, 15, 16, 17, 31}) {
      for (usize len : {65, 127, 128, 129, 160, 191, 255, 256, 257, 300, 399}) {
        u8* p = storage + align;
        for (usize pos = 0; pos <= len; ++pos) {
          for (usize i = 0; i < sizeof storage; ++i) storage[i] = 'n';  // outside: the needle
          for (usize i = 0; i < len; ++i) p[i] = 'm';
          if (pos < len) p[pos] = 'n';
          Slice<const u8> s(p, len);
          ASSERT_EQ(to_std(impl.first('n', s)), naive_first('n', p, len)) << impl.name << " " << align << "/" << len << "@" << pos;
          ASSERT_EQ(to_std(impl.last('n', s)), naive_last('n', p, len)) << impl.name << " " << align << "/" << len << "@" << pos;
        }
      }
    }
  }
}

TEST(Memchr, TheLibraryRaisesTheLevelToWhatTheProcessorHas) {
  using zorv::slice::memchr::internal::vector_level;
  const VectorLevel detected = zorv::std_detect::internal::detected_vector_level();
  const VectorLevel widest = processor_runs(VectorLevel::Avx512) ? VectorLevel::Avx512
                             : processor_runs(VectorLevel::Avx2) ? VectorLevel::Avx2
                                                                 : VectorLevel::Sse2;
  EXPECT_EQ(detected, widest);
  EXPECT_EQ(vector_level(), detected);
}

// Texts that end at the last byte of a readable page (followed by an unmapped one)
// or start at the first byte of one (preceded by an unmapped one): a load that strays
// one byte outside the slice faults here instead of going unnoticed.
TEST(Memchr, NeverReadsPastTheEndsOfTheSlice) {
  const usize page = usize(sysconf(_SC_PAGESIZE));
  u8* map = static_cast<u8*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(map, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(map + 2 * page, page, PROT_NONE), 0);
  u8* readable = map + page;
  for (usize i = 0; i < page; ++i) readable[i] = u8('a' + i % 7);
  for (const Impl& impl : IMPLS) {
    ForcedLevel forced(impl);
    if (!forced) continue;
    for (usize len = 0; len <= 300; ++len) {
      const u8* at_end = readable + page - len;
      for (u8 x : {u8('a'), u8('g'), u8('z')}) {
        ASSERT_EQ(to_std(impl.first(x, Slice<const u8>(at_end, len))), naive_first(x, at_end, len)) << impl.name << " " << len;
        ASSERT_EQ(to_std(impl.last(x, Slice<const u8>(at_end, len))), naive_last(x, at_end, len)) << impl.name << " " << len;
        ASSERT_EQ(to_std(impl.first(x, Slice<const u8>(readable, len))), naive_first(x, readable, len)) << impl.name << " " << len;
        ASSERT_EQ(to_std(impl.last(x, Slice<const u8>(readable, len))), naive_last(x, readable, len)) << impl.name << " " << len;
      }
    }
  }
  munmap(map, 3 * page);
}

TEST(Memchr, EmptyAndNullSlices) {
  for (const Impl& impl : IMPLS) {
    ForcedLevel forced(impl);
    if (!forced) continue;
    EXPECT_TRUE(impl.first(0, Slice<const u8>()).is_none()) << impl.name;
    EXPECT_TRUE(impl.last(0, Slice<const u8>()).is_none()) << impl.name;
  }
}

TEST(Memchr, ZeroByteTest) {
  using zorv::slice::memchr::internal::contains_zero_byte;
  EXPECT_FALSE(contains_zero_byte(0x0101010101010101ull));
  EXPECT_FALSE(contains_zero_byte(0x8080808080808080ull));
  EXPECT_FALSE(contains_zero_byte(~0ull));
  for (int byte = 0; byte < 8; ++byte) {
    EXPECT_TRUE(contains_zero_byte(~(0xFFull << (8 * byte)))) << byte;
    EXPECT_TRUE(contains_zero_byte(0x0101010101010101ull & ~(0xFFull << (8 * byte)))) << byte;
  }
}
