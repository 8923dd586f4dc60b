// IoSlice: advancing over a list of slices, and advancing past the end.
#include <gtest/gtest.h>

#include <sys/uio.h>

#include <string>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/io/io_slice.hpp"

using zorv::Slice;
using zorv::io::IoSlice;
using zorv_test::str;

TEST(IoSliceAdvance, DropsLeadingSlicesAndMovesTheFirst) {
  IoSlice parts[] = {IoSlice(zorv::Str("ab")), IoSlice(zorv::Str("cde")), IoSlice(zorv::Str("f"))};
  Slice<IoSlice> s(parts);
  // Two bytes use up "ab" exactly, so that slice is dropped instead of staying in front with
  // length zero, and s itself shrinks from three entries to two.
  IoSlice::advance(s, 2);  // exactly the first slice
  ASSERT_EQ(s.len(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s[0].data()), s[0].len()), "cde");
  IoSlice::advance(s, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s[0].data()), s[0].len()), "de");
  // The three bytes are "de" plus "f", so this step crosses a slice boundary and ends exactly at
  // the end, which is allowed.
  IoSlice::advance(s, 3);
  ASSERT_EQ(s.len(), 0u);
  static_assert(sizeof(IoSlice) == sizeof(struct iovec));
  EXPECT_EQ(str(zorv::format("{:?}", IoSlice(zorv::Str("\x01\x02")))), "[1, 2]");
}

TEST(IoSliceAdvanceDeathTest, PastTheEndPanics) {
  EXPECT_DEATH(
      {
        IoSlice one(zorv::Str("ab"));
        one.advance_self(3);
      },
      "advancing IoSlice beyond its length");
  // The list holds two bytes in total, so asking for three runs out of slices and must panic
  // instead of stopping at an empty list.
  EXPECT_DEATH(
      {
        IoSlice parts[] = {IoSlice(zorv::Str("ab"))};
        Slice<IoSlice> s(parts);
        IoSlice::advance(s, 3);
      },
      "advancing IoSlice beyond its length");
}
