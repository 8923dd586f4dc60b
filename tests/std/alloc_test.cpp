// The allocation entry points of the process (System under Global), the
// reallocation fallback for over-aligned blocks, and the allocation-error hook and
// handlers.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "zorv/std/alloc.hpp"

using zorv::usize;
using zorv::alloc::Layout;

// posix_memalign of this binary: counts the calls (and their alignment) while a
// test watches, and forwards to the C library's.
namespace {
std::atomic<bool> WATCH_MEMALIGN{false};
std::atomic<int> MEMALIGN_CALLS{0};
std::atomic<usize> MEMALIGN_ALIGN{0};
}  // namespace
extern "C" int posix_memalign(void** out, size_t align, size_t size) noexcept {
  static auto real = reinterpret_cast<int (*)(void**, size_t, size_t)>(::dlsym(RTLD_NEXT, "posix_memalign"));
  if (WATCH_MEMALIGN.load()) {
    MEMALIGN_CALLS.fetch_add(1);
    MEMALIGN_ALIGN.store(align);
  }
  return real(out, align, size);
}

// Requests at most 16-aligned and no smaller than their alignment go to malloc,
// calloc and realloc; the others to posix_memalign with an alignment of at least 8.
TEST(Alloc, AlignmentIsHonouredOnEveryPath) {
  struct Case {
    usize size, align;
    usize memalign;  // the alignment posix_memalign gets, 0 for the malloc family
  } cases[] = {{4, 8, 8},   {32, 32, 32}, {32, 16, 0},       {1, 1, 0},   {3, 4096, 4096},
               {100, 64, 64}, {16, 16, 0}, {8, 16, 16}, {1, 2, 8}, {24, 8, 0}};
  for (auto c : cases) {
    auto watch = [&](auto alloc) {
      MEMALIGN_CALLS = 0;
      MEMALIGN_ALIGN = 0;
      WATCH_MEMALIGN = true;
      void* p = alloc();
      WATCH_MEMALIGN = false;
      EXPECT_EQ(MEMALIGN_CALLS.load(), c.memalign ? 1 : 0) << c.size << "@" << c.align;
      EXPECT_EQ(MEMALIGN_ALIGN.load(), c.memalign) << c.size << "@" << c.align;
      return p;
    };
    void* p = watch([&] { return __zorv_alloc(c.size, c.align); });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.align, 0u) << c.size << "@" << c.align;
    std::memset(p, 0xAB, c.size);
    __zorv_dealloc(p, c.size, c.align);

    auto* z = static_cast<unsigned char*>(watch([&] { return __zorv_alloc_zeroed(c.size, c.align); }));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(z) % c.align, 0u);
    for (usize i = 0; i < c.size; ++i) ASSERT_EQ(z[i], 0);
    // Reallocation to the same size follows the same rule on the new size.
    z = static_cast<unsigned char*>(watch([&] { return __zorv_realloc(z, c.size, c.align, c.size); }));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(z) % c.align, 0u);
    __zorv_dealloc(z, c.size, c.align);
  }
}

TEST(Alloc, OverAlignedReallocKeepsTheSmallerPrefix) {
  auto* p = static_cast<unsigned char*>(__zorv_alloc(64, 64));
  for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i);
  auto* q = static_cast<unsigned char*>(__zorv_realloc(p, 64, 64, 200));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % 64, 0u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(q[i], i);
  auto* r = static_cast<unsigned char*>(__zorv_realloc(q, 200, 64, 16));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(r[i], i);
  __zorv_dealloc(r, 16, 64);

  void* f = zorv::sys_common::alloc::realloc_fallback(__zorv_alloc(8, 8), Layout{8, 8}, 4);
  ASSERT_NE(f, nullptr);
  __zorv_dealloc(f, 4, 8);
}

namespace {
void my_hook(Layout) {}
}  // namespace

TEST(AllocErrorHook, SetAndTake) {
  zorv::alloc::set_alloc_error_hook(my_hook);
  EXPECT_EQ(zorv::alloc::take_alloc_error_hook(), &my_hook);
  EXPECT_EQ(zorv::alloc::take_alloc_error_hook(), &zorv::alloc::default_alloc_error_hook);
}

TEST(AllocDeathTest, FailureHandlers) {
  EXPECT_DEATH(zorv::alloc::handle_alloc_error(Layout{1234, 8}), "^memory allocation of 1234 bytes failed\n$");
  EXPECT_DEATH(__rdl_oom(77, 1), "panicked at 'memory allocation of 77 bytes failed', zorv/std/alloc:");
}
