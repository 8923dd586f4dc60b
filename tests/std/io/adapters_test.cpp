// The reader adapters: Take, Chain, Bytes, Split and Lines.
#include <gtest/gtest.h>

#include "tests/std/io/stream_test_util.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/io/adapters.hpp"
#include "zorv/std/io/cursor.hpp"
#include "zorv/std/io/util.hpp"

using namespace zorv_test;
using io::ErrorKind;
using io::SeekFrom;
using zorv::String;
using zorv::Vec;

TEST(Adapters, TakeChainBytesSplitLines) {
  // take over an infinite reader, read to its end.
  io::Repeat r(u8('a'));
  auto t = io::take(r, 5);
  Vec<u8> v;
  EXPECT_EQ(t.read_to_end(v).value(), 5u);
  EXPECT_EQ(t.limit(), 0u);

  // take over a buffered reader is buffered, and its view is cut at the limit.
  ScriptReader lines_src({std::string("abc\ndef\n")});
  auto bt = io::take(lines_src, 6);
  Vec<u8> line;
  EXPECT_EQ(bt.read_until(u8('\n'), line).value(), 4u);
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
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "", "b"}));

  auto ls = io::lines(io::Cursor<Slice<const u8>>(io::as_bytes("one\r\ntwo\n\nthree")));
  std::vector<std::string> got;
  while (auto l = ls.next()) got.push_back(str(l->value()));
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "", "three"}));
}
