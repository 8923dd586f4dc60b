// The byte-stream interfaces `Read`, `BufRead`, `Write` and `Seek`, with their shared
// algorithms:
//
//   Vec<u8> all;
//   ZORV_TRY(reader.read_to_end(all));                 // everything up to end of stream
//   ZORV_TRY(writer.write_all(bytes));                 // retried until all is taken
//   ZORV_TRY(writer.write_fmt("{} = {}\n", key, v));   // format string checked at compile time
//   String line;
//   ZORV_TRY(buffered.read_line(line));                // up to and including '\n'
//
// Each interface is an abstract class: a stream implements the required operations
// (`read`; `fill_buf` and `consume`; `write` and `flush`; `seek`) and inherits the
// others, which it may override with faster or different versions. Streams are
// used through references to the interfaces (`Read&`, `Write&`) or by their own
// type; buffered adapters over a concrete type (zorv/std/io/buffered.hpp) call the
// inner stream's operations directly.
//
// Every default algorithm that loops over a primitive operation retries after an
// error of kind Interrupted instead of returning it; any other error is returned at
// once, and what was transferred before it stays transferred.
//
// A class that overrides `Write::write_fmt(const fmt::Arguments&)` hides the
// format-string form; it brings it back with `using io::Write::write_fmt;`.
#pragma once

#include "zorv/alloc/string.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/core/fmt/format_string.hpp"
#include "zorv/std/io/error.hpp"
#include "zorv/std/io/io_slice.hpp"

namespace zorv::io {

// The general buffer size: the copy buffer of `generic_copy` and the default
// capacity of the buffered streams.
inline constexpr usize DEFAULT_BUF_SIZE = 8192;

// The bytes of a text, for the byte-oriented operations.
inline Slice<const u8> as_bytes(Str s) { return {s.bytes(), s.len()}; }


namespace internal {
// Whether the `n` bytes at `p` are valid UTF-8; ASCII text (the common case of lines
// and small reads) is recognised eight bytes at a time before the full check.
bool is_utf8(const u8* p, usize n);
}  // namespace internal

// Whether a reader needs its destination zero-filled before uninitialised memory is
// handed to `read`. `zeroing()` is the default; a reader that never reads from its
// destination (descriptor-backed readers, the buffered reader over one) says `nop()`.
// Debug: Initializer(true).
class Initializer {
 public:
  static constexpr Initializer zeroing() { return Initializer(true); }
  static constexpr Initializer nop() { return Initializer(false); }
  constexpr bool should_initialize() const { return zero_; }
  // Zero-fills `buf` when this initializer asks for it.
  void initialize(Slice<u8> buf) const {
    if (zero_ && buf.len() != 0) std::memset(buf.data(), 0, buf.len());
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("Initializer").field(zero_).finish(); }

 private:
  constexpr explicit Initializer(bool zero) : zero_(zero) {}
  bool zero_;
};

// Where a seek goes: an offset from the start, from the end, or from the current
// position. Debug: Start(5), End(-1), Current(0).
class SeekFrom {
 public:
  enum class Tag : u8 { Start = 0, End = 1, Current = 2 };
  static constexpr SeekFrom Start(u64 offset) { return SeekFrom(Tag::Start, offset); }
  static constexpr SeekFrom End(i64 offset) { return SeekFrom(Tag::End, u64(offset)); }
  static constexpr SeekFrom Current(i64 offset) { return SeekFrom(Tag::Current, u64(offset)); }

  constexpr Tag tag() const { return tag_; }
  // The offset of Start.
  constexpr u64 start_offset() const { return offset_; }
  // The offset of End and Current.
  constexpr i64 relative_offset() const { return i64(offset_); }

  friend constexpr bool operator==(SeekFrom a, SeekFrom b) { return a.tag_ == b.tag_ && a.offset_ == b.offset_; }
  ZORV_API fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  constexpr SeekFrom(Tag t, u64 o) : tag_(t), offset_(o) {}
  Tag tag_;
  u64 offset_;
};

// A source of bytes.
class ZORV_API Read {
 public:
  virtual ~Read() = default;

  // Reads into the start of `buf` and returns how many bytes were placed there; 0
  // means end of stream (or an empty `buf`). Required.
  virtual Result<usize> read(Slice<u8> buf) = 0;
  // Reads into the slices in order. Default: `read` into the first non-empty slice.
  virtual Result<usize> read_vectored(Slice<IoSliceMut> bufs);
  // Whether `read_vectored` does more than the default. Default false.
  virtual bool is_read_vectored() const;
  // Whether the destination must be zero-filled before `read`. Default zeroing.
  virtual Initializer initializer() const;
  // Appends everything up to end of stream to `buf` and returns how many bytes were
  // appended. The vector grows geometrically, from a first step of 32 bytes. On an
  // error the bytes read before it stay appended. Panics with "assertion failed: n
  // <= buf.len()" when `read` reports more bytes than it was given room for.
  virtual Result<usize> read_to_end(Vec<u8>& buf);
  // As `read_to_end`, into a string. When the appended bytes are not valid UTF-8 the
  // string is cut back to its old contents and the result is the reading error, if
  // there was one, or InvalidData "stream did not contain valid UTF-8". Valid bytes
  // read before an error stay appended.
  virtual Result<usize> read_to_string(String& buf);
  // Fills `buf` completely, or fails: UnexpectedEof "failed to fill whole buffer"
  // at end of stream; the front of `buf` then holds what was read.
  virtual Result<Unit> read_exact(Slice<u8> buf);

  // This reader, for adapters that should borrow instead of taking ownership
  // (zorv/std/io/adapters.hpp).
  Read& by_ref() { return *this; }
};

// A source of bytes with an internal buffer.
class ZORV_API BufRead : public Read {
 public:
  // The buffered bytes, refilled from the source when the buffer is exhausted; an
  // empty view means end of stream. The view lasts until the next call on the reader.
  virtual Result<Slice<const u8>> fill_buf() = 0;
  // Marks `amt` buffered bytes as used.
  virtual void consume(usize amt) = 0;
  // Appends bytes up to and including `delim` (or to end of stream) to `buf`;
  // returns how many bytes were appended, 0 at end of stream.
  virtual Result<usize> read_until(u8 delim, Vec<u8>& buf);
  // `read_until` of '\n' into a string, under the UTF-8 rule of `read_to_string`.
  virtual Result<usize> read_line(String& buf);

  BufRead& by_ref() { return *this; }
};

// A sink of bytes.
class ZORV_API Write {
 public:
  virtual ~Write() = default;

  // Offers `buf` and returns how many bytes were taken (possibly fewer). Required.
  virtual Result<usize> write(Slice<const u8> buf) = 0;
  // Offers the slices in order. Default: `write` of the first non-empty slice.
  virtual Result<usize> write_vectored(Slice<const IoSlice> bufs);
  // Whether `write_vectored` does more than the default. Default false.
  virtual bool is_write_vectored() const;
  // Pushes buffered data to the destination. Required.
  virtual Result<Unit> flush() = 0;
  // Writes all of `buf`, retrying short writes. A `write` that takes nothing fails
  // with WriteZero "failed to write whole buffer".
  virtual Result<Unit> write_all(Slice<const u8> buf);
  // Writes all bytes of the slices. The view and the slices are advanced past what
  // was written (IoSlice::advance), so after an error they hold what is left.
  virtual Result<Unit> write_all_vectored(Slice<IoSlice>& bufs);
  // Renders `args` onto this writer through `write_all`. The first error of the
  // writer is the result; when a formatting operation fails on its own the result
  // is Other "formatter error".
  virtual Result<Unit> write_fmt(const fmt::Arguments& args);

  // The same with a format string checked at compile time against `args`.
  template <class... Args>
  [[gnu::always_inline]] Result<Unit> write_fmt(fmt::FormatStr<Args...> fs, const Args&... args) {
    fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
    return write_fmt(store.arguments(fs));
  }

  Result<Unit> write_all(Str s) { return write_all(as_bytes(s)); }
  Write& by_ref() { return *this; }
};

// A stream with a position.
class ZORV_API Seek {
 public:
  virtual ~Seek() = default;

  // Moves the position and returns it, counted from the start. Required.
  virtual Result<u64> seek(SeekFrom pos) = 0;
  // The length of the stream; the position is unchanged afterwards (three seeks, or
  // two when the position is already at the end).
  virtual Result<u64> stream_len();
  // The current position (`seek(Current(0))`).
  virtual Result<u64> stream_position();
};

// `Vec<u8>` as a writer: every write appends everything it is given and succeeds.
class ZORV_API VecWriter final : public Write {
 public:
  explicit VecWriter(Vec<u8>& vec) : vec_(&vec) {}

  Result<usize> write(Slice<const u8> buf) override {
    vec_->extend_from_slice(buf);
    return Ok(buf.len());
  }
  // Reserves the total length first, then appends each slice in order.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override;
  bool is_write_vectored() const override { return true; }
  Result<Unit> flush() override { return Ok(); }
  Result<Unit> write_all(Slice<const u8> buf) override {
    vec_->extend_from_slice(buf);
    return Ok();
  }
  using Write::write_all;

 private:
  Vec<u8>* vec_;
};

namespace internal {
// The Read and Write operations of a public stream type over a descriptor-backed
// platform object `Inner` (a file, a socket), held in `inner_`: each is the
// object's own operation, a single system call. Vectored reads and writes are real
// ones, a read never looks at its destination (no zero-filling), and nothing is
// buffered (`flush` does nothing). When `Inner` is a pointer the stream works on
// an object it borrows.
template <class Inner>
class FdStream : public Read, public Write {
 public:
  Result<usize> read(Slice<u8> buf) override { return stream().read(buf); }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override { return stream().read_vectored(bufs); }
  bool is_read_vectored() const override { return true; }
  Initializer initializer() const override { return Initializer::nop(); }
  Result<usize> write(Slice<const u8> buf) override { return stream().write(buf); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override { return stream().write_vectored(bufs); }
  bool is_write_vectored() const override { return true; }
  Result<Unit> flush() override { return Ok(); }

 protected:
  explicit FdStream(Inner&& inner) : inner_(std::move(inner)) {}

  Inner inner_;

 private:
  auto& stream() {
    if constexpr (std::is_pointer_v<Inner>) return *inner_;
    else return inner_;
  }
};
}  // namespace internal

// The writer interface of `w`: `w` itself for a `Write`, a `VecWriter` for a byte
// vector. Lets the typed adapters hold any writer by value.
template <class W>
  requires std::is_base_of_v<Write, W>
W& as_write(W& w) {
  return w;
}
inline VecWriter as_write(Vec<u8>& v) { return VecWriter(v); }

template <class W>
concept Writer = requires(W& w) { as_write(w); };

// The algorithms behind the default operations, for implementations that override
// an operation and still want the shared behaviour for part of it.
ZORV_API Result<usize> default_read_to_end(Read& r, Vec<u8>& buf);
ZORV_API Result<usize> default_read_to_string(Read& r, String& buf);
ZORV_API Result<Unit> default_read_exact(Read& r, Slice<u8> buf);
ZORV_API Result<usize> default_read_vectored(Read& r, Slice<IoSliceMut> bufs);
ZORV_API Result<usize> default_write_vectored(Write& w, Slice<const IoSlice> bufs);
ZORV_API Result<usize> read_until(BufRead& r, u8 delim, Vec<u8>& buf);
// Runs `f(ctx, bytes)`, which appends to `bytes` (the string's bytes), and applies
// the UTF-8 rule of `read_to_string` to what it appended.
ZORV_API Result<usize> append_to_string(String& buf, Result<usize> (*f)(void* ctx, Vec<u8>& bytes), void* ctx);

}  // namespace zorv::io

namespace zorv {

// Formatted output onto an `io::Write` or a byte vector; the result is the writer's
// first error (see io::Write::write_fmt).
template <class W, class... Args>
  requires std::is_base_of_v<io::Write, W>
[[gnu::always_inline]] inline io::Result<Unit> write(W& sink, fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  return sink.write_fmt(store.arguments(fs));
}
template <class... Args>
[[gnu::always_inline]] inline io::Result<Unit> write(Vec<u8>& sink, fmt::FormatStr<Args...> fs, const Args&... args) {
  fmt::internal::ArgStore<std::remove_cvref_t<Args>...> store(fs, args...);
  io::VecWriter w(sink);
  return w.write_fmt(store.arguments(fs));
}
template <class W, class... Args>
  requires(std::is_base_of_v<io::Write, W> || std::is_same_v<W, Vec<u8>>)
io::Result<Unit> writeln(W& sink, fmt::FormatStr<Args...> fs, const Args&... args) {
  io::Result<Unit> r = write(sink, fs, args...);
  if (r.is_err()) return r;
  return write(sink, "\n");
}

}  // namespace zorv
