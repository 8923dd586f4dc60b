/*
 * Builds, checks and converts NUL-terminated byte strings and formats the errors raised when bytes
 * do not qualify. Checked constructors search for the first NUL, then either hand the bytes to an
 * unchecked constructor or return an error; for vector input, that error takes over the vector. An
 * owned string keeps its bytes and NUL in one vector, and an empty vector also stands for the
 * empty string. Consuming conversions that need a real NUL byte go through `take`, which supplies
 * one in that case.
 */
#include "zorv/std/ffi/c_str.hpp"

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/char/ascii.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/core/slice/memchr.hpp"
#include "zorv/core/str/converts.hpp"

namespace zorv::ffi {

namespace {

// Debug of a byte vector as a list of numbers: "[97, 0, 98]".
struct ByteList {
  Slice<const u8> v;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_list().entries(v).finish(); }
};

Option<usize> find_nul(Slice<const u8> bytes) { return slice::memchr::memchr(0, bytes); }

// Why `bytes` is not NUL-terminated with no other NUL, or none when it is.
Option<FromBytesWithNulErrorKind> check_with_nul(Slice<const u8> bytes) {
  // One search settles both questions, since a valid input has its first NUL in the last position.
  // For the four bytes 'a', 0, 'b', 0 the search gives 1, and 1 + 1 is not 4, so the result is
  // InteriorNul(1) despite the final NUL. Empty input has no NUL and counts as not terminated.
  Option<usize> nul = find_nul(bytes);
  if (nul.is_none()) return Some(FromBytesWithNulErrorKind::not_nul_terminated());
  if (*nul + 1 != bytes.len()) return Some(FromBytesWithNulErrorKind::interior_nul(*nul));
  return None;
}

}  // namespace

// ---- errors ----------------------------------------------------------------

fmt::Result FromBytesWithNulErrorKind::fmt_debug(fmt::Formatter& f) const {
  if (interior_) return f.debug_tuple("InteriorNul").field(pos_).finish();
  return f.write_str("NotNulTerminated");
}

fmt::Result NulError::fmt_display(fmt::Formatter& f) const {
  return zorv::write(f, "nul byte found in provided data at position: {}", pos_);
}

fmt::Result NulError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("NulError").field(pos_).field(ByteList{bytes_.as_slice()}).finish();
}

Str FromBytesWithNulError::description() const {
  if (kind_.is_interior_nul()) return "data provided contains an interior nul byte";
  return "data provided is not nul terminated";
}

fmt::Result FromBytesWithNulError::fmt_display(fmt::Formatter& f) const {
  ZORV_TRY(f.write_str(description()));
  // The position is added to the shared description, so 'a', 0, 'b' ends in "at byte pos 1".
  if (Option<usize> pos = kind_.interior_nul_position()) return zorv::write(f, " at byte pos {}", *pos);
  return Ok();
}

fmt::Result FromBytesWithNulError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("FromBytesWithNulError").field("kind", kind_).finish();
}

fmt::Result FromVecWithNulError::fmt_display(fmt::Formatter& f) const {
  if (Option<usize> pos = kind_.interior_nul_position())
    return zorv::write(f, "data provided contains an interior nul byte at pos {}", *pos);
  return f.write_str("data provided is not nul terminated");
}

fmt::Result FromVecWithNulError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("FromVecWithNulError")
      .field("error_kind", kind_)
      .field("bytes", ByteList{bytes_.as_slice()})
      .finish();
}

fmt::Result IntoStringError::fmt_display(fmt::Formatter& f) const { return f.write_str(description()); }

fmt::Result IntoStringError::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("IntoStringError").field("inner", inner_).field("error", error_).finish();
}

// Moving into a local in its own scope frees the rejected bytes here, before the I/O error is
// built; an rvalue reference alone would leave them in the caller's object.
io::Error nul_error_to_io_error(NulError&& e) {
  { NulError dropped(std::move(e)); }
  return io::Error::interior_nul();
}

// ---- CStr ------------------------------------------------------------------

zorv::Result<CStr, FromBytesWithNulError> CStr::from_bytes_with_nul(Slice<const u8> bytes) {
  if (Option<FromBytesWithNulErrorKind> bad = check_with_nul(bytes)) return Err(FromBytesWithNulError(*bad));
  return Ok(from_bytes_with_nul_unchecked(bytes));
}

zorv::Result<Str, str::Utf8Error> CStr::to_str() const { return str::from_utf8(to_bytes()); }

CowStr CStr::to_string_lossy() const { return String::from_utf8_lossy(to_bytes()); }

CString CStr::to_owned() const { return CString::from(*this); }

CStr CStr::index_from(usize i) const {
  // `len_` counts the NUL, so for "abc" (length 4) index 3 is accepted and gives a view of just
  // the NUL, while 4 panics. This keeps the new length at least 1, which `to_bytes` needs for its
  // subtraction.
  if (i >= len_) ZORV_PANIC("index out of bounds: the len is {} but the index is {}", len_, i);
  return CStr(ptr_ + i, len_ - i);
}

fmt::Result CStr::fmt_debug(fmt::Formatter& f) const {
  // Escapes are at most four bytes; batch them into few writes.
  char buf[256];
  usize n = 0;
  buf[n++] = '"';
  for (u8 b : to_bytes()) {
    // Flushes while there is still room for the longest escape, so the copy below cannot overrun.
    // At n = 252 four more bytes just fit and fill the buffer; at 253 it is written out first.
    if (n + 4 > sizeof buf) {
      ZORV_TRY(f.write_str(Str(buf, n)));
      n = 0;
    }
    ascii::EscapeDefault e = ascii::escape_default(b);
    Str s = e.as_str();
    std::memcpy(buf + n, s.data(), s.len());
    n += s.len();
  }
  // The loop can end with all 256 bytes used, leaving no room for the closing quote.
  if (n + 1 > sizeof buf) {
    ZORV_TRY(f.write_str(Str(buf, n)));
    n = 0;
  }
  buf[n++] = '"';
  return f.write_str(Str(buf, n));
}

// ---- CString ---------------------------------------------------------------

zorv::Result<CString, NulError> CString::new_checked(Vec<u8>&& bytes) {
  if (Option<usize> nul = find_nul(bytes.as_slice())) return Err(NulError(*nul, std::move(bytes)));
  return Ok(from_vec_unchecked(std::move(bytes)));
}

zorv::Result<CString, NulError> CString::new_(Slice<const u8> bytes) {
  // Room for the NUL from the start, so appending it does not reallocate.
  Vec<u8> v = Vec<u8>::with_capacity(bytes.len() + 1);
  if (bytes.len()) std::memcpy(v.data(), bytes.data(), bytes.len());
  v.set_len(bytes.len());
  return new_checked(std::move(v));
}

zorv::Result<CString, NulError> CString::new_(Vec<u8>&& bytes) { return new_checked(std::move(bytes)); }

CString CString::from_vec_unchecked(Vec<u8>&& bytes) {
  // Exact growth avoids the spare capacity that `push` might add. The shrink then drops any excess
  // the caller's vector had, because `from_raw` later rebuilds the block with its capacity equal
  // to its length.
  bytes.reserve_exact(1);
  bytes.push(0);
  bytes.shrink_to_fit();
  return CString(std::move(bytes));
}

zorv::Result<CString, FromVecWithNulError> CString::from_vec_with_nul(Vec<u8>&& bytes) {
  if (Option<FromBytesWithNulErrorKind> bad = check_with_nul(bytes.as_slice()))
    return Err(FromVecWithNulError(*bad, std::move(bytes)));
  return Ok(from_vec_with_nul_unchecked(std::move(bytes)));
}

CString CString::from_vec_with_nul_unchecked(Vec<u8>&& bytes) {
  bytes.shrink_to_fit();
  return CString(std::move(bytes));
}

CString CString::from_raw(char* p) {
  usize len = __builtin_strlen(p) + 1;
  // Only the pointer survives `into_raw`, so the string length plus one serves as both length and
  // capacity. A NUL written into the middle would make both too small for the block.
  return CString(Vec<u8>::from_raw_parts(reinterpret_cast<u8*>(p), len, len));
}

CString CString::from(CStr s) {
  Slice<const u8> b = s.to_bytes_with_nul();
  Vec<u8> v = Vec<u8>::with_capacity(b.len());
  std::memcpy(v.data(), b.data(), b.len());
  v.set_len(b.len());
  return CString(std::move(v));
}

CString CString::from(BoxCStr&& b) { return CString(std::move(b.inner_)); }

Vec<u8> CString::take() && {
  Vec<u8> v = std::move(inner_);
  // A default or moved-from string holds no bytes, so its NUL is created here. Callers can then
  // subtract one from the length or pop without underflow.
  if (v.len() == 0) {
    v.reserve_exact(1);
    v.push(0);
  }
  return v;
}

zorv::Result<String, IntoStringError> CString::into_string() && {
  Vec<u8> v = std::move(*this).take();
  zorv::Result<Unit, str::Utf8Error> r = str::validations::run_utf8_validation(v.data(), v.len() - 1);
  // The NUL is left out of validation but is still in the vector at this point, so the vector can
  // become a C string again as it stands. It is popped only on success.
  if (r.is_err()) return Err(IntoStringError(CString(std::move(v)), r.error()));
  v.pop();
  return Ok(String::from_utf8_unchecked(std::move(v)));
}

Vec<u8> CString::into_bytes() && {
  Vec<u8> v = std::move(*this).take();
  v.pop();
  return v;
}

// Skips `take`, so an empty string stays unallocated; the boxed type also reads an empty vector as
// the empty C string.
BoxCStr CString::into_boxed_c_str() && { return BoxCStr(std::move(inner_)); }

}  // namespace zorv::ffi
