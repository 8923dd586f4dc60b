// BufReader, BufWriter, LineWriter and the line policy of LineWriterShim.
#include <gtest/gtest.h>

#include "tests/std/io/stream_test_util.hpp"
#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/io/buffered.hpp"
#include "zorv/std/io/cursor.hpp"

using namespace zorv_test;
using io::ErrorKind;
using io::IoSlice;
using io::SeekFrom;
using zorv::String;
using zorv::Vec;
using Step = ScriptReader::Step;
using Strings = std::vector<std::string>;

namespace {
// Views a literal's characters without copying them and without the terminating NUL, so b("abc")
// is 3 bytes. The slice stays usable because string literals live for the whole program.
Slice<const u8> b(const char* s) { return io::as_bytes(zorv::Str(s)); }

// A writer held by value inside the buffered writers whose record outlives them.
struct Shared : io::Write {
  // In the initializer the outer w is the member and the inner w is the parameter, which hides it.
  // Only the address is kept, so the ScriptWriter has to be declared before the buffered writer
  // that holds this wrapper: that writer's destructor may still send bytes through the pointer.
  explicit Shared(ScriptWriter& w) : w(&w) {}
  io::Result<usize> write(Slice<const u8> buf) override { return w->write(buf); }
  io::Result<usize> write_vectored(Slice<const IoSlice> bufs) override { return w->write_vectored(bufs); }
  // Forwarded so that the script decides which path a buffered writer takes for write_vectored:
  // slices passed on together, or a fallback to plain writes.
  bool is_write_vectored() const override { return w->is_write_vectored(); }
  io::Result<zorv::Unit> flush() override { return w->flush(); }
  ScriptWriter* w;
};
// The same for readers.
struct SharedReader : io::Read {
  explicit SharedReader(ScriptReader& r) : r(&r) {}
  io::Result<usize> read(Slice<u8> buf) override { return r->read(buf); }
  io::Initializer initializer() const override { return r->initializer(); }
  ScriptReader* r;
};
}  // namespace

// ---- BufReader ----

TEST(BufReader, BypassFillAndConsume) {
  // One scripted chunk of 20000 bytes can be served over several reads. The sizes add up as 10000
  // direct, 8192 for one fill of the default buffer, and 1808 left for the last fill.
  ScriptReader src({std::string(20000, 'a')}, true);
  io::BufReader<SharedReader> r(SharedReader{src});
  static u8 big[10000];
  // The buffer is empty and the request is at least as large as its 8192 bytes, so filling the
  // buffer first would only add a copy. The recorded read size of 10000 proves the bypass.
  EXPECT_EQ(r.read(big).value(), 10000u);  // straight from the source
  ASSERT_EQ(src.read_sizes.size(), 1u);
  EXPECT_EQ(src.read_sizes[0], 10000u);

  u8 small[10];
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.read(small).value(), 10u);
  ASSERT_EQ(src.read_sizes.size(), 2u);  // one fill of the whole buffer
  EXPECT_EQ(src.read_sizes[1], 8192u);
  EXPECT_EQ(r.buffer().len(), 8192u - 50);

  r.consume(100000);  // stops at the end of the valid data
  EXPECT_EQ(r.buffer().len(), 0u);
  // The buffer was fully consumed, so fill_buf has to go back to the source, which has 1808 bytes
  // left. A consume that ran past the valid data would break this count.
  EXPECT_EQ(r.fill_buf().value().len(), 10000u - 8192u);
}

TEST(BufReader, FillErrorLeavesEmptyAndLinesWork) {
  ScriptReader src({std::string("ab\ncd"), ErrorKind::ConnectionReset, std::string("e\n")});
  // With a capacity of 4 the first fill takes "ab\nc" and leaves "d" in the script. The later
  // read_until therefore crosses a fill boundary before it meets the error.
  io::BufReader<SharedReader> r(4, SharedReader{src});
  String line;
  EXPECT_EQ(r.read_line(line).value(), 3u);
  Vec<u8> more;
  // Bytes gathered before the error stay in the caller's vector: "c" from the buffer and "d" from
  // the next fill. The error carries no count, so a caller has to look at the vector to see the
  // progress.
  EXPECT_EQ(r.read_until(u8('\n'), more).unwrap_err().kind(), ErrorKind::ConnectionReset);
  EXPECT_EQ(str(more), "cd");
  EXPECT_TRUE(r.buffer().is_empty());
  // The failed fill does not poison the reader, and the same call can simply be repeated. It
  // returns 2 for "e\n" alone, not the 4 bytes now in the vector.
  EXPECT_EQ(r.read_until(u8('\n'), more).value(), 2u);
  EXPECT_EQ(str(more), "cde\n");
}

TEST(BufReader, ReadVectoredAndReadToEnd) {
  ScriptReader src({std::string("0123456789")});
  io::BufReader<SharedReader> r(8, SharedReader{src});
  u8 a[3], c[3];
  io::IoSliceMut dst[] = {io::IoSliceMut(a), io::IoSliceMut(c)};
  // The two slices want 6 bytes together, fewer than the capacity of 8, so the request is served
  // from the buffer. The fill takes "01234567", and "67" remains for read_to_end.
  EXPECT_EQ(r.read_vectored(dst).value(), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a), 3) + std::string(reinterpret_cast<char*>(c), 3), "012345");
  Vec<u8> rest;
  EXPECT_EQ(r.read_to_end(rest).value(), 4u);  // buffered "67", then the source
  EXPECT_EQ(str(rest), "6789");
}

TEST(BufReader, SeekAccountsForTheBuffer) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz";
  io::BufReader<io::Cursor<Slice<const u8>>> r(8, io::Cursor<Slice<const u8>>(bytes(text)));
  u8 two[2];
  ASSERT_TRUE(r.read_exact(two).is_ok());  // buffer holds "cdefgh", inner at 8
  // The logical position is the inner position less the unread bytes: 8 - 6 = 2.
  EXPECT_EQ(r.stream_position().value(), 2u);
  // A relative seek has to be corrected for the read-ahead, since the inner cursor stands 6 bytes
  // beyond the caller. The inner stream moves by 3 - 6 = -3, from 8 to 5; passing 3 through
  // unchanged would land on 11.
  EXPECT_EQ(r.seek(SeekFrom::Current(3)).value(), 5u);  // logical 2 + 3
  EXPECT_TRUE(r.buffer().is_empty());
  ASSERT_TRUE(r.read_exact(two).is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(two), 2), "fg");
  // After "fg" the logical position is 7, and stepping back one byte gives 6, which is 'g'. That
  // byte is still in the buffer, so the move needs no new fill.
  ASSERT_TRUE(r.seek_relative(-1).is_ok());  // within the buffer
  ASSERT_TRUE(r.read_exact(two).is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(two), 2), "gh");
  EXPECT_EQ(r.seek(SeekFrom::End(-1)).value(), 25u);
  // Position 25 plus INT64_MIN is far below zero. Such a target has to be reported as InvalidInput
  // rather than wrap around to a huge offset.
  EXPECT_EQ(r.seek(SeekFrom::Current(INT64_MIN)).unwrap_err().kind(), ErrorKind::InvalidInput);
}

// ---- BufWriter ----

TEST(BufWriter, CollectsSmallWritesAndBypassesLargeOnes) {
  // The record is declared outside the inner block so that it is still alive when the destructor
  // of bw writes to it, and can be checked afterwards.
  ScriptWriter w;
  {
    io::BufWriter<Shared> bw(8, Shared(w));
    EXPECT_EQ(bw.write(b("abc")).value(), 3u);
    EXPECT_EQ(bw.write(b("defg")).value(), 4u);
    EXPECT_TRUE(w.offered.empty());
    EXPECT_EQ(bw.write(b("hi")).value(), 2u);  // 9 > 8: flush first
    EXPECT_EQ(w.offered, (Strings{"abcdefg"}));
    EXPECT_EQ(bw.write(b("0123456789")).value(), 10u);  // flush "hi", then straight through
    EXPECT_EQ(w.offered, (Strings{"abcdefg", "hi", "0123456789"}));
    EXPECT_EQ(bw.write(b("ABCDEFGH")).value(), 8u);  // exactly the capacity: straight through
    EXPECT_EQ(w.offered, (Strings{"abcdefg", "hi", "0123456789", "ABCDEFGH"}));
    EXPECT_TRUE(bw.buffer().is_empty());
    ASSERT_TRUE(bw.write_all(b("tail")).is_ok());
    ASSERT_TRUE(bw.write_fmt("{}", 5).is_ok());
  }  // the destructor writes the rest
  EXPECT_EQ(w.out, "abcdefghi0123456789ABCDEFGHtail5");
}

TEST(BufWriter, FlushBufPartialFailureKeepsTheRest) {
  ScriptWriter w(3);
  // The key is the index of the inner call, counted from 0 over the writer's whole life. Call 0
  // takes "abc" and call 1 fails, so exactly the 5 unsent bytes have to stay buffered; keeping all
  // 8 would send "abc" twice on the next flush.
  w.errors = {{1, ErrorKind::BrokenPipe}};
  io::BufWriter<Shared> bw(16, Shared(w));
  ASSERT_TRUE(bw.write_all(b("abcdefgh")).is_ok());
  auto e = bw.flush_buf();
  EXPECT_EQ(e.error().kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bw.buffer().data()), bw.buffer().len()), "defgh");
  // The count goes on from the failed flush, so call 2 is the first one of this flush. It is
  // interrupted and repeated, then "def" and "gh" go out in two calls because of the limit of 3.
  w.errors = {{2, ErrorKind::Interrupted}};
  ASSERT_TRUE(bw.flush().is_ok());  // Interrupted retried
  EXPECT_EQ(w.out, "abcdefgh");
  EXPECT_EQ(w.flushes, 1);

  ScriptWriter zero(0);
  io::BufWriter<Shared> z(16, Shared(zero));
  ASSERT_TRUE(z.write_all(b("x")).is_ok());
  // An inner writer that accepts 0 bytes of a non-empty buffer makes no progress, so the flush
  // ends with WriteZero instead of looping for ever. The byte "x" stays buffered.
  auto ze = z.flush().unwrap_err();
  EXPECT_EQ(ze.kind(), ErrorKind::WriteZero);
  EXPECT_EQ(str(zorv::format("{}", ze)), "failed to write the buffered data");
  zero.limit = 10;  // let the destructor succeed
}

TEST(BufWriter, DestructorIgnoresErrorsAndVectoredWrites) {
  ScriptWriter w(SIZE_MAX, true);
  // Vectored and plain calls share one index: call 0 flushes "abc", call 1 takes the two slices,
  // and call 2 is the destructor's attempt to write "zz".
  w.errors = {{2, ErrorKind::BrokenPipe}};
  {
    io::BufWriter<Shared> bw(8, Shared(w));
    const IoSlice small[] = {IoSlice(zorv::Str("ab")), IoSlice(zorv::Str("c"))};
    EXPECT_EQ(bw.write_vectored(small).value(), 3u);
    EXPECT_TRUE(bw.is_write_vectored());
    const IoSlice big[] = {IoSlice(zorv::Str("01234")), IoSlice(zorv::Str("5678"))};
    EXPECT_EQ(bw.write_vectored(big).value(), 9u);  // flush "abc", then the slices as they are
    EXPECT_EQ(w.offered_vectored.size(), 1u);
    ASSERT_TRUE(bw.write_all(b("zz")).is_ok());
  }  // the destructor's flush fails; nothing escapes
  EXPECT_EQ(w.out, "abc012345678");
}

TEST(BufWriter, IntoInnerAndVecInner) {
  io::BufWriter<Vec<u8>> bw(Vec<u8>{});
  ASSERT_TRUE(zorv::write(bw, "x={}", 42).is_ok());
  // The text is still in the buffer, so the inner vector is empty until into_inner flushes and
  // hands it over.
  EXPECT_EQ(bw.get_ref().len(), 0u);
  Vec<u8> v = std::move(bw).into_inner().unwrap();
  EXPECT_EQ(str(v), "x=42");

  ScriptWriter w;
  w.errors = {{0, ErrorKind::TimedOut}};
  io::BufWriter<Shared> failing(Shared{w});
  ASSERT_TRUE(failing.write_all(b("keep")).is_ok());
  // A failed flush must not lose data, so the error carries the whole writer along with the cause.
  // The script fails only call 0, which is why the recovered writer can flush its 4 bytes at the
  // second attempt.
  auto res = std::move(failing).into_inner();
  ASSERT_TRUE(res.is_err());
  auto err = std::move(res.error());
  EXPECT_EQ(err.error().kind(), ErrorKind::TimedOut);
  EXPECT_EQ(str(zorv::format("{}", err)), "timed out");
  io::BufWriter<Shared> back = std::move(err).into_inner();
  EXPECT_EQ(back.buffer().len(), 4u);
  ASSERT_TRUE(back.flush().is_ok());
  EXPECT_EQ(w.out, "keep");
}

// A successful into_inner moves the inner writer out and leaves an empty option behind. Touching
// bw afterwards therefore ends the process with the unwrap message instead of returning a dangling
// reference. The pattern is a regular expression, hence the escaped parentheses.
TEST(BufWriterDeathTest, TakenInnerPanics) {
  EXPECT_DEATH(
      {
        io::BufWriter<Vec<u8>> bw(Vec<u8>{});
        auto err = std::move(bw).into_inner();
        (void)bw.get_ref();
      },
      "called `Option::unwrap\\(\\)` on a `None` value");
}

// ---- LineWriter ----

TEST(LineWriter, SplitRules) {
  struct Case {
    const char* name;
    usize capacity;
    usize limit;                  // bytes the inner writer takes per call
    Strings writes;               // each passed to write() once
    // Matched to writes by index, so both lists need the same length. A value below the length of
    // the input means that the caller has to offer the rest again.
    std::vector<usize> returns;   // what each write() returns
    Strings offered;              // what the inner writer was offered, call by call
    std::string buffered;         // left in the buffer
  };
  // In the short-write case 2 of the 6 bytes in "ab\ncd\n" are taken, the other 4 are buffered,
  // and "ef" is left to the caller, since buffering it would put a partial line behind unsent
  // ones: 2 + 4 = 6. With capacity 4 and limit 1, 'a' is taken and the next 4 bytes form the
  // window. "bcd\n" ends in a newline and is kept whole; "bcde" has none and is kept whole too.
  // Both return 1 + 4 = 5.
  const Case cases[] = {
      {"partial line is buffered", 1024, SIZE_MAX, {"abc"}, {3}, {}, "abc"},
      {"buffer flushed, lines direct, tail buffered", 1024, SIZE_MAX, {"abc", "def\nxyz"}, {3, 7}, {"abc", "def\n"}, "xyz"},
      {"completed line flushed before a partial one", 1024, SIZE_MAX, {"abc\n", "x"}, {4, 1}, {"abc\n"}, "x"},
      {"short inner write buffers only the complete lines", 1024, 2, {"ab\ncd\nef"}, {6}, {"ab\ncd\n"}, "\ncd\n"},
      {"buffered complete lines go out before a write without a newline", 1024, 2, {"ab\ncd\n", "x"}, {6, 1},
       {"ab\ncd\n", "\ncd\n", "d\n"}, "x"},
      {"no newline, larger than the buffer: one direct write", 1024, SIZE_MAX, {"a", std::string(3000, 'L').c_str()}, {1, 3000}, {"a", std::string(3000, 'L')}, ""},
      {"lines too long for the buffer: window up to its last newline", 4, 1, {"abcd\nef\ng\n"}, {5}, {"abcd\nef\ng\n"}, "bcd\n"},
      {"lines too long, no newline in the window: the whole window", 4, 1, {"abcdefg\nh\n"}, {5}, {"abcdefg\nh\n"}, "bcde"},
      {"empty write", 1024, SIZE_MAX, {""}, {0}, {}, ""},
  };
  for (const Case& c : cases) {
    ScriptWriter w(c.limit);
    io::LineWriter<Shared> lw(c.capacity, Shared(w));
    for (usize i = 0; i < c.writes.size(); ++i) {
      auto r = lw.write(bytes(c.writes[i]));
      ASSERT_TRUE(r.is_ok()) << c.name;
      EXPECT_EQ(r.value(), c.returns[i]) << c.name;
    }
    EXPECT_EQ(w.offered, c.offered) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lw.buffer().data()), lw.buffer().len()), c.buffered) << c.name;
    // Lifting the limit lets the flush send what is left in one call, so the destructor finds
    // nothing to write.
    w.limit = SIZE_MAX;
    w.offered.clear();
    ASSERT_TRUE(lw.flush().is_ok());
  }
}

TEST(LineWriter, InnerTakingNothingBuffersNothing) {
  ScriptWriter w(0);
  io::LineWriter<Shared> lw(Shared{w});
  // Zero accepted bytes are returned as they are, and the line is not moved into the buffer.
  // Otherwise a writer that takes nothing would appear to have accepted data.
  EXPECT_EQ(lw.write(b("a\nb")).value(), 0u);
  EXPECT_TRUE(lw.buffer().is_empty());
  w.errors = {{1, ErrorKind::BrokenPipe}};
  EXPECT_EQ(lw.write(b("a\n")).unwrap_err().kind(), ErrorKind::BrokenPipe);
}

TEST(LineWriter, WriteAllMergesBufferedAndNewLines) {
  ScriptWriter w;
  io::LineWriter<Shared> lw(Shared{w});
  ASSERT_TRUE(lw.write_all(b("a")).is_ok());
  EXPECT_TRUE(w.offered.empty());
  // The buffered "a" is joined by "b\n" and sent as a whole, while "c" waits for its newline. This
  // differs from write(), which flushes the old bytes in a call of their own.
  ASSERT_TRUE(lw.write_all(b("b\nc")).is_ok());
  EXPECT_EQ(w.offered, (Strings{"ab\n"}));  // one write for old and new
  ASSERT_TRUE(zorv::write(lw, "{}\n{}", 1, 2).is_ok());
  EXPECT_EQ(w.offered, (Strings{"ab\n", "c1\n"}));
  ASSERT_TRUE(lw.write_all(b("\nx\ny\n")).is_ok());  // "2" buffered; lines merged once more
  EXPECT_EQ(w.offered, (Strings{"ab\n", "c1\n", "2\nx\ny\n"}));
  // With nothing buffered the lines go straight to the inner writer's write_all.
  ScriptWriter s(3);
  io::LineWriter<Shared> direct(Shared{s});
  ASSERT_TRUE(direct.write_all(b("12345\nab")).is_ok());
  // The limit of 3 makes write_all repeat with the unsent remainder, so "45\n" is offered second.
  // The unfinished "ab" is held back.
  EXPECT_EQ(s.offered, (Strings{"12345\n", "45\n"}));
  EXPECT_EQ(direct.buffer().len(), 2u);
}

TEST(LineWriter, VectoredRules) {
  ScriptWriter w(SIZE_MAX, true);
  io::LineWriter<Shared> lw(Shared{w});
  ASSERT_TRUE(lw.write_all(b("pre")).is_ok());
  const IoSlice parts[] = {IoSlice(zorv::Str("a\nb")), IoSlice(zorv::Str("c\n")), IoSlice(zorv::Str("")), IoSlice(zorv::Str("tail"))};
  // The last newline is in the second slice, so slices up to there go out together and the later
  // ones are buffered: 3 + 2 + 0 + 4 = 9 bytes accepted.
  EXPECT_EQ(lw.write_vectored(parts).value(), 9u);
  EXPECT_EQ(w.offered, (Strings{"pre"}));  // the buffer was flushed with a plain write first
  ASSERT_EQ(w.offered_vectored.size(), 1u);
  EXPECT_EQ(w.offered_vectored[0], (Strings{"a\nb", "c\n"}));
  EXPECT_EQ(lw.buffer().len(), 4u);

  const IoSlice plain[] = {IoSlice(zorv::Str("x")), IoSlice(zorv::Str("y"))};
  EXPECT_EQ(lw.write_vectored(plain).value(), 2u);  // no newline: buffered
  EXPECT_EQ(lw.buffer().len(), 6u);

  ScriptWriter partial(2, true);
  io::LineWriter<Shared> p(Shared{partial});
  const IoSlice two[] = {IoSlice(zorv::Str("ab\n")), IoSlice(zorv::Str("cd"))};
  // Only 2 of the 3 line bytes were taken. Unlike write(), the vectored form does not buffer the
  // unsent part of a line; it reports 2 and leaves "\n" and "cd" to the caller.
  EXPECT_EQ(p.write_vectored(two).value(), 2u);  // short: nothing buffered
  EXPECT_TRUE(p.buffer().is_empty());

  // An inner writer without vectored writes: the first non-empty slice, by the line rule.
  ScriptWriter flat;
  io::LineWriter<Shared> f(Shared{flat});
  const IoSlice s3[] = {IoSlice(zorv::Str("")), IoSlice(zorv::Str("l1\nrest")), IoSlice(zorv::Str("zz\n"))};
  // The count of 7 covers "l1\nrest" alone. The slice "zz\n" is not taken, and the caller learns
  // this from the short count.
  EXPECT_EQ(f.write_vectored(s3).value(), 7u);
  EXPECT_EQ(flat.offered, (Strings{"l1\n"}));
  IoSlice all[] = {IoSlice(zorv::Str("q\n")), IoSlice(zorv::Str("r"))};
  Slice<IoSlice> view(all);
  // Each call can take one slice here, so the loop has to go on after the short count. "q\n" first
  // pushes out the buffered "rest", then "r" is buffered until the flush.
  ASSERT_TRUE(f.write_all_vectored(view).is_ok());
  ASSERT_TRUE(f.flush().is_ok());
  EXPECT_EQ(flat.out, "l1\nrestq\nr");
}

TEST(LineWriter, ZeroCapacityWritesThrough) {
  ScriptWriter w;
  // With no room at all, even a tail without a newline has to go straight to the inner writer,
  // because buffering it would accept 0 bytes and never finish write_all.
  io::LineWriter<Shared> lw(0, Shared(w));
  ASSERT_TRUE(lw.write_all(b("no newline")).is_ok());
  ASSERT_TRUE(lw.write_all(b("a\nb")).is_ok());
  EXPECT_EQ(w.out, "no newlinea\nb");
  EXPECT_TRUE(lw.buffer().is_empty());
  EXPECT_TRUE(std::move(lw).into_inner().is_ok());
}

TEST(BufReader, InvalidLineInTheBufferIsConsumedAndRejected) {
  const std::string text = "ok\n\xff\xfe\nnext\n";
  io::BufReader<io::Cursor<Slice<const u8>>> r(io::Cursor<Slice<const u8>>(bytes(text)));
  String s;
  EXPECT_EQ(r.read_line(s).value(), 3u);
  // The 3 bytes of the bad line are consumed although they are not valid UTF-8, so the next call
  // starts at "next\n" instead of failing on the same line again. The string keeps its earlier
  // text and none of the rejected bytes.
  auto bad = r.read_line(s);
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(str(s), "ok\n");
  EXPECT_EQ(r.read_line(s).value(), 5u);
  EXPECT_EQ(str(s), "ok\nnext\n");
}

// ---- Debug forms ----

TEST(Buffered, DebugShowsTheInnerStreamAndHowFullTheBufferIs) {
  const std::string text = "abcdefghij";
  io::BufReader<io::Cursor<Slice<const u8>>> r(8, io::Cursor<Slice<const u8>>(bytes(text)));
  const std::string inner = "[97, 98, 99, 100, 101, 102, 103, 104, 105, 106]";
  // The buffer is shown as unread bytes over capacity, not as its contents. The inner cursor
  // reports its own position, which runs ahead of the caller's: after 3 bytes are read below it
  // stands at 8 with 5 unread.
  EXPECT_EQ(zorv_test::debug(r), "BufReader { reader: Cursor { inner: " + inner + ", pos: 0 }, buffer: 0/8 }");
  u8 three[3];
  ASSERT_TRUE(r.read_exact(three).is_ok());  // 8 read ahead, 3 of them consumed
  EXPECT_EQ(zorv_test::debug(r), "BufReader { reader: Cursor { inner: " + inner + ", pos: 8 }, buffer: 5/8 }");

  io::BufWriter<io::Cursor<Vec<u8>>> w(16, io::Cursor<Vec<u8>>(Vec<u8>()));
  ASSERT_TRUE(w.write_all(b("hello")).is_ok());
  EXPECT_EQ(zorv_test::debug(w), "BufWriter { writer: Cursor { inner: [], pos: 0 }, buffer: 5/16 }");
  EXPECT_EQ(str(zorv::format("{:#?}", w)),
            "BufWriter {\n    writer: Cursor {\n        inner: [],\n        pos: 0,\n    },\n    buffer: 5/16,\n}");

  io::LineWriter<io::Cursor<Vec<u8>>> lw{io::Cursor<Vec<u8>>(Vec<u8>())};
  ASSERT_TRUE(lw.write_all(b("a\nbc")).is_ok());
  // The finished line "a\n" has reached the cursor and moved it to 2, and "bc" is the 2 in 2/1024,
  // where 1024 is the default capacity.
  EXPECT_EQ(zorv_test::debug(lw), "LineWriter { writer: Cursor { inner: [97, 10], pos: 2 }, buffer: 2/1024 }");
}
