// Cursor: writing over a gap, overwriting and appending; reading, seeking and
// buffered reading.
#include <gtest/gtest.h>

#include "tests/std/io/stream_test_util.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/io/cursor.hpp"

using namespace zorv_test;
using io::ErrorKind;
using io::SeekFrom;
using zorv::String;
using zorv::Vec;

// Moves a cursor over bytes in memory and checks returned counts, contents and positions. One half
// writes through an owned and a borrowed vector, the other reads a fixed slice. Each step starts
// from the position the previous one left, so the expected numbers hold only in this order.
TEST(CursorWrite, GapOverwriteAndAppend) {
  io::Cursor<Vec<u8>> c;
  c.set_position(10);
  EXPECT_EQ(c.write(io::as_bytes("ab")).value(), 2u);
  EXPECT_EQ(str(c.get_ref()), std::string(10, '\0') + "ab");
  EXPECT_EQ(c.position(), 12u);

  c.set_position(1);
  const io::IoSlice parts[] = {io::IoSlice(zorv::Str("xy")), io::IoSlice(zorv::Str("z"))};
  EXPECT_EQ(c.write_vectored(parts).value(), 3u);
  // Writing starts at 4 in a 12-byte vector: eight digits overwrite bytes 4 to 11 and the last two
  // extend it to 14.
  ASSERT_TRUE(c.write_all(io::as_bytes("0123456789")).is_ok());  // overwrites the tail, then appends
  EXPECT_EQ(str(c.get_ref()), std::string("\0xyz0123456789", 14));
  EXPECT_EQ(c.position(), 14u);

  Vec<u8> owned = vec("hello");
  io::Cursor<Vec<u8>&> r(owned);
  ASSERT_TRUE(r.write_fmt("J{}", 2).is_ok());
  EXPECT_EQ(str(owned), "J2llo");
}

TEST(CursorRead, ReadSeekAndBufRead) {
  const std::string text = "line one\nline two\n";
  io::Cursor<Slice<const u8>> c(bytes(text));
  String s;
  EXPECT_EQ(c.read_line(s).value(), 9u);
  EXPECT_EQ(c.stream_position().value(), 9u);
  EXPECT_EQ(c.seek(SeekFrom::End(-4)).value(), 14u);
  u8 buf[10];
  EXPECT_EQ(c.read(buf).value(), 4u);
  EXPECT_EQ(c.read(buf).value(), 0u);
  EXPECT_EQ(c.stream_len().value(), 18u);
  EXPECT_EQ(c.seek(SeekFrom::Current(-18)).value(), 0u);
  EXPECT_EQ(c.seek(SeekFrom::Current(-1)).unwrap_err().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(c.position(), 0u);  // a failed seek does not move
  EXPECT_EQ(c.seek(SeekFrom::Start(100)).value(), 100u);  // beyond the end is allowed
  EXPECT_EQ(c.read(buf).value(), 0u);
  // Only "o\n" remains from 16 for a buffer of 10, so the read fails, yet the first byte it found
  // is already in the buffer.
  c.set_position(16);
  auto e = c.read_exact(buf).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::UnexpectedEof);
  EXPECT_EQ(buf[0], u8('o'));
}
