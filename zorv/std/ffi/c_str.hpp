// C strings: NUL-terminated bytes without any other NUL, the form every C-library
// call receives.
//
//   `CString`  owned; the bytes and the NUL in a block of exactly that size
//   `CStr`     a view of such bytes, NUL included (not owning)
//   `BoxCStr`  an owned, exactly sized C string (`CString::into_boxed_c_str`)
//
//   auto c = zorv::ffi::CString::new_("file.txt");       // Err(NulError) on a NUL
//   ::open(c.value().as_ptr(), O_RDONLY);
//   zorv::ffi::CStr s = zorv::ffi::CStr::from_ptr(getenv("HOME"));   // strlen
//
// Debug of both: quoted, every byte but the NUL through `ascii::escape_default`
// ("a\"\x01\xff"). Equality and ordering compare the bytes without the NUL
// (unsigned, a proper prefix first).
//
// The errors and their texts:
//   NulError                 Display "nul byte found in provided data at position: {}"
//                            description "nul byte found in data"
//                            Debug "NulError(1, [97, 0, 98])"
//   FromBytesWithNulError    Display "data provided contains an interior nul byte at
//                            byte pos {}" or "data provided is not nul terminated";
//                            description without the position
//                            Debug "FromBytesWithNulError { kind: InteriorNul(1) }"
//   FromVecWithNulError      Display "data provided contains an interior nul byte at
//                            pos {}" or "data provided is not nul terminated"
//                            Debug "FromVecWithNulError { error_kind: NotNulTerminated,
//                            bytes: [97] }"
//   IntoStringError          Display and description "C string contained non-utf8
//                            bytes"; Debug "IntoStringError { inner: \"a\\xff\",
//                            error: Utf8Error { .. } }"
#pragma once

#include <compare>

#include "zorv/alloc/string.hpp"
#include "zorv/std/io/error.hpp"

namespace zorv::ffi {

class CString;
class BoxCStr;
class IntoStringError;

// Why bytes are not a C string: a NUL before the last byte, or no NUL at the end.
// Debug: "InteriorNul(3)" or "NotNulTerminated".
class ZORV_API FromBytesWithNulErrorKind {
 public:
  static constexpr FromBytesWithNulErrorKind interior_nul(usize position) { return {true, position}; }
  static constexpr FromBytesWithNulErrorKind not_nul_terminated() { return {false, 0}; }
  constexpr bool is_interior_nul() const { return interior_; }
  constexpr bool is_not_nul_terminated() const { return !interior_; }
  // The index of the first NUL for `InteriorNul`.
  constexpr Option<usize> interior_nul_position() const {
    if (!interior_) return None;
    return Some(pos_);
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(FromBytesWithNulErrorKind, FromBytesWithNulErrorKind) = default;

 private:
  constexpr FromBytesWithNulErrorKind(bool interior, usize pos) : interior_(interior), pos_(pos) {}
  bool interior_;
  usize pos_;
};

// A failed `CString::new_`: the index of the first NUL and all the bytes given.
class ZORV_API NulError {
 public:
  NulError(usize position, Vec<u8>&& bytes) : pos_(position), bytes_(std::move(bytes)) {}
  usize nul_position() const { return pos_; }
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  // The bytes given to `new_`, unchanged.
  Vec<u8> into_vec() && { return std::move(bytes_); }
  Str description() const { return "nul byte found in data"; }
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(const NulError& a, const NulError& b) { return a.pos_ == b.pos_ && a.bytes_ == b.bytes_; }

 private:
  usize pos_;
  Vec<u8> bytes_;
};

// A failed `CStr::from_bytes_with_nul`.
class ZORV_API FromBytesWithNulError {
 public:
  constexpr explicit FromBytesWithNulError(FromBytesWithNulErrorKind kind) : kind_(kind) {}
  constexpr FromBytesWithNulErrorKind kind() const { return kind_; }
  Str description() const;
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend constexpr bool operator==(FromBytesWithNulError, FromBytesWithNulError) = default;

 private:
  FromBytesWithNulErrorKind kind_;
};

// A failed `CString::from_vec_with_nul`: why, and the vector given, unchanged.
class ZORV_API FromVecWithNulError {
 public:
  FromVecWithNulError(FromBytesWithNulErrorKind kind, Vec<u8>&& bytes) : kind_(kind), bytes_(std::move(bytes)) {}
  FromBytesWithNulErrorKind kind() const { return kind_; }
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_bytes() && { return std::move(bytes_); }
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(const FromVecWithNulError& a, const FromVecWithNulError& b) {
    return a.kind_ == b.kind_ && a.bytes_ == b.bytes_;
  }

 private:
  FromBytesWithNulErrorKind kind_;
  Vec<u8> bytes_;
};

// A view of a C string: the bytes and their terminating NUL, which is the only NUL.
// The view does not own the bytes; they must outlive it.
class ZORV_API CStr {
 public:
  // The empty C string (a static NUL).
  constexpr CStr() : ptr_(""), len_(1) {}
  // The C string at `p` (not null), up to and including the first NUL (found with
  // strlen).
  static CStr from_ptr(const char* p) { return CStr(p, __builtin_strlen(p) + 1); }
  // `bytes` must end in their first NUL: otherwise `InteriorNul(index of the first
  // NUL)` or `NotNulTerminated`.
  static zorv::Result<CStr, FromBytesWithNulError> from_bytes_with_nul(Slice<const u8> bytes);
  // The caller guarantees that the last byte is the only NUL.
  static CStr from_bytes_with_nul_unchecked(Slice<const u8> bytes) {
    return CStr(reinterpret_cast<const char*>(bytes.data()), bytes.len());
  }

  // The pointer to hand to C functions.
  constexpr const char* as_ptr() const { return ptr_; }
  // The bytes without the NUL.
  Slice<const u8> to_bytes() const { return {reinterpret_cast<const u8*>(ptr_), len_ - 1}; }
  Slice<const u8> to_bytes_with_nul() const { return {reinterpret_cast<const u8*>(ptr_), len_}; }
  // Length without the NUL.
  constexpr usize count_bytes() const { return len_ - 1; }
  constexpr bool is_empty() const { return len_ == 1; }
  // `to_bytes()` as text, or why it is not UTF-8.
  zorv::Result<Str, str::Utf8Error> to_str() const;
  // A view of the text when valid, else a new string with U+FFFD per bad sequence.
  CowStr to_string_lossy() const;
  // A copy as an owned C string.
  CString to_owned() const;

  // The C string from byte `i` on (`c[i..]`): still NUL-terminated, the empty C
  // string for i == count_bytes(). Panics with "index out of bounds: the len is {}
  // but the index is {}" (the length with the NUL, then i) when i is beyond the NUL.
  CStr index_from(usize i) const;

  fmt::Result fmt_debug(fmt::Formatter& f) const;

  friend bool operator==(CStr a, CStr b) {
    return a.len_ == b.len_ && std::memcmp(a.ptr_, b.ptr_, a.len_ - 1) == 0;
  }
  friend std::strong_ordering operator<=>(CStr a, CStr b) {
    usize n = a.len_ < b.len_ ? a.len_ : b.len_;
    int c = std::memcmp(a.ptr_, b.ptr_, n - 1);  // unsigned bytes
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.len_ <=> b.len_;
  }

 private:
  constexpr CStr(const char* p, usize len_with_nul) : ptr_(p), len_(len_with_nul) {}
  const char* ptr_;
  usize len_;  // with the NUL, so at least 1
};

// An owned C string.
class ZORV_API CString {
 public:
  // The empty C string; no allocation.
  CString() = default;
  CString(CString&&) noexcept = default;
  CString& operator=(CString&&) noexcept = default;
  // Clears the first byte before the block is freed, so a pointer kept past the
  // owner's end reads an empty string rather than the old text.
  ~CString() {
    if (inner_.len()) inner_.data()[0] = 0;
  }

  // The bytes of a view, copied into a block of their length + 1 (so the NUL never
  // reallocates); an owned vector or string is taken without copying. Fails with
  // `NulError` (the first NUL's index and the bytes) when a NUL is among them.
  static zorv::Result<CString, NulError> new_(Slice<const u8> bytes);
  static zorv::Result<CString, NulError> new_(Str s) { return new_(Slice<const u8>(s.bytes(), s.len())); }
  static zorv::Result<CString, NulError> new_(const char* s) { return new_(Str(s)); }
  static zorv::Result<CString, NulError> new_(Vec<u8>&& bytes);
  static zorv::Result<CString, NulError> new_(String&& s) { return new_(std::move(s).into_bytes()); }
  // Appends the NUL without checking for others (the caller guarantees there is
  // none); the block ends up exactly the length + 1.
  static CString from_vec_unchecked(Vec<u8>&& bytes);
  // The vector must end in its first NUL; otherwise the error holds the kind and
  // the vector unchanged.
  static zorv::Result<CString, FromVecWithNulError> from_vec_with_nul(Vec<u8>&& bytes);
  // The caller guarantees that the last byte is the only NUL; only shrinks.
  static CString from_vec_with_nul_unchecked(Vec<u8>&& bytes);
  // Takes back a pointer given by `into_raw`. The length is found again with
  // strlen + 1, so the bytes must not have been shortened by writing a NUL.
  static CString from_raw(char* p);
  // A copy of a view.
  static CString from(CStr s);
  // Takes the block of a boxed C string without copying.
  static CString from(BoxCStr&& b);
  CString clone() const { return from(as_c_str()); }

  CStr as_c_str() const {
    if (inner_.len() == 0) return CStr();
    return CStr::from_bytes_with_nul_unchecked(inner_.as_slice());
  }
  operator CStr() const { return as_c_str(); }
  const char* as_ptr() const { return as_c_str().as_ptr(); }
  Slice<const u8> as_bytes() const { return as_c_str().to_bytes(); }
  Slice<const u8> as_bytes_with_nul() const { return as_c_str().to_bytes_with_nul(); }

  // The bytes without the NUL as text when they are UTF-8 (no copy); otherwise an
  // `IntoStringError` holding this C string, rebuilt from the same block.
  zorv::Result<String, IntoStringError> into_string() &&;
  // The bytes without the NUL (the vector keeps the block).
  Vec<u8> into_bytes() &&;
  Vec<u8> into_bytes_with_nul() && { return std::move(*this).take(); }
  BoxCStr into_boxed_c_str() &&;
  // Gives up the block as a pointer to the NUL-terminated bytes; take it back with
  // `from_raw` to free it.
  char* into_raw() && { return reinterpret_cast<char*>(std::move(*this).take().into_raw_parts().ptr); }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return as_c_str().fmt_debug(f); }
  friend bool operator==(const CString& a, const CString& b) { return a.as_c_str() == b.as_c_str(); }
  friend bool operator==(const CString& a, CStr b) { return a.as_c_str() == b; }
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.as_c_str() <=> b.as_c_str(); }

 private:
  explicit CString(Vec<u8>&& with_nul) : inner_(std::move(with_nul)) {}
  // The block with its NUL (allocated now for the empty C string).
  Vec<u8> take() &&;
  static zorv::Result<CString, NulError> new_checked(Vec<u8>&& bytes);

  // The bytes and the NUL, length == capacity; empty stands for the empty C string
  // (the default, and what a move leaves behind).
  Vec<u8> inner_;
};

// An owned C string in a block of exactly its size. The default is the empty C
// string.
class ZORV_API BoxCStr {
 public:
  BoxCStr() = default;
  // A copy of a view.
  static BoxCStr from(CStr s) { return CString::from(s).into_boxed_c_str(); }
  CStr as_c_str() const {
    if (inner_.len() == 0) return CStr();
    return CStr::from_bytes_with_nul_unchecked(inner_.as_slice());
  }
  operator CStr() const { return as_c_str(); }
  // Back to an owned C string; no copy.
  CString into_c_string() && { return CString::from(std::move(*this)); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return as_c_str().fmt_debug(f); }
  friend bool operator==(const BoxCStr& a, CStr b) { return a.as_c_str() == b; }

 private:
  friend class CString;
  explicit BoxCStr(Vec<u8>&& with_nul) : inner_(std::move(with_nul)) {}
  Vec<u8> inner_;  // as in CString
};

// A failed `CString::into_string`: the C string, unchanged, and where its bytes stop
// being UTF-8. Its error source is that `Utf8Error`.
class ZORV_API IntoStringError {
 public:
  IntoStringError(CString&& inner, str::Utf8Error error) : inner_(std::move(inner)), error_(error) {}
  CString into_cstring() && { return std::move(inner_); }
  const CString& as_cstring() const { return inner_; }
  str::Utf8Error utf8_error() const { return error_; }
  // The `Utf8Error`, as the error interface sees it (`DynError::source`,
  // `BoxError::source`, `chain`).
  Option<error::DynError> source() const { return Some(error::DynError(error_)); }
  Str description() const { return "C string contained non-utf8 bytes"; }
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(const IntoStringError& a, const IntoStringError& b) {
    return a.inner_ == b.inner_ && a.error_ == b.error_;
  }

 private:
  CString inner_;
  str::Utf8Error error_;
};

// What a `NulError` becomes as an I/O error: kind `InvalidInput` and the fixed text
// "data provided contains a nul byte"; the rejected bytes are dropped. Every
// conversion of a path, name or argument into a C string reports an interior NUL
// this way, before any system call.
ZORV_API io::Error nul_error_to_io_error(NulError&& e);

}  // namespace zorv::ffi
