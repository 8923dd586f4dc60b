// The allocation entry points, layouts and the allocation-error hook.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/alloc.hpp"

using zorv::usize;
using zorv::alloc::Layout;

namespace {
std::string s(const zorv::String& v) { return std::string(std::string_view(v)); }
}  // namespace

TEST(Alloc, AlignmentIsHonouredOnEveryPath) {
  struct Case {
    usize size, align;
  } cases[] = {{4, 8}, {32, 32}, {32, 16}, {1, 1}, {3, 4096}, {100, 64}};
  for (auto c : cases) {
    void* p = __zorv_alloc(c.size, c.align);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.align, 0u) << c.size << "@" << c.align;
    std::memset(p, 0xAB, c.size);
    __zorv_dealloc(p, c.size, c.align);

    auto* z = static_cast<unsigned char*>(__zorv_alloc_zeroed(c.size, c.align));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(z) % c.align, 0u);
    for (usize i = 0; i < c.size; ++i) ASSERT_EQ(z[i], 0);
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

TEST(Layout, ValidationAndTexts) {
  EXPECT_TRUE(Layout::from_size_align(16, 8).is_ok());
  EXPECT_TRUE(Layout::from_size_align(0, 1).is_ok());
  EXPECT_TRUE(Layout::from_size_align(16, 0).is_err());
  EXPECT_TRUE(Layout::from_size_align(16, 12).is_err());
  EXPECT_TRUE(Layout::from_size_align(usize(PTRDIFF_MAX), 8).is_err());
  EXPECT_TRUE(Layout::array<zorv::u64>(SIZE_MAX / 4).is_err());
  EXPECT_EQ(Layout::array<zorv::u32>(3).unwrap(), (Layout{12, 4}));

  EXPECT_EQ(s(zorv::format("{:?}", Layout{24, 8})), "Layout { size_: 24, align_: 8 }");
  EXPECT_EQ(s(zorv::format("{}", zorv::alloc::LayoutError{})), "invalid parameters to Layout::from_size_align");
  EXPECT_EQ(s(zorv::format("{:?}", zorv::alloc::LayoutError{})), "LayoutError { private: () }");
  EXPECT_EQ(s(zorv::format("{}", zorv::alloc::AllocError{})), "memory allocation failed");
  EXPECT_EQ(s(zorv::format("{:?}", zorv::alloc::AllocError{})), "AllocError");
  EXPECT_EQ(s(zorv::format("{:?} {:?}", zorv::alloc::Global{}, zorv::alloc::System{})), "Global System");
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
