// Buffered streams:
//
//   io::BufReader<File> in(std::move(file));         // 8192-byte reads, small reads from memory
//   String line;  in.read_line(line);
//   io::BufWriter<FileDesc> out(std::move(fd));     // small writes collected, 8192 at a time
//   out.write_all(bytes);  out.flush();
//   io::LineWriter<W> lw(std::move(w));              // complete lines go out at once
//
// `BufReader` refills its fixed buffer from the inner reader when it runs empty; a read
// at least as large as the buffer, with nothing buffered, goes straight to the inner
// reader. `BufWriter` collects writes that fit and hands data at least as large as the
// buffer straight to the inner writer; its destructor writes what is still buffered
// and ignores errors (call `flush` to see them), and writes nothing when a panic
// escaped from the inner writer. `LineWriter` is a `BufWriter` (1024 bytes by default)
// that hands everything up to the last line feed of a write to the inner writer in
// one call and buffers the rest.
//
// Each `write` makes at most one attempt to hand new data to the inner writer and
// reports how many bytes were taken; errors are returned, never swallowed, except in
// destructors. The inner stream is held by value (a `Vec<u8>` inner writer is
// written through `VecWriter`). The buffer policy is type-independent and lives in the
// shared library; only the copy into a buffer that has room is inlined.
#pragma once

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/io/traits.hpp"

namespace zorv::io {

// The error of `into_inner` when the final flush fails: the writer (with its data
// still buffered) and the error. Display and Debug are the error's.
template <class W>
class IntoInnerError {
 public:
  IntoInnerError(W&& writer, Error&& error) : writer_(std::move(writer)), error_(std::move(error)) {}
  const Error& error() const { return error_; }
  W into_inner() && { return std::move(writer_); }
  Error into_error() && { return std::move(error_); }
  fmt::Result fmt_display(fmt::Formatter& f) const { return error_.fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return error_.fmt_debug(f); }

 private:
  W writer_;
  Error error_;
};

namespace internal {

template <class R>
inline constexpr bool is_seek = std::is_base_of_v<Seek, std::remove_cvref_t<R>>;
struct NoSeek {};

// How full a buffer is, as the Debug forms show it: "3/8" (bytes held / capacity).
struct BufferFill {
  usize filled, capacity;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    char text[2 * 20 + 1];
    char* end = text + sizeof text;
    char* p = end;
    auto put = [&p](usize v) {
      do *--p = char('0' + v % 10);
      while ((v /= 10) != 0);
    };
    put(capacity);
    *--p = '/';
    put(filled);
    return f.write_str(Str(p, usize(end - p)));
  }
};

// The buffer and the panic flag of a buffered writer, with the type-independent
// parts of its algorithms; the inner writer is passed in.
class ZORV_API BufWriterCore {
 public:
  explicit BufWriterCore(usize capacity) : buf(Vec<u8>::with_capacity(capacity)) {}

  usize capacity() const { return buf.capacity(); }
  // True when `n` more bytes fit without a flush and are fewer than the capacity:
  // such writes are a plain copy.
  bool fits(usize n) const { return n < buf.capacity() - buf.len(); }
  void append_unchecked(const u8* p, usize n) {
    std::memcpy(buf.data() + buf.len(), p, n);
    buf.set_len(buf.len() + n);
  }

  Result<Unit> flush_buf(Write& inner);
  Result<usize> write(Write& inner, Slice<const u8> data);
  Result<usize> write_vectored(Write& inner, Slice<const IoSlice> bufs);
  Result<Unit> write_all(Write& inner, Slice<const u8> data);
  usize write_to_buf(Slice<const u8> data);
  // flush_buf when the buffer ends in a line feed.
  Result<Unit> flush_if_completed_line(Write& inner);

  Vec<u8> buf;
  bool panicked = false;
};

// Appends the `n` bytes at `line` to `out` when they are valid UTF-8 (returns n),
// else InvalidData "stream did not contain valid UTF-8" and `out` is unchanged.
ZORV_API Result<usize> append_line(String& out, const u8* line, usize n);

// The line policy of LineWriterShim over a buffered writer's core.
ZORV_API Result<usize> line_write(BufWriterCore& core, Write& inner, Slice<const u8> data);
ZORV_API Result<usize> line_write_vectored(BufWriterCore& core, Write& inner, Slice<const IoSlice> bufs);
ZORV_API Result<Unit> line_write_all(BufWriterCore& core, Write& inner, Slice<const u8> data);

}  // namespace internal

// ---- BufReader ------------------------------------------------------------------------

// The seeking members below override only where the base class (chosen by the
// inner type) has them, so they cannot say `override`.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
template <class R>
class BufReader : public BufRead, public std::conditional_t<internal::is_seek<R>, Seek, internal::NoSeek> {
 public:
  explicit BufReader(R inner) : BufReader(DEFAULT_BUF_SIZE, std::forward<R>(inner)) {}
  // A reader with a buffer of `capacity` bytes, zero-filled only when the inner
  // reader's initializer asks for it.
  BufReader(usize capacity, R inner) : inner_(std::forward<R>(inner)), buf_(Vec<u8>::with_capacity(capacity)) {
    inner_.initializer().initialize(Slice<u8>(buf_.data(), buf_.capacity()));
  }
  static BufReader with_capacity(usize capacity, R inner) { return BufReader(capacity, std::forward<R>(inner)); }
  BufReader(BufReader&&) = default;

  std::remove_reference_t<R>& get_mut() { return inner_; }
  const std::remove_reference_t<R>& get_ref() const { return inner_; }
  // The inner reader; buffered data is lost.
  R into_inner() && { return std::forward<R>(inner_); }
  // The unread buffered bytes.
  Slice<const u8> buffer() const { return Slice<const u8>(buf_.data() + pos_, cap_ - pos_); }
  usize capacity() const { return buf_.capacity(); }

  // "BufReader { reader: <the inner reader's Debug>, buffer: 3/8192 }": the bytes
  // read ahead and not yet consumed, over the capacity.
  fmt::Result fmt_debug(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Debug, std::remove_cvref_t<R>>
  {
    return f.debug_struct("BufReader")
        .field("reader", inner_)
        .field("buffer", internal::BufferFill{cap_ - pos_, buf_.capacity()})
        .finish();
  }

  Result<usize> read(Slice<u8> out) override {
    if (pos_ == cap_ && out.len() >= buf_.capacity()) {
      pos_ = cap_ = 0;
      return inner_.read(out);
    }
    Result<Slice<const u8>> avail = fill_buf();
    if (avail.is_err()) return Err(std::move(avail.error()));
    const usize n = copy_out(out);
    consume(n);
    return Ok(n);
  }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override {
    usize total = IoSliceMut::total_len(bufs);
    if (pos_ == cap_ && total >= buf_.capacity()) {
      pos_ = cap_ = 0;
      return inner_.read_vectored(bufs);
    }
    Result<Slice<const u8>> avail = fill_buf();
    if (avail.is_err()) return Err(std::move(avail.error()));
    usize n = 0;
    for (const IoSliceMut& b : bufs) {
      const usize k = copy_out(b.as_slice());
      consume(k);
      n += k;
      if (pos_ == cap_) break;
    }
    return Ok(n);
  }
  bool is_read_vectored() const override { return inner_.is_read_vectored(); }
  Initializer initializer() const override { return inner_.initializer(); }
  // The buffered bytes first, then the inner reader's own read_to_end.
  Result<usize> read_to_end(Vec<u8>& out) override {
    const usize n = cap_ - pos_;
    out.extend_from_slice(Slice<const u8>(buf_.data() + pos_, n));
    pos_ = cap_ = 0;
    Result<usize> rest = inner_.read_to_end(out);
    if (rest.is_err()) return rest;
    return Ok(n + rest.value());
  }

  // A delimiter already in the buffer is found and taken without leaving this
  // reader; otherwise the general algorithm of BufRead runs.
  Result<usize> read_until(u8 delim, Vec<u8>& out) override {
    if (const u8* end = find_buffered(delim)) {
      const usize n = usize(end - (buf_.data() + pos_)) + 1;
      out.extend_from_slice(Slice<const u8>(buf_.data() + pos_, n));
      pos_ += n;
      return Ok(n);
    }
    return io::read_until(*this, delim, out);
  }
  Result<usize> read_line(String& out) override {
    if (const u8* end = find_buffered(u8('\n'))) {
      const u8* start = buf_.data() + pos_;
      const usize n = usize(end - start) + 1;
      pos_ += n;
      return internal::append_line(out, start, n);
    }
    return BufRead::read_line(out);
  }

  Result<Slice<const u8>> fill_buf() override {
    if (pos_ >= cap_) {
      // On an error the reader is left empty.
      pos_ = cap_ = 0;
      Result<usize> got = inner_.read(Slice<u8>(buf_.data(), buf_.capacity()));
      if (got.is_err()) return Err(std::move(got.error()));
      cap_ = got.value();
    }
    return Ok(Slice<const u8>(buf_.data() + pos_, cap_ - pos_));
  }
  void consume(usize amt) override { pos_ = amt < cap_ - pos_ ? pos_ + amt : cap_; }

  // Seeking (when the inner reader seeks). A seek from the current position is
  // taken relative to the logical position, which lies `cap - pos` bytes before the
  // inner reader's; the buffer is discarded.
  Result<u64> seek(SeekFrom pos) {
    Result<u64> r = do_seek(pos);
    if (r.is_ok()) pos_ = cap_ = 0;
    return r;
  }
  // The logical position: the inner reader's less what is buffered and unread.
  Result<u64> stream_position() {
    Result<u64> r = inner_.stream_position();
    if (r.is_err()) return r;
    return Ok(r.value() - u64(cap_ - pos_));
  }
  // Moves by `offset` from the logical position, within the buffer when it can.
  Result<Unit> seek_relative(i64 offset) {
    const i64 at = i64(pos_);
    if (offset < 0 ? -offset <= at : offset <= i64(cap_ - pos_)) {
      pos_ = usize(at + offset);
      return Ok();
    }
    Result<u64> r = seek(SeekFrom::Current(offset));
    if (r.is_err()) return Err(std::move(r.error()));
    return Ok();
  }

 private:
  const u8* find_buffered(u8 delim) const {
    if (pos_ >= cap_) return nullptr;
    return static_cast<const u8*>(std::memchr(buf_.data() + pos_, delim, cap_ - pos_));
  }
  usize copy_out(Slice<u8> out) const {
    const usize avail = cap_ - pos_;
    const usize n = avail < out.len() ? avail : out.len();
    if (n == 1) out.get_unchecked(0) = buf_.data()[pos_];
    else if (n != 0) std::memcpy(out.data(), buf_.data() + pos_, n);
    return n;
  }
  Result<u64> do_seek(SeekFrom pos) {
    if (pos.tag() != SeekFrom::Tag::Current) return inner_.seek(pos);
    const i64 remainder = i64(cap_ - pos_);
    i64 offset;
    if (!__builtin_sub_overflow(pos.relative_offset(), remainder, &offset))
      return inner_.seek(SeekFrom::Current(offset));
    // The combined offset does not fit: step back over the buffer first.
    Result<u64> back = inner_.seek(SeekFrom::Current(-remainder));
    if (back.is_err()) return back;
    pos_ = cap_ = 0;
    return inner_.seek(SeekFrom::Current(pos.relative_offset()));
  }

  R inner_;
  Vec<u8> buf_;  // length 0; the bytes of its capacity are the buffer
  usize pos_ = 0;
  usize cap_ = 0;
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// ---- BufWriter ------------------------------------------------------------------------

template <class W>
class LineWriterShim;
template <class W>
class LineWriter;

template <class W>
class BufWriter : public Write {
 public:
  explicit BufWriter(W inner) : BufWriter(DEFAULT_BUF_SIZE, std::move(inner)) {}
  // A writer with a buffer of `capacity` bytes (reserved, not initialised).
  BufWriter(usize capacity, W inner) : core_(capacity), inner_(Some(std::move(inner))) {}
  static BufWriter with_capacity(usize capacity, W inner) { return BufWriter(capacity, std::move(inner)); }
  BufWriter(BufWriter&& o) noexcept : core_(std::move(o.core_)), inner_(std::move(o.inner_)) { o.inner_ = None; }
  BufWriter& operator=(BufWriter&&) = delete;
  // Writes what is still buffered, ignoring errors, unless a panic escaped from the
  // inner writer.
  ~BufWriter() override {
    if (inner_.is_some() && !core_.panicked) {
      auto&& w = as_write(*inner_);
      (void)core_.flush_buf(w);
    }
  }

  // The inner writer; panics with "called `Option::unwrap()` on a `None` value" when
  // it was taken.
  W& get_mut(panic::Location loc = panic::Location::caller()) { return inner_.unwrap(loc); }
  const W& get_ref(panic::Location loc = panic::Location::caller()) const { return inner_.unwrap(loc); }
  // The buffered bytes.
  Slice<const u8> buffer() const { return core_.buf.as_slice(); }
  usize capacity() const { return core_.capacity(); }

  // "BufWriter { writer: <the inner writer's Debug>, buffer: 5/8192 }": the bytes
  // waiting to be written, over the capacity (no writer once `into_inner` took it).
  fmt::Result fmt_debug(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Debug, W>
  {
    return debug_fields(f.debug_struct("BufWriter"));
  }

  // Empties the buffer into the inner writer (Interrupted retried). On an error the
  // bytes already written are gone from the buffer and the rest stays; an inner
  // writer that takes nothing gives WriteZero "failed to write the buffered data".
  Result<Unit> flush_buf(panic::Location loc = panic::Location::caller()) {
    auto&& w = as_write(inner_.unwrap(loc));
    return core_.flush_buf(w);
  }
  // Copies as much of `data` as fits into the buffer; returns the count.
  usize write_to_buf(Slice<const u8> data) { return core_.write_to_buf(data); }

  Result<usize> write(Slice<const u8> data) override {
    if (core_.fits(data.len())) [[likely]] {
      core_.append_unchecked(data.data(), data.len());
      return Ok(data.len());
    }
    auto&& w = as_write(inner_.unwrap());
    return core_.write(w, data);
  }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    auto&& w = as_write(inner_.unwrap());
    return core_.write_vectored(w, bufs);
  }
  bool is_write_vectored() const override { return as_write(const_cast<W&>(inner_.unwrap())).is_write_vectored(); }
  Result<Unit> flush() override {
    auto&& w = as_write(inner_.unwrap());
    ZORV_TRY(core_.flush_buf(w));
    return w.flush();
  }
  Result<Unit> write_all(Slice<const u8> data) override {
    if (core_.fits(data.len())) [[likely]] {
      core_.append_unchecked(data.data(), data.len());
      return Ok();
    }
    auto&& w = as_write(inner_.unwrap());
    return core_.write_all(w, data);
  }
  using Write::write_all;

  // The inner writer after a final flush; when the flush fails, the error with this
  // writer (its unwritten data still buffered).
  zorv::Result<W, IntoInnerError<BufWriter>> into_inner() && {
    Result<Unit> r = flush_buf();
    if (r.is_err()) return Err(IntoInnerError<BufWriter>(std::move(*this), std::move(r.error())));
    W w = std::move(*inner_);
    inner_ = None;
    return Ok(std::move(w));
  }

 private:
  template <class>
  friend class LineWriterShim;
  template <class>
  friend class LineWriter;
  fmt::Result debug_fields(fmt::DebugStruct d) const {
    if (inner_.is_some()) d.field("writer", *inner_);
    return d.field("buffer", internal::BufferFill{core_.buf.len(), core_.capacity()}).finish();
  }
  internal::BufWriterCore core_;
  Option<W> inner_;
};

// ---- LineWriterShim and LineWriter ------------------------------------------------------

// The line policy over a buffered writer, made for one write call: everything up to
// the last line feed goes to the inner writer in one call (after what is buffered),
// what follows it is buffered.
template <class W>
class LineWriterShim final : public Write {
 public:
  explicit LineWriterShim(BufWriter<W>& buffer) : buffer_(buffer) {}

  Result<usize> write(Slice<const u8> data) override {
    auto&& w = as_write(buffer_.inner_.unwrap());
    return internal::line_write(buffer_.core_, w, data);
  }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    auto&& w = as_write(buffer_.inner_.unwrap());
    return internal::line_write_vectored(buffer_.core_, w, bufs);
  }
  bool is_write_vectored() const override { return buffer_.is_write_vectored(); }
  Result<Unit> flush() override { return buffer_.flush(); }
  Result<Unit> write_all(Slice<const u8> data) override {
    auto&& w = as_write(buffer_.inner_.unwrap());
    return internal::line_write_all(buffer_.core_, w, data);
  }
  using Write::write_all;

 private:
  BufWriter<W>& buffer_;
};

namespace buffered::linewritershim {
using io::LineWriterShim;
}

template <class W>
class LineWriter : public Write {
 public:
  explicit LineWriter(W inner) : inner_(1024, std::move(inner)) {}
  LineWriter(usize capacity, W inner) : inner_(capacity, std::move(inner)) {}
  static LineWriter with_capacity(usize capacity, W inner) { return LineWriter(capacity, std::move(inner)); }
  LineWriter(LineWriter&&) = default;

  W& get_mut() { return inner_.get_mut(); }
  const W& get_ref() const { return inner_.get_ref(); }
  Slice<const u8> buffer() const { return inner_.buffer(); }
  usize capacity() const { return inner_.capacity(); }

  // "LineWriter { writer: <the inner writer's Debug>, buffer: 2/1024 }".
  fmt::Result fmt_debug(fmt::Formatter& f) const
    requires fmt::Implements<fmt::Debug, W>
  {
    return inner_.debug_fields(f.debug_struct("LineWriter"));
  }

  Result<usize> write(Slice<const u8> data) override { return LineWriterShim<W>(inner_).write(data); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    return LineWriterShim<W>(inner_).write_vectored(bufs);
  }
  bool is_write_vectored() const override { return inner_.is_write_vectored(); }
  Result<Unit> flush() override { return inner_.flush(); }
  Result<Unit> write_all(Slice<const u8> data) override { return LineWriterShim<W>(inner_).write_all(data); }
  Result<Unit> write_all_vectored(Slice<IoSlice>& bufs) override {
    return LineWriterShim<W>(inner_).write_all_vectored(bufs);
  }
  using Write::write_all;

  // The inner writer after a final flush, or the error with this writer.
  zorv::Result<W, IntoInnerError<LineWriter>> into_inner() && {
    Result<Unit> r = inner_.flush_buf();
    if (r.is_err()) return Err(IntoInnerError<LineWriter>(std::move(*this), std::move(r.error())));
    W w = std::move(*inner_.inner_);
    inner_.inner_ = None;
    return Ok(std::move(w));
  }

 private:
  BufWriter<W> inner_;
};

// ---- kernel-assisted copying (io::copy) -------------------------------------------------

// A buffered reader over a descriptor-backed reader: its buffered bytes are written
// out first, then the kernel reads the inner reader's descriptor.
template <class R>
  requires CopySource<std::remove_reference_t<R>>
struct CopyRead<BufReader<R>> {
  using Inner = std::remove_reference_t<R>;
  static CopyParams properties(BufReader<R>& r) { return CopyRead<Inner>::properties(r.get_mut()); }
  // At most `limit` buffered bytes, then what the inner reader holds.
  static Result<u64> drain_to(BufReader<R>& r, Write& w, u64 limit) {
    Slice<const u8> buf = r.buffer();
    const usize n = u64(buf.len()) < limit ? buf.len() : usize(limit);
    if (n != 0) {
      ZORV_TRY(w.write_all(Slice<const u8>(buf.data(), n)));
      r.consume(n);
    }
    Result<u64> inner = CopyRead<Inner>::drain_to(r.get_mut(), w, limit - n);
    if (inner.is_err()) return inner;
    return Ok(u64(n) + inner.value());
  }
  static u64 min_limit(BufReader<R>& r) { return CopyRead<Inner>::min_limit(r.get_mut()); }
  static void taken(BufReader<R>& r, u64 n) { CopyRead<Inner>::taken(r.get_mut(), n); }
};

// Buffered writers over a descriptor-backed writer: flushed, then the kernel writes
// to the inner writer's descriptor.
template <class W>
  requires CopySink<W>
struct CopyWrite<BufWriter<W>> {
  static CopyParams properties(BufWriter<W>& w) { return CopyWrite<W>::properties(w.get_mut()); }
};
template <class W>
  requires CopySink<W>
struct CopyWrite<LineWriter<W>> {
  static CopyParams properties(LineWriter<W>& w) { return CopyWrite<W>::properties(w.get_mut()); }
};

}  // namespace zorv::io
