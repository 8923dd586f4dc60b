// Cursor, Empty/Repeat/Sink, the reader adapters and generic_copy.
#include <gtest/gtest.h>

#include "tests/std/io/stream_test_util.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/io/adapters.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/io/cursor.hpp"
#include "zorv/std/io/util.hpp"

using namespace zorv_test;
using io::ErrorKind;
using io::SeekFrom;
using zorv::String;
using zorv::Vec;

// Runs in-memory and scripted streams through the read and write operations and compares counts,
// bytes and error kinds. Cursors and scripted readers supply the data, adapters on top of them
// limit, join or cut it up, and a copy loop moves it into a scripted writer. Streams keep their
// position between calls, so the checks within a test rely on the calls before them.
TEST(CursorWrite, GapOverwriteAndAppend) {
  io::Cursor<Vec<u8>> c;
  c.set_position(10);
  EXPECT_EQ(c.write(io::as_bytes("ab")).value(), 2u);
  EXPECT_EQ(str(c.get_ref()), std::string(10, '\0') + "ab");
  EXPECT_EQ(c.position(), 12u);

  c.set_position(1);
  const io::IoSlice parts[] = {io::IoSlice(zorv::Str("xy")), io::IoSlice(zorv::Str("z"))};
  EXPECT_EQ(c.write_vectored(parts).value(), 3u);
  ASSERT_TRUE(c.write_all(io::as_bytes("0123456789")).is_ok());  // overwrites the tail, then appends
  // The length 14 is spelled out because the literal begins with a NUL byte, at which a plain
  // conversion would stop and give an empty string.
  EXPECT_EQ(str(c.get_ref()), std::string("\0xyz0123456789", 14));
  EXPECT_EQ(c.position(), 14u);

  Vec<u8> owned = vec("hello");
  // The cursor starts at 0 in the borrowed vector, so the two formatted bytes replace "he" and
  // leave "llo" in place.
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
  c.set_position(16);
  auto e = c.read_exact(buf).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::UnexpectedEof);
  EXPECT_EQ(buf[0], u8('o'));
}

TEST(TrivialStreams, EmptyRepeatSink) {
  io::Empty e = io::empty();
  Vec<u8> v;
  EXPECT_EQ(e.read_to_end(v).value(), 0u);
  EXPECT_TRUE(e.fill_buf().value().is_empty());
  u8 buf[5];
  io::Repeat r = io::repeat(u8('z'));
  EXPECT_EQ(r.read(buf).value(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "zzzzz");
  io::Sink k = io::sink();
  EXPECT_EQ(k.write(io::as_bytes("abc")).value(), 3u);
  const io::IoSlice parts[] = {io::IoSlice(zorv::Str("ab")), io::IoSlice(zorv::Str("c"))};
  EXPECT_EQ(k.write_vectored(parts).value(), 3u);
  EXPECT_EQ(str(zorv::format("{:?} {:?} {:?}", e, r, k)), "Empty { .. } Repeat { .. } Sink { .. }");
}

TEST(Adapters, TakeChainBytesSplitLines) {
  // take over an infinite reader, read to its end.
  io::Repeat r(u8('a'));
  auto t = io::take(r, 5);
  Vec<u8> v;
  // The source never ends, so this returns only because the limit runs down to 0.
  EXPECT_EQ(t.read_to_end(v).value(), 5u);
  EXPECT_EQ(t.limit(), 0u);

  // take over a buffered reader is buffered, and its view is cut at the limit.
  ScriptReader lines_src({std::string("abc\ndef\n")});
  auto bt = io::take(lines_src, 6);
  Vec<u8> line;
  EXPECT_EQ(bt.read_until(u8('\n'), line).value(), 4u);
  // Four of the six bytes are used up, so the view ends after "de" with no newline. The call
  // appends to what the vector already holds.
  EXPECT_EQ(bt.read_until(u8('\n'), line).value(), 2u);
  EXPECT_EQ(str(line), "abc\nde");
  EXPECT_EQ(bt.read_until(u8('\n'), line).value(), 0u);

  // chain: first to its end, then the second; owned and borrowed parts.
  io::Cursor<Slice<const u8>> second(io::as_bytes("world"));
  auto ch = io::chain(io::Cursor<Slice<const u8>>(io::as_bytes("hello ")), second);
  String s;
  EXPECT_EQ(ch.read_to_string(s).value(), 11u);
  EXPECT_EQ(str(s), "hello world");

  // bytes: each byte, with errors passed through and Interrupted retried.
  ScriptReader src({std::string("x"), ErrorKind::Interrupted, std::string("y"), ErrorKind::NotFound});
  auto b = io::bytes(src);
  EXPECT_EQ(b.next()->value(), u8('x'));
  EXPECT_EQ(b.next()->value(), u8('y'));
  EXPECT_EQ(b.next()->error().kind(), ErrorKind::NotFound);
  EXPECT_TRUE(b.next().is_none());

  // split and lines drop their terminators.
  auto sp = io::split(io::Cursor<Slice<const u8>>(io::as_bytes("a,,b,")), u8(','));
  std::vector<std::string> pieces;
  while (auto p = sp.next()) pieces.push_back(str(p->value()));
  // Two separators in a row give an empty piece, but one at the very end does not open another.
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "", "b"}));

  auto ls = io::lines(io::Cursor<Slice<const u8>>(io::as_bytes("one\r\ntwo\n\nthree")));
  std::vector<std::string> got;
  while (auto l = ls.next()) got.push_back(str(l->value()));
  // A carriage return before the newline is dropped too, and the last line is returned although it
  // has no terminator.
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "three"}));
}

TEST(GenericCopy, CopiesRetriesAndStopsOnError) {
  ScriptReader src({std::string(10000, 'q'), ErrorKind::Interrupted, std::string("end")});
  ScriptWriter dst(3000);
  // The interruption neither ends the copy nor adds to the count: 10000 + 3.
  EXPECT_EQ(io::generic_copy(src, dst).value(), 10003u);
  EXPECT_EQ(dst.out, std::string(10000, 'q') + "end");
  // The whole buffer is offered to each read, also after a short read or an interruption.
  for (usize n : src.read_sizes) EXPECT_EQ(n, io::DEFAULT_BUF_SIZE);

  ScriptReader bad({std::string("abc"), ErrorKind::ConnectionReset});
  ScriptWriter out;
  EXPECT_EQ(io::generic_copy(bad, out).unwrap_err().kind(), ErrorKind::ConnectionReset);
  // What was read before the error has already been written, though the caller gets the error and
  // no count.
  EXPECT_EQ(out.out, "abc");

  ScriptReader ok({std::string("abc")});
  ScriptWriter refusing(0);
  // A writer that takes nothing ends the copy with an error, since offering the same bytes again
  // might never make progress.
  EXPECT_EQ(io::generic_copy(ok, refusing).unwrap_err().kind(), ErrorKind::WriteZero);
}
