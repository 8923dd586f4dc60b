// `Cursor<T>`: an in-memory buffer with a position, usable as a stream.
//
//   io::Cursor<Vec<u8>> c;                 // a growing in-memory file
//   c.write_all(io::as_bytes("hello"));
//   c.set_position(0);
//   String s;  c.read_to_string(s);        // "hello"
//   io::Cursor<Slice<const u8>> r(bytes);  // reading a borrowed buffer
//
// Every cursor reads (`Read`, `BufRead`) and seeks (`Seek`) over its bytes; one over
// `Vec<u8>` or `Vec<u8>&` also writes (`Write`): a write at the position overwrites
// what is there and appends the rest, zero-filling any gap when the position lies
// beyond the end. Cursor writes never fail and never write short. Seeking before the
// start or past 2^64 - 1 fails with InvalidInput.
#pragma once

#include "zorv/std/io/traits.hpp"

namespace zorv::io {

namespace internal {
inline Slice<const u8> cursor_bytes(const Vec<u8>& v) { return v.as_slice(); }
inline Slice<const u8> cursor_bytes(Slice<const u8> s) { return s; }
inline Slice<const u8> cursor_bytes(Slice<u8> s) { return s; }
inline Slice<const u8> cursor_bytes(Str s) { return as_bytes(s); }
inline Slice<const u8> cursor_bytes(const String& s) { return as_bytes(s.as_str()); }

template <class T>
inline constexpr bool cursor_writes = std::is_same_v<std::remove_cvref_t<T>, Vec<u8>> && !std::is_const_v<std::remove_reference_t<T>>;

// Writes `buf` at `pos` into `vec` (overwriting, then appending; a gap up to `pos`
// is zero-filled), advances `pos` and returns `buf.len()`.
ZORV_API usize vec_write(u64& pos, Vec<u8>& vec, Slice<const u8> buf);
// The new position of a seek over `len` bytes from `pos`, or InvalidInput.
ZORV_API Result<u64> cursor_seek(u64 pos, u64 len, SeekFrom style);

struct NoWrite {};
}  // namespace internal

// The writing members of the next class override only where its base class (chosen
// by the inner type) has them, so they cannot say `override`.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
template <class T>
class Cursor : public BufRead, public Seek, public std::conditional_t<internal::cursor_writes<T>, Write, internal::NoWrite> {
 public:
  Cursor() requires std::is_default_constructible_v<T> : inner_(), pos_(0) {}
  explicit Cursor(T inner) : inner_(std::forward<T>(inner)), pos_(0) {}

  u64 position() const { return pos_; }
  void set_position(u64 pos) { pos_ = pos; }
  std::remove_reference_t<T>& get_mut() { return inner_; }
  const std::remove_reference_t<T>& get_ref() const { return inner_; }
  T into_inner() && { return std::forward<T>(inner_); }

  // ---- reading ----
  Result<usize> read(Slice<u8> buf) override {
    Slice<const u8> rest = remaining();
    const usize n = rest.len() < buf.len() ? rest.len() : buf.len();
    if (n == 1) buf.get_unchecked(0) = rest.get_unchecked(0);
    else if (n != 0) std::memcpy(buf.data(), rest.data(), n);
    pos_ += n;
    return Ok(n);
  }
  Result<Unit> read_exact(Slice<u8> buf) override {
    Slice<const u8> rest = remaining();
    if (buf.len() > rest.len()) {
      // What there is goes to the front of `buf`, as with any reader.
      if (rest.len() != 0) std::memcpy(buf.data(), rest.data(), rest.len());
      pos_ += rest.len();
      return Err(Error(ErrorKind::UnexpectedEof, "failed to fill whole buffer"));
    }
    if (buf.len() != 0) std::memcpy(buf.data(), rest.data(), buf.len());
    pos_ += buf.len();
    return Ok();
  }
  Initializer initializer() const override { return Initializer::nop(); }
  Result<Slice<const u8>> fill_buf() override { return Ok(remaining()); }
  void consume(usize amt) override { pos_ += amt; }

  // ---- seeking ----
  Result<u64> seek(SeekFrom style) override {
    Result<u64> r = internal::cursor_seek(pos_, internal::cursor_bytes(inner_).len(), style);
    if (r.is_ok()) pos_ = r.value();
    return r;
  }
  Result<u64> stream_len() override { return Ok(u64(internal::cursor_bytes(inner_).len())); }
  Result<u64> stream_position() override { return Ok(pos_); }

  // ---- writing (cursors over a byte vector) ----
  Result<usize> write(Slice<const u8> buf) { return Ok(internal::vec_write(pos_, inner_, buf)); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    usize total = 0;
    for (const IoSlice& b : bufs) total += internal::vec_write(pos_, inner_, b.as_slice());
    return Ok(total);
  }
  bool is_write_vectored() const { return true; }
  Result<Unit> flush() { return Ok(); }

  fmt::Result fmt_debug(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Debug, std::remove_cvref_t<T>>
  {
    return f.debug_struct("Cursor").field("inner", inner_).field("pos", pos_).finish();
  }

 private:
  Slice<const u8> remaining() const {
    Slice<const u8> all = internal::cursor_bytes(inner_);
    const usize at = pos_ < all.len() ? usize(pos_) : all.len();
    return Slice<const u8>(all.data() + at, all.len() - at);
  }

  T inner_;
  u64 pos_;
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace zorv::io
