// The default algorithms of Read, BufRead and Write, IoSlice::advance, write_fmt.
#include <gtest/gtest.h>

#include "tests/std/io/stream_test_util.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/io/traits.hpp"

using namespace zorv_test;
using zorv::String;
using zorv::Vec;
using io::ErrorKind;
using io::IoSlice;
using Step = ScriptReader::Step;

TEST(ReadToEnd, GrowsFrom32AndRetriesInterrupted) {
  // The count covers only bytes read by this call, 6 + 100 = 106, although the buffer ends up four
  // bytes longer because of its "pre:" prefix.
  ScriptReader r({std::string("hello "), ErrorKind::Interrupted, std::string(100, 'x')});
  Vec<u8> buf = vec("pre:");
  auto n = r.read_to_end(buf);
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(n.value(), 106u);
  EXPECT_EQ(str(buf), "pre:hello " + std::string(100, 'x'));
  // The first tail offered is what a 32-byte reservation exposes past "pre:"; later
  // tails follow the vector's doubling.
  ASSERT_GE(r.read_sizes.size(), 3u);
  EXPECT_EQ(r.read_sizes[0], 32u);
}

TEST(ReadToEnd, EmptyStreamLeavesBufferAndErrorKeepsBytes) {
  ScriptReader empty({});
  Vec<u8> buf = vec("abc");
  EXPECT_EQ(empty.read_to_end(buf).value(), 0u);
  EXPECT_EQ(str(buf), "abc");

  // The step after the error is a tripwire: if reading went on past BrokenPipe, "never" would turn
  // up in the output.
  ScriptReader failing({std::string("abc"), ErrorKind::BrokenPipe, std::string("never")});
  Vec<u8> out;
  auto r = failing.read_to_end(out);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(str(out), "abc");
}

// A reader that checks whether the memory it is handed was zero-filled.
class ZeroCheck : public io::Read {
 public:
  explicit ZeroCheck(bool nop) : nop_(nop) {}
  io::Result<usize> read(Slice<u8> buf) override {
    // The flag only ever goes from true to false, so one nonzero byte in the offered buffer is
    // enough to clear it.
    for (u8 b : buf) all_zero = all_zero && b == 0;
    // Reporting end of stream at once leaves the vector at length zero, whatever bytes were
    // offered.
    return zorv::Ok(usize(0));
  }
  io::Initializer initializer() const override { return nop_ ? io::Initializer::nop() : io::Initializer::zeroing(); }
  bool all_zero = true;
  bool nop_;
};

TEST(ReadToEnd, ZeroFillsOnlyForZeroingReaders) {
  Vec<u8> dirty;
  dirty.resize(64, u8(0xAA));
  // Cutting the length to zero keeps the allocation, so the 0xAA bytes remain in the spare
  // capacity that read_to_end offers to the reader.
  dirty.truncate(0);
  ZeroCheck zeroing(false);
  (void)zeroing.read_to_end(dirty);
  EXPECT_TRUE(zeroing.all_zero);
  EXPECT_EQ(dirty.len(), 0u);

  Vec<u8> dirty2;
  dirty2.resize(64, u8(0xAA));
  dirty2.truncate(0);
  ZeroCheck nop(true);
  (void)nop.read_to_end(dirty2);
  EXPECT_FALSE(nop.all_zero);  // the old bytes were handed over as they were
}

class Liar : public io::Read {
 public:
  // Claims one byte more than it was given. Believing it would extend the vector's length over
  // memory that was not part of the offered tail.
  io::Result<usize> read(Slice<u8> buf) override { return zorv::Ok(buf.len() + 1); }
};

TEST(ReadToEndDeathTest, ReaderClaimingTooMuchPanics) {
  // The expected message is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(
      {
        Liar l;
        Vec<u8> v;
        (void)l.read_to_end(v);
      },
      "assertion failed: n <= buf.len\\(\\)");
}

TEST(ReadToString, Utf8Rule) {
  struct Case {
    std::vector<Step> script;
    bool ok;
    // Compared only when ok is false; the value in the successful row is a filler.
    ErrorKind kind;
    std::string after;
  };
  const Case cases[] = {
      {{std::string("ab\xff")}, false, ErrorKind::InvalidData, "old"},
      // A character split across reads is fine.
      {{std::string("\xc3"), std::string("\xa9")}, true, ErrorKind::Other, "old\xc3\xa9"},
      // Valid text, then an I/O error: the text stays, the error is returned.
      {{std::string("caf\xc3\xa9"), ErrorKind::ConnectionReset}, false, ErrorKind::ConnectionReset, "oldcaf\xc3\xa9"},
      // Invalid text, then an I/O error: cut back, the I/O error is returned.
      {{std::string("\xff"), ErrorKind::ConnectionReset}, false, ErrorKind::ConnectionReset, "old"},
  };
  for (const Case& c : cases) {
    ScriptReader r(c.script);
    // Starting from "old" shows that a rollback cuts back to the length before the call and not to
    // an empty string.
    String s = String::from("old");
    auto res = r.read_to_string(s);
    // The expected text is printed on failure to tell which row went wrong.
    EXPECT_EQ(res.is_ok(), c.ok) << c.after;
    if (!c.ok) EXPECT_EQ(res.error().kind(), c.kind);
    EXPECT_EQ(str(s), c.after);
  }
  ScriptReader bad({std::string("ab\xff")});
  String s;
  EXPECT_EQ(display(bad.read_to_string(s).unwrap_err()), "stream did not contain valid UTF-8");
}

TEST(ReadExact, FillsRetriesAndReportsEof) {
  ScriptReader r({std::string("ab"), ErrorKind::Interrupted, std::string("cd"), std::string("ef")});
  u8 buf[5];
  // Takes "ab", retries after the interruption, then takes "cd" and the "e" of "ef", which leaves
  // "f" in the script for the next call.
  ASSERT_TRUE(r.read_exact(buf).is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "abcde");

  u8 more[4] = {0, 0, 0, 0};
  // Only "f" is left for four bytes, so the end of the stream comes after a partial fill and is an
  // error here, unlike in read_to_end.
  auto e = r.read_exact(more).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::UnexpectedEof);
  EXPECT_EQ(display(e), "failed to fill whole buffer");
  EXPECT_EQ(more[0], u8('f'));  // what was read sits at the front

  ScriptReader failing({std::string("a"), ErrorKind::PermissionDenied});
  EXPECT_EQ(failing.read_exact(more).unwrap_err().kind(), ErrorKind::PermissionDenied);
}

TEST(ReadUntil, DelimiterAcrossChunksAndAtEnd) {
  ScriptReader r({std::string("ab"), ErrorKind::Interrupted, std::string("c\nd"), std::string("e\n")});
  Vec<u8> buf;
  // The line is gathered from "ab" and "c\n" with a retry in between, so the count is 4. Only the
  // bytes through the delimiter are consumed, and "d" stays for the next call.
  EXPECT_EQ(r.read_until(u8('\n'), buf).value(), 4u);
  EXPECT_EQ(str(buf), "abc\n");
  buf.clear();
  EXPECT_EQ(r.read_until(u8('\n'), buf).value(), 3u);  // the delimiter is the last byte
  EXPECT_EQ(str(buf), "de\n");
  // With the script used up, a count of zero and no error is how the end of the stream shows.
  EXPECT_EQ(r.read_until(u8('\n'), buf).value(), 0u);

  ScriptReader failing({std::string("xy"), ErrorKind::TimedOut});
  Vec<u8> part;
  EXPECT_EQ(failing.read_until(u8('\n'), part).unwrap_err().kind(), ErrorKind::TimedOut);
  EXPECT_EQ(str(part), "xy");  // consumed bytes stay appended
}

TEST(ReadLine, AppendsAndGuardsUtf8) {
  ScriptReader r({std::string("one\ntw"), std::string("o\n\xff\xfe\nlast")});
  String s;
  EXPECT_EQ(r.read_line(s).value(), 4u);
  EXPECT_EQ(r.read_line(s).value(), 4u);
  EXPECT_EQ(str(s), "one\ntwo\n");
  // The bad line is taken from the reader although none of it is appended. That is why the next
  // call goes on with "last" instead of failing on the same bytes again.
  auto bad = r.read_line(s);
  EXPECT_EQ(bad.error().kind(), ErrorKind::InvalidData);
  EXPECT_EQ(str(s), "one\ntwo\n");
  // The last line has no newline; the end of the stream finishes it, and the count is just its 4
  // bytes.
  EXPECT_EQ(r.read_line(s).value(), 4u);
  EXPECT_EQ(str(s), "one\ntwo\nlast");
}

TEST(WriteAll, ShortWritesInterruptedAndWriteZero) {
  ScriptWriter w(3);
  // Calls are numbered from zero, so the error hits the second one, after "abc" went out. The
  // retry must offer "defgh" again without losing or repeating bytes.
  w.errors = {{1, ErrorKind::Interrupted}};
  ASSERT_TRUE(w.write_all(io::as_bytes("abcdefgh")).is_ok());
  EXPECT_EQ(w.out, "abcdefgh");
  EXPECT_EQ(w.calls, 4);  // abc, (interrupted), def, gh

  // A limit of zero makes each write succeed with zero bytes. write_all has to turn that into an
  // error, since repeating the call would make no progress.
  ScriptWriter zero(0);
  auto e = zero.write_all(io::as_bytes("x")).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::WriteZero);
  EXPECT_EQ(display(e), "failed to write whole buffer");
  // Nothing has to be written, so the same writer gives success and not WriteZero.
  EXPECT_TRUE(zero.write_all(io::as_bytes("")).is_ok());

  ScriptWriter broken(2);
  broken.errors = {{1, ErrorKind::BrokenPipe}};
  // Unlike Interrupted, this error is not retried; the "ab" from the first call has already gone
  // out and stays.
  EXPECT_EQ(broken.write_all(io::as_bytes("abcd")).unwrap_err().kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(broken.out, "ab");
}

TEST(WriteAllVectored, EmptySlicesAndPartialAdvance) {
  ScriptWriter w(5, true);
  IoSlice empties[] = {IoSlice(zorv::Str("")), IoSlice(zorv::Str("")), IoSlice(zorv::Str(""))};
  Slice<IoSlice> e(empties);
  ASSERT_TRUE(w.write_all_vectored(e).is_ok());
  // Slices without bytes are skipped before the writer is called. Otherwise its answer of zero
  // bytes would be taken for WriteZero.
  EXPECT_TRUE(w.offered_vectored.empty());

  IoSlice parts[] = {IoSlice(zorv::Str("abc")), IoSlice(zorv::Str("")), IoSlice(zorv::Str("defg"))};
  Slice<IoSlice> p(parts);
  // The first call takes five bytes, "abc" and "de". Advancing then drops the first slice and the
  // empty one and moves into the third, so the second call is offered only "fg".
  ASSERT_TRUE(w.write_all_vectored(p).is_ok());
  EXPECT_EQ(w.out, "abcdefg");
  ASSERT_EQ(w.offered_vectored.size(), 2u);
  EXPECT_EQ(w.offered_vectored[1], std::vector<std::string>{"fg"});
  // The caller's slice list is itself advanced, so after success it is empty and cannot be used to
  // send the data again.
  EXPECT_TRUE(p.is_empty());

  ScriptWriter zero(0, true);
  IoSlice one[] = {IoSlice(zorv::Str("x"))};
  Slice<IoSlice> o(one);
  EXPECT_EQ(zero.write_all_vectored(o).unwrap_err().kind(), ErrorKind::WriteZero);
}

namespace {
// Fails in formatting while the writer is fine, to tell the two sources of error apart.
struct Failing {
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter&) const { return zorv::Err(zorv::fmt::Error{}); }
};
}  // namespace

TEST(WriteFmt, CheckedFormatStringAndFirstErrorKept) {
  // With two bytes per call, pieces such as the padded "  ab" need several writes, so formatted
  // output also has to survive short writes.
  ScriptWriter w(2);
  ASSERT_TRUE(w.write_fmt("{}-{:>4}|", 12, "ab").is_ok());
  EXPECT_EQ(w.out, "12-  ab|");
  ASSERT_TRUE(zorv::write(w, "{:?}", zorv::Str("q")).is_ok());
  ASSERT_TRUE(zorv::writeln(w, "{}", 1).is_ok());
  EXPECT_EQ(w.out, "12-  ab|\"q\"1\n");

  ScriptWriter broken;
  // Writing "a" is call 0, and the "1" at call 1 meets BrokenPipe. The second scripted error would
  // show up as NotConnected if formatting went on and a later failure replaced the first.
  broken.errors = {{1, ErrorKind::BrokenPipe}, {2, ErrorKind::NotConnected}};
  auto e = broken.write_fmt("a{}b{}", 1, 2).unwrap_err();
  EXPECT_EQ(e.kind(), ErrorKind::BrokenPipe);
  EXPECT_EQ(broken.calls, 2);  // formatting stopped at the first failure

  ScriptWriter fine;
  // No stream error was recorded to return, so the formatting failure gets a general error of its
  // own. The text before the failing argument has already been written.
  auto f = fine.write_fmt("x{}", Failing{}).unwrap_err();
  EXPECT_EQ(f.kind(), ErrorKind::Other);
  EXPECT_EQ(display(f), "formatter error");
  EXPECT_EQ(fine.out, "x");
}

TEST(VecWriter, AppendsEverything) {
  Vec<u8> v = vec("a");
  io::VecWriter w(v);
  EXPECT_EQ(w.write(io::as_bytes("bc")).value(), 2u);
  const IoSlice parts[] = {IoSlice(zorv::Str("d")), IoSlice(zorv::Str("")), IoSlice(zorv::Str("ef"))};
  // The count is the sum over the slices, 1 + 0 + 2, and the empty one in the middle does not end
  // the write.
  EXPECT_EQ(w.write_vectored(parts).value(), 3u);
  EXPECT_TRUE(w.is_write_vectored());
  // The vector can also be the target directly, without the wrapper, and it too appends after the
  // existing bytes.
  ASSERT_TRUE(zorv::write(v, "{}", 7).is_ok());
  EXPECT_EQ(str(v), "abcdef7");
}

TEST(SeekFromAndInitializer, DebugForms) {
  EXPECT_EQ(str(zorv::format("{:?}", io::SeekFrom::Start(5))), "Start(5)");
  EXPECT_EQ(str(zorv::format("{:?}", io::SeekFrom::End(-1))), "End(-1)");
  EXPECT_EQ(str(zorv::format("{:?}", io::SeekFrom::Current(0))), "Current(0)");
  // The flag shown is whether the buffer must be zeroed, so nop prints false.
  EXPECT_EQ(str(zorv::format("{:?}", io::Initializer::zeroing())), "Initializer(true)");
  EXPECT_EQ(str(zorv::format("{:?}", io::Initializer::nop())), "Initializer(false)");
}
