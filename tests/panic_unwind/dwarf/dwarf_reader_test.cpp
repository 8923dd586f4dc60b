// The DWARF byte reader: LEB128 numbers, cut-short input, and fixed-size reads.
#include <gtest/gtest.h>

#include <vector>

#include "zorv/panic_unwind/dwarf/dwarf_reader.hpp"

using namespace zorv;
using namespace zorv::panic_unwind::dwarf;

namespace {

template <class T>
Option<T> some(T v) {
  return Some(v);
}

}  // namespace

TEST(DwarfReader, Leb128AndFixedSizes) {
  struct Case {
    std::vector<u8> bytes;
    u64 uleb;
    i64 sleb;
  } cases[] = {
      {{0x00}, 0, 0},
      {{0x02}, 2, 2},
      {{0x7f}, 127, -1},
      {{0x80, 0x01}, 128, 128},
      {{0x80, 0x7f}, 0x3f80, -128},
      {{0xe5, 0x8e, 0x26}, 624485, 624485},
      {{0xc0, 0xbb, 0x78}, 0x1e1dc0, -123456},
      // Ten bytes: all 64 bits, no sign extension beyond them.
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, ~u64(0), -1},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7f}, u64(1) << 63, i64(u64(1) << 63)},
  };
  for (const Case& c : cases) {
    DwarfReader u(c.bytes.data(), c.bytes.data() + c.bytes.size());
    EXPECT_EQ(u.read_uleb128(), some(c.uleb)) << c.uleb;
    EXPECT_EQ(u.ptr(), c.bytes.data() + c.bytes.size());
    DwarfReader s(c.bytes.data(), c.bytes.data() + c.bytes.size());
    EXPECT_EQ(s.read_sleb128(), some(c.sleb)) << c.sleb;
    // Cut before its last byte the value is refused and the cursor stays.
    DwarfReader cut(c.bytes.data(), c.bytes.data() + c.bytes.size() - 1);
    EXPECT_EQ(cut.read_uleb128(), None);
    EXPECT_EQ(cut.read_sleb128(), None);
    EXPECT_EQ(cut.ptr(), c.bytes.data());
  }
  const u8 fixed[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  DwarfReader r(fixed, fixed + sizeof fixed);
  EXPECT_EQ(r.read<u8>(), some(u8(0x01)));
  EXPECT_EQ(r.read<u16>(), some(u16(0x0302)));  // unaligned, little-endian
  EXPECT_EQ(r.read<u32>(), some(u32(0x07060504)));
  EXPECT_EQ(r.read<u8>(), None);
}
