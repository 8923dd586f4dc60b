/*
 * Checks the owned, borrowed and boxed C string types: how they accept or reject NUL bytes, when a
 * buffer is reused rather than copied, and what their errors say and give back. Small helpers turn
 * string views into byte slices or vectors, and bytes back into std::string, by length, so inputs
 * with embedded NULs survive on both sides of a comparison. Several tests loop over a table of
 * inputs and expected texts. Where reuse matters, a test notes the buffer's address, moves the
 * owner away and compares afterwards, so the address has to be read before the move.
 */
#include "zorv/std/ffi/c_str.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"

using zorv_test::debug;
using zorv_test::display;

using zorv::ffi::BoxCStr;
using zorv::ffi::CStr;
using zorv::ffi::CString;
using zorv::u8;

namespace {
// Borrows the bytes without copying, so the viewed characters must outlive the slice. The length
// comes from the view, which keeps embedded NULs.
zorv::Slice<const u8> sl(std::string_view s) { return {reinterpret_cast<const u8*>(s.data()), s.size()}; }
// Makes an owned copy, for the calls that consume their input.
zorv::Vec<u8> vec(std::string_view s) {
  zorv::Vec<u8> v;
  v.extend_from_slice(sl(s));
  return v;
}
// Builds the string from pointer and length; going through a C string would stop at the first NUL.
std::string raw(zorv::Slice<const u8> b) { return std::string(reinterpret_cast<const char*>(b.data()), b.len()); }
}  // namespace

TEST(CString, NewRejectsInteriorNulFromEverySource) {
  // The explicit length is needed: a view built from the bare literal would end at the NUL and
  // hold just "a".
  std::string_view in("a\0b", 3);
  auto from_view = CString::new_(sl(in));
  auto from_str = CString::new_(zorv::Str(in));
  auto from_vec = CString::new_(vec(in));
  auto from_string = CString::new_(zorv::String::from(zorv::Str(in)));
  // The braced list compiles only if the four calls return one and the same result type. Pointers
  // let the loop inspect the results in place.
  for (auto* r : {&from_view, &from_str, &from_vec, &from_string}) {
    ASSERT_TRUE(r->is_err());
    const zorv::ffi::NulError& e = r->error();
    EXPECT_EQ(e.nul_position(), 1u);
    EXPECT_EQ(raw(e.as_bytes()), in);
    EXPECT_EQ(display(e), "nul byte found in provided data at position: 1");
    // The bytes appear in decimal: 'a' is 97, the NUL 0 and 'b' 98.
    EXPECT_EQ(debug(e), "NulError(1, [97, 0, 98])");
    EXPECT_EQ(std::string(e.description()), "nul byte found in data");
  }
  // A NUL at the very end is interior too: the terminator is added, not given.
  auto at_end = CString::new_(zorv::Str(std::string_view("ab\0", 3)));
  ASSERT_TRUE(at_end.is_err());
  EXPECT_EQ(at_end.error().nul_position(), 2u);
  auto first = CString::new_(zorv::Str(std::string_view("\0\0", 2)));
  // With two NULs the first one is reported, so the position is 0 and not 1.
  EXPECT_EQ(first.error().nul_position(), 0u);
}

TEST(CString, NewAllocatesOnceAndTakesOwnedBuffers) {
  // From a view: one block of length + 1, kept through to the bytes.
  CString c = CString::new_("hello").unwrap();
  EXPECT_EQ(raw(c.as_bytes()), "hello");
  EXPECT_EQ(raw(c.as_bytes_with_nul()), std::string("hello\0", 6));
  // Consumes the C string and hands over its block, so the capacity below is that of the original
  // allocation: 5 letters and the NUL.
  zorv::Vec<u8> with_nul = std::move(c).into_bytes_with_nul();
  EXPECT_EQ(with_nul.capacity(), 6u);

  // An owned vector with room for the NUL is used as it is.
  zorv::Vec<u8> v = zorv::Vec<u8>::with_capacity(4);
  // Three of the four reserved bytes are used, which leaves one for the terminator. No
  // reallocation is needed and the address must stay the same.
  v.extend_from_slice(sl("abc"));
  const u8* buf = v.data();
  CString owned = CString::new_(std::move(v)).unwrap();
  EXPECT_EQ(reinterpret_cast<const u8*>(owned.as_ptr()), buf);
  // The error gives the very same vector back.
  zorv::Vec<u8> bad = vec(std::string_view("x\0", 2));
  buf = bad.data();
  // The error owns the rejected vector; equal addresses show that it was neither copied nor
  // reallocated on the way.
  zorv::Vec<u8> back = CString::new_(std::move(bad)).unwrap_err().into_vec();
  EXPECT_EQ(back.data(), buf);

  // Whatever the vector's capacity, the C string's block is exactly its size.
  zorv::Vec<u8> big = zorv::Vec<u8>::with_capacity(100);
  big.extend_from_slice(sl("xy"));
  // Two bytes and the terminator make 3, although the vector came with room for 100. This
  // constructor returns the C string directly, with no result to unwrap.
  EXPECT_EQ(CString::from_vec_unchecked(std::move(big)).into_bytes_with_nul().capacity(), 3u);
}

TEST(CStr, FromBytesWithNulAcceptsOnlyATrailingSoleNul) {
  // For accepted inputs the last two texts are unused. The input "\0a" both lacks a final NUL and
  // holds an early one; the early one is what gets reported, as InteriorNul(0).
  struct Case {
    std::string_view in;
    bool ok;
    const char* display;  // error text, or the accepted bytes without NUL
    const char* description;
    const char* debug;
  } cases[] = {
      {std::string_view("ab\0", 3), true, "ab", "", ""},
      {std::string_view("\0", 1), true, "", "", ""},
      {"ab", false, "data provided is not nul terminated", "data provided is not nul terminated",
       "FromBytesWithNulError { kind: NotNulTerminated }"},
      {"", false, "data provided is not nul terminated", "data provided is not nul terminated",
       "FromBytesWithNulError { kind: NotNulTerminated }"},
      {std::string_view("a\0b\0", 4), false, "data provided contains an interior nul byte at byte pos 1",
       "data provided contains an interior nul byte", "FromBytesWithNulError { kind: InteriorNul(1) }"},
      {std::string_view("\0a", 2), false, "data provided contains an interior nul byte at byte pos 0",
       "data provided contains an interior nul byte", "FromBytesWithNulError { kind: InteriorNul(0) }"},
  };
  for (const Case& c : cases) {
    auto r = CStr::from_bytes_with_nul(sl(c.in));
    // Stops the test on a mismatch, because the code below reads the value or the error according
    // to the expected outcome.
    ASSERT_EQ(r.is_ok(), c.ok) << c.display;
    if (c.ok) {
      EXPECT_EQ(raw(r.value().to_bytes()), c.display);
      // The view covers the whole input including its NUL: for "ab\0" that is 3 bytes, against 2
      // from to_bytes.
      EXPECT_EQ(r.value().to_bytes_with_nul().len(), c.in.size());
      continue;
    }
    EXPECT_EQ(display(r.error()), c.display);
    // The description leaves out the position that the displayed text carries.
    EXPECT_EQ(std::string(r.error().description()), c.description);
    EXPECT_EQ(debug(r.error()), c.debug);
  }
}

TEST(CString, FromVecWithNulKeepsTheVectorInTheError) {
  // The wording differs slightly from the slice version above: "at pos 1" here, "at byte pos 1"
  // there.
  struct Case {
    std::string_view in;
    const char* display;
    const char* debug;
  } cases[] = {
      {std::string_view("a\0b\0", 4), "data provided contains an interior nul byte at pos 1",
       "FromVecWithNulError { error_kind: InteriorNul(1), bytes: [97, 0, 98, 0] }"},
      {"a", "data provided is not nul terminated", "FromVecWithNulError { error_kind: NotNulTerminated, bytes: [97] }"},
      {"", "data provided is not nul terminated", "FromVecWithNulError { error_kind: NotNulTerminated, bytes: [] }"},
  };
  for (const Case& c : cases) {
    zorv::Vec<u8> v = vec(c.in);
    const u8* buf = v.data();
    auto r = CString::from_vec_with_nul(std::move(v));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(display(r.error()), c.display);
    EXPECT_EQ(debug(r.error()), c.debug);
    // Taking the error out moves it, so its texts are checked first.
    zorv::Vec<u8> back = std::move(r).unwrap_err().into_bytes();
    EXPECT_EQ(raw(back.as_slice()), c.in);
    // An empty vector need not own a block, so its address would prove nothing.
    if (!c.in.empty()) EXPECT_EQ(back.data(), buf);
  }
  zorv::Vec<u8> good = zorv::Vec<u8>::with_capacity(10);
  good.extend_from_slice(sl(std::string_view("ok\0", 3)));
  CString c = CString::from_vec_with_nul(std::move(good)).unwrap();
  EXPECT_EQ(raw(c.as_bytes()), "ok");
  EXPECT_EQ(std::move(c).into_bytes_with_nul().capacity(), 3u);  // shrunk to the length
}

TEST(CString, IntoStringReturnsTheSameCStringOnFailure) {
  zorv::String s = CString::new_("h\xc3\xa9").unwrap().into_string().unwrap();
  EXPECT_EQ(s, "h\xc3\xa9");

  // The literal is split because a hex escape swallows every hex digit after it, and 'b' is one.
  CString bad = CString::new_("a\xff" "b").unwrap();
  const char* buf = bad.as_ptr();
  auto r = std::move(bad).into_string();
  ASSERT_TRUE(r.is_err());
  // A reference into r, so it must not be used once the error is moved out of r further down.
  const zorv::ffi::IntoStringError& e = r.error();
  EXPECT_EQ(display(e), "C string contained non-utf8 bytes");
  EXPECT_EQ(std::string(e.description()), "C string contained non-utf8 bytes");
  // One valid byte, 'a', comes before the fault, and the faulty sequence is one byte long, since
  // FF cannot start a UTF-8 character.
  EXPECT_EQ(e.utf8_error(), zorv::str::Utf8Error(1, zorv::Some(zorv::u8(1))));
  // The source is the UTF-8 error, also seen through the error interface.
  zorv::error::DynError as_error(e);
  for (zorv::Option<zorv::error::DynError> src : {e.source(), as_error.source()}) {
    ASSERT_TRUE(src.is_some());
    // Fatal on purpose: the next lines dereference the pointer.
    ASSERT_NE(src->downcast_ref<zorv::str::Utf8Error>(), nullptr);
    EXPECT_EQ(*src->downcast_ref<zorv::str::Utf8Error>(), e.utf8_error());
    EXPECT_EQ(display(*src), display(e.utf8_error()));
  }
  zorv::error::BoxError boxed = zorv::error::BoxError::from(CString::new_("\xff").unwrap().into_string().unwrap_err());
  ASSERT_TRUE(boxed.source().is_some());
  EXPECT_TRUE(boxed.source()->is<zorv::str::Utf8Error>());
  // The inner text shows byte FF as \xff followed by the plain letter b; it is not one longer
  // escape.
  EXPECT_EQ(debug(e), "IntoStringError { inner: \"a\\xffb\", error: Utf8Error { valid_up_to: 1, error_len: Some(1) } }");
  CString back = std::move(r).unwrap_err().into_cstring();
  EXPECT_EQ(back.as_ptr(), buf);
  EXPECT_EQ(raw(back.as_bytes()), "a\xff" "b");

  // A sequence cut off by the NUL is incomplete, not invalid.
  auto cut = CString::new_("ab\xe2\x82").unwrap().into_string();
  // E2 announces three bytes but two are there. The valid part ends at 2, and the missing error
  // length says that more input could have completed the character.
  EXPECT_EQ(cut.error().utf8_error(), zorv::str::Utf8Error(2, zorv::None));
}

TEST(CStr, DebugEscapesEveryByteAsAscii) {
  struct Case {
    std::string_view in;
    const char* debug;
  } cases[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"\t\r\n\\'\"", "\"\\t\\r\\n\\\\\\'\\\"\""},
      {"\x01\x1f\x7f\x80\x9d\xff", "\"\\x01\\x1f\\x7f\\x80\\x9d\\xff\""},
      // UTF-8 is not decoded: each byte is escaped on its own.
      {"\xc3\xa9", "\"\\xc3\\xa9\""},
      {" ~", "\" ~\""},
  };
  for (const Case& c : cases) {
    // Goes through Str, whose length comes from the view. The owned and the borrowed type must
    // then print the same text.
    CString s = CString::new_(zorv::Str(c.in)).unwrap();
    EXPECT_EQ(debug(s), c.debug);
    EXPECT_EQ(debug(s.as_c_str()), c.debug);
  }
  // Long input crosses the internal batching; compare with a byte-wise rendering.
  std::string in, want = "\"";
  // Yields 1 to 255 and then starts again at 1, so each nonzero byte occurs. Zero has to be left
  // out because new_ would reject it.
  for (int i = 0; i < 1000; ++i) {
    char b = char(1 + i % 255);
    in += b;
    char esc[8];
    // Plain char may be signed; unconverted, bytes from 0x80 up would compare as negative numbers.
    u8 u = u8(b);
    // The named escapes come before the printable range, since quotes and the backslash are
    // printable too and would otherwise come out bare.
    if (u == '\t') std::strcpy(esc, "\\t");
    else if (u == '\r') std::strcpy(esc, "\\r");
    else if (u == '\n') std::strcpy(esc, "\\n");
    else if (u == '\\' || u == '\'' || u == '"') std::snprintf(esc, sizeof esc, "\\%c", u);
    else if (u >= 0x20 && u < 0x7f) std::snprintf(esc, sizeof esc, "%c", u);
    else std::snprintf(esc, sizeof esc, "\\x%02x", u);
    want += esc;
  }
  want += "\"";
  EXPECT_EQ(debug(CString::new_(zorv::Str(in)).unwrap()), want);
}

TEST(CStr, IndexFromAPosition) {
  CString c = CString::new_("ab").unwrap();
  CStr s = c.as_c_str();
  EXPECT_EQ(raw(s.index_from(0).to_bytes()), "ab");
  EXPECT_EQ(raw(s.index_from(1).to_bytes()), "b");
  // Index 2 is the terminator itself. It is still a legal start and gives the empty string.
  CStr empty = s.index_from(2);
  EXPECT_TRUE(empty.is_empty());
  EXPECT_EQ(raw(empty.to_bytes_with_nul()), std::string("\0", 1));
  // The bound counts the NUL, so "ab" has length 3 and its last legal index is 2. The death check
  // runs the call in a child process.
  EXPECT_DEATH(s.index_from(3), "panicked at 'index out of bounds: the len is 3 but the index is 3', zorv/std/ffi/c_str:");
  EXPECT_DEATH(CStr().index_from(7), "'index out of bounds: the len is 1 but the index is 7'");
}

TEST(CStr, EqualityAndOrderingUseTheBytesWithoutNul) {
  struct Case {
    std::string_view a, b;
    int want;  // sign of a <=> b
  } cases[] = {
      {"", "", 0}, {"", "a", -1}, {"a", "ab", -1}, {"ab", "b", -1},
      {"abc", "abc", 0}, {"\x7f", "\x80", -1},  // unsigned bytes
      {"\xff", "a", 1},
  };
  for (const Case& c : cases) {
    CString a = CString::new_(zorv::Str(c.a)).unwrap(), b = CString::new_(zorv::Str(c.b)).unwrap();
    auto ord = a.as_c_str() <=> b.as_c_str();
    // Reduces the ordering to -1, 0 or 1 so that it can be compared with the table.
    int got = ord < 0 ? -1 : ord > 0 ? 1 : 0;
    EXPECT_EQ(got, c.want) << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign. This also uses the owned type's own comparison,
    // where the line above used the views.
    auto rev = b <=> a;
    EXPECT_EQ(rev < 0 ? -1 : rev > 0 ? 1 : 0, -c.want);
    EXPECT_EQ(a == b, c.want == 0);
    EXPECT_EQ(a.as_c_str() == b.as_c_str(), c.want == 0);
  }
}

TEST(CStr, TextConversions) {
  CString good = CString::new_("h\xc3\xa9").unwrap();
  EXPECT_EQ(good.as_c_str().to_str().unwrap(), zorv::Str("h\xc3\xa9"));
  zorv::CowStr lent = good.as_c_str().to_string_lossy();
  EXPECT_TRUE(lent.is_borrowed());
  // Valid text is lent: the result points into good's buffer, so it relies on good staying alive.
  EXPECT_EQ(lent.as_str().data(), good.as_ptr());

  CString bad = CString::new_("a\xe2\x82" "b\xff").unwrap();
  // E2 82 is a proper start of a character that 'b' then breaks, so the faulty sequence is 2 bytes
  // long.
  EXPECT_EQ(bad.as_c_str().to_str().unwrap_err(), zorv::str::Utf8Error(1, zorv::Some(zorv::u8(2))));
  zorv::CowStr lossy = bad.as_c_str().to_string_lossy();
  EXPECT_TRUE(lossy.is_owned());
  // Each faulty sequence becomes one U+FFFD (EF BF BD): one for the pair E2 82 and one for FF.
  EXPECT_EQ(std::string(lossy.as_str()), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
}

TEST(CString, RawPointersAndBoxesRoundTripWithoutCopying) {
  CString c = CString::new_("round trip").unwrap();
  const char* buf = c.as_ptr();
  // The block now belongs to the raw pointer, and from_raw below takes it back.
  char* p = std::move(c).into_raw();
  EXPECT_EQ(p, buf);
  EXPECT_STREQ(p, "round trip");
  CString back = CString::from_raw(p);  // length found again with strlen
  EXPECT_EQ(raw(back.as_bytes()), "round trip");
  // Ten characters and the NUL.
  EXPECT_EQ(std::move(back).into_bytes_with_nul().capacity(), 11u);

  CStr view = CStr::from_ptr("from C");
  EXPECT_EQ(raw(view.to_bytes()), "from C");
  EXPECT_EQ(view.to_bytes_with_nul().len(), 7u);
  CString copy = view.to_owned();
  // to_owned has to allocate, so the addresses differ while the contents compare equal.
  EXPECT_NE(copy.as_ptr(), view.as_ptr());
  EXPECT_EQ(copy, view);
  EXPECT_EQ(CString::from(view), copy.clone());

  buf = copy.as_ptr();
  BoxCStr boxed = std::move(copy).into_boxed_c_str();
  EXPECT_EQ(boxed.as_c_str().as_ptr(), buf);
  CString unboxed = std::move(boxed).into_c_string();
  EXPECT_EQ(unboxed.as_ptr(), buf);
  EXPECT_EQ(BoxCStr::from(view), view);

  // Unlike into_bytes_with_nul, this drops the terminator.
  zorv::Vec<u8> bytes = CString::new_("xyz").unwrap().into_bytes();
  EXPECT_EQ(raw(bytes.as_slice()), "xyz");
}

TEST(CString, DefaultsAreTheEmptyCString) {
  for (CStr s : {CStr(), CString().as_c_str(), BoxCStr().as_c_str()}) {
    EXPECT_TRUE(s.is_empty());
    // Empty still means one byte, the NUL.
    EXPECT_EQ(raw(s.to_bytes_with_nul()), std::string("\0", 1));
    EXPECT_EQ(debug(s), "\"\"");
  }
  // Even the default gives a block of its own to C, to be taken back.
  char* p = CString().into_raw();
  EXPECT_EQ(*p, '\0');
  // The temporary takes the block back and releases it at the end of the statement, so p must not
  // be read after this.
  EXPECT_TRUE(CString::from_raw(p).as_c_str().is_empty());
  EXPECT_EQ(std::move(CString()).into_bytes().len(), 0u);
  EXPECT_EQ(CString().into_string().unwrap(), "");
  // What a move leaves behind is the empty C string too.
  CString a = CString::new_("x").unwrap();
  CString b = std::move(a);
  EXPECT_TRUE(a.as_c_str().is_empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(raw(b.as_bytes()), "x");
}

TEST(CString, NulErrorAsIoError) {
  zorv::ffi::NulError e = CString::new_(zorv::Str(std::string_view("a\0", 2))).unwrap_err();
  zorv::io::Error io = zorv::ffi::nul_error_to_io_error(std::move(e));
  EXPECT_EQ(io.kind(), zorv::io::ErrorKind::InvalidInput);
  // The I/O error's text is fixed: it gives neither the position nor the bytes that NulError
  // shows.
  EXPECT_EQ(std::string(std::string_view(zorv::format("{}", io))), "data provided contains a nul byte");
}
