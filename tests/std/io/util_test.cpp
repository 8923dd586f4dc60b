// The trivial streams: Empty, Repeat and Sink.
#include <gtest/gtest.h>

#include "tests/std/io/stream_test_util.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/io/util.hpp"

using namespace zorv_test;
using io::ErrorKind;
using io::SeekFrom;
using zorv::String;
using zorv::Vec;

TEST(TrivialStreams, EmptyRepeatSink) {
  io::Empty e = io::empty();
  Vec<u8> v;
  EXPECT_EQ(e.read_to_end(v).value(), 0u);
  EXPECT_TRUE(e.fill_buf().value().is_empty());
  u8 buf[5];
  io::Repeat r = io::repeat(u8('z'));
  // Repeat has no end, so a read fills the whole buffer; reading it to the end would never finish.
  EXPECT_EQ(r.read(buf).value(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "zzzzz");
  io::Sink k = io::sink();
  EXPECT_EQ(k.write(io::as_bytes("abc")).value(), 3u);
  const io::IoSlice parts[] = {io::IoSlice(zorv::Str("ab")), io::IoSlice(zorv::Str("c"))};
  // The sink must claim all 2 + 1 bytes, since a smaller count would look like a short write and
  // make callers offer the rest again.
  EXPECT_EQ(k.write_vectored(parts).value(), 3u);
  // The debug text hides the fields, so the repeated byte does not appear.
  EXPECT_EQ(str(zorv::format("{:?} {:?} {:?}", e, r, k)), "Empty { .. } Repeat { .. } Sink { .. }");
}
