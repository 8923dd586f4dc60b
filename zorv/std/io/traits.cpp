/*
 * Builds the bulk stream operations out of the few primitives a stream supplies: loops around
 * `read`, `fill_buf` and `write` carry data until a delimiter, the end or a full count is reached.
 * Text input goes straight into the string's byte vector and is validated afterwards by
 * `append_to_string`, while formatted output travels through `FmtAdapter` into `write_all`.
 * Progress is kept as a shrinking view or a running count, so a retry after an interruption
 * resumes where the last transfer stopped.
 */
#include "zorv/std/io/traits.hpp"

#include <cstring>

#include "zorv/core/panic/panic.hpp"
#include "zorv/core/str/validations.hpp"

namespace zorv::io {

namespace {

// Sets the vector's length to the bytes really filled on every way out, so that
// the uninitialised tail exposed for reading is never seen as content.
struct FilledGuard {
  Vec<u8>& buf;
  usize len;
  ~FilledGuard() { buf.set_len(len); }
};

}  // namespace

// Returns early for pure ASCII, whose bytes have the top bit clear; other input goes to the full
// validator. For n = 11 the loop covers bytes 0 to 7 and the tail load bytes 3 to 10; for n = 5
// the two halves cover 0 to 3 and 1 to 4. Reading a byte twice is harmless under OR.
bool internal::is_utf8(const u8* p, usize n) {
  // OR of all bytes, by words; the last word overlaps the one before it.
  u64 high = 0;
  if (n >= 8) {
    for (usize i = 0; i + 8 <= n; i += 8) {
      u64 w;
      std::memcpy(&w, p + i, 8);
      high |= w;
    }
    u64 w;
    std::memcpy(&w, p + n - 8, 8);
    high |= w;
  } else if (n >= 4) {
    u32 a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    high = a | b;
  } else {
    for (usize i = 0; i < n; ++i) high |= p[i];
  }
  if ((high & 0x8080808080808080ull) == 0) return true;
  return str::validations::run_utf8_validation(p, n).is_ok();
}

fmt::Result SeekFrom::fmt_debug(fmt::Formatter& f) const {
  switch (tag_) {
    case Tag::Start:
      return f.debug_tuple("Start").field(offset_).finish();
    case Tag::End:
      // The offset is stored unsigned, so End(-1) is held as 2^64 - 1; the cast brings back -1 for
      // printing.
      return f.debug_tuple("End").field(i64(offset_)).finish();
    case Tag::Current:
      break;
  }
  return f.debug_tuple("Current").field(i64(offset_)).finish();
}

// ---- Read -------------------------------------------------------------------------

Result<usize> default_read_vectored(Read& r, Slice<IoSliceMut> bufs) {
  // Empty slices are skipped because a count of 0 from one would look like end of stream. One
  // `read` serves the whole call, so later slices stay untouched even when the first is filled.
  for (const IoSliceMut& b : bufs)
    if (!b.is_empty()) return r.read(b.as_slice());
  return r.read(Slice<u8>());
}

Result<usize> default_read_to_end(Read& r, Vec<u8>& buf) {
  const usize start = buf.len();
  FilledGuard g{buf, start};
  const Initializer init = r.initializer();
  for (;;) {
    // `g.len` counts filled bytes and `buf.len()` the exposed ones; room is made when they meet.
    // With 10 bytes held and capacity 64, the length becomes 64 and the tail 54 bytes; a read of
    // 20 moves `g.len` to 30, and the next read gets the remaining 34 without another zero-fill.
    if (g.len == buf.len()) {
      buf.reserve(32);
      const usize cap = buf.capacity();
      buf.set_len(cap);
      init.initialize(Slice<u8>(buf.data() + g.len, cap - g.len));
    }
    Slice<u8> tail(buf.data() + g.len, buf.len() - g.len);
    Result<usize> got = r.read(tail);
    if (got.is_ok()) {
      const usize n = got.value();
      if (n == 0) return Ok(g.len - start);
      if (!(n <= tail.len())) panicking::panic("assertion failed: n <= buf.len()", panic::Location::caller());
      g.len += n;
    } else if (!got.error().is_interrupted()) {
      return got;
    }
  }
}

Result<usize> append_to_string(String& buf, Result<usize> (*f)(void* ctx, Vec<u8>& bytes), void* ctx) {
  Vec<u8>& bytes = buf.as_mut_vec();
  const usize old = bytes.len();
  Result<usize> ret = f(ctx, bytes);
  // Checking the appended part alone is enough, since the string held valid text before. The check
  // also runs after a failed read, which may have stopped inside a multi-byte character.
  if (!internal::is_utf8(bytes.data() + old, bytes.len() - old)) {
    bytes.truncate(old);
    if (ret.is_err()) return ret;
    return Err(Error(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  }
  return ret;
}

Result<usize> default_read_to_string(Read& r, String& buf) {
  return append_to_string(
      buf, [](void* ctx, Vec<u8>& bytes) { return static_cast<Read*>(ctx)->read_to_end(bytes); }, &r);
}

Result<Unit> default_read_exact(Read& r, Slice<u8> buf) {
  while (!buf.is_empty()) {
    Result<usize> got = r.read(buf);
    if (got.is_ok()) {
      const usize n = got.value();
      if (n == 0) return Err(Error(ErrorKind::UnexpectedEof, "failed to fill whole buffer"));
      // A reader that claims more than it was given is a broken reader; do not let it
      // move the view outside the buffer.
      if (n > buf.len()) panicking::panic("assertion failed: n <= buf.len()", panic::Location::caller());
      buf = Slice<u8>(buf.data() + n, buf.len() - n);
    } else if (!got.error().is_interrupted()) {
      return Err(std::move(got.error()));
    }
  }
  return Ok();
}

Result<usize> Read::read_vectored(Slice<IoSliceMut> bufs) { return default_read_vectored(*this, bufs); }
bool Read::is_read_vectored() const { return false; }
Initializer Read::initializer() const { return Initializer::zeroing(); }
Result<usize> Read::read_to_end(Vec<u8>& buf) { return default_read_to_end(*this, buf); }
Result<usize> Read::read_to_string(String& buf) { return default_read_to_string(*this, buf); }
Result<Unit> Read::read_exact(Slice<u8> buf) { return default_read_exact(*this, buf); }

// ---- BufRead ------------------------------------------------------------------------

Result<usize> read_until(BufRead& r, u8 delim, Vec<u8>& buf) {
  usize read = 0;
  for (;;) {
    Result<Slice<const u8>> avail = r.fill_buf();
    if (avail.is_err()) {
      if (avail.error().is_interrupted()) continue;
      return Err(std::move(avail.error()));
    }
    const Slice<const u8> bytes = avail.value();
    bool done;
    usize used;
    // The C library's memchr is vectorised; the buffer can be large.
    if (const void* hit = bytes.len() == 0 ? nullptr : std::memchr(bytes.data(), delim, bytes.len())) {
      used = usize(static_cast<const u8*>(hit) - bytes.data()) + 1;
      done = true;
    } else {
      used = bytes.len();
      done = false;
    }
    // Copied before `consume`, since that call ends the life of the view. For "ab\ncd" the hit is
    // at index 2, so `used` is 3 and "cd" stays buffered.
    buf.extend_from_slice(Slice<const u8>(bytes.data(), used));
    r.consume(used);
    read += used;
    // `used` is 0 only for an empty buffer, which means end of stream; a hit counts at least its
    // delimiter.
    if (done || used == 0) return Ok(read);
  }
}

// The `io::` prefix is needed: unqualified, the name would find this member instead of the free
// function.
Result<usize> BufRead::read_until(u8 delim, Vec<u8>& buf) { return io::read_until(*this, delim, buf); }

Result<usize> BufRead::read_line(String& buf) {
  return append_to_string(
      buf, [](void* ctx, Vec<u8>& bytes) { return static_cast<BufRead*>(ctx)->read_until(u8('\n'), bytes); }, this);
}

// ---- Write --------------------------------------------------------------------------

Result<usize> default_write_vectored(Write& w, Slice<const IoSlice> bufs) {
  for (const IoSlice& b : bufs)
    if (!b.is_empty()) return w.write(b.as_slice());
  return w.write(Slice<const u8>());
}

Result<usize> Write::write_vectored(Slice<const IoSlice> bufs) { return default_write_vectored(*this, bufs); }
bool Write::is_write_vectored() const { return false; }

Result<Unit> Write::write_all(Slice<const u8> buf) {
  while (!buf.is_empty()) {
    Result<usize> put = write(buf);
    if (put.is_ok()) {
      const usize n = put.value();
      if (n == 0) return Err(Error(ErrorKind::WriteZero, "failed to write whole buffer"));
      if (n > buf.len()) panicking::panic("assertion failed: n <= buf.len()", panic::Location::caller());
      buf = Slice<const u8>(buf.data() + n, buf.len() - n);
    } else if (!put.error().is_interrupted()) {
      return Err(std::move(put.error()));
    }
  }
  return Ok();
}

Result<Unit> Write::write_all_vectored(Slice<IoSlice>& bufs) {
  // A list holding only empty slices is itself not empty. If it entered the loop, a writer's count
  // of 0 would come back as WriteZero although nothing was left to write.
  IoSlice::advance(bufs, 0);
  while (!bufs.is_empty()) {
    Result<usize> put = write_vectored(bufs);
    if (put.is_ok()) {
      const usize n = put.value();
      if (n == 0) return Err(Error(ErrorKind::WriteZero, "failed to write whole buffer"));
      IoSlice::advance(bufs, n);
    } else if (!put.error().is_interrupted()) {
      return Err(std::move(put.error()));
    }
  }
  return Ok();
}

namespace {

// The text sink between the formatting engine and a byte writer: keeps the first
// error of the writer, which the engine itself can only see as fmt::Error.
class FmtAdapter final : public fmt::Write {
 public:
  explicit FmtAdapter(io::Write& inner) : inner_(inner) {}
  fmt::Result write_str(Str s) override {
    Result<Unit> r = inner_.write_all(as_bytes(s));
    if (r.is_ok()) return Ok();
    error_ = Some(std::move(r.error()));
    return Err(fmt::Error{});
  }
  Option<Error> error_;

 private:
  io::Write& inner_;
};

}  // namespace

Result<Unit> Write::write_fmt(const fmt::Arguments& args) {
  FmtAdapter out(*this);
  if (fmt::write(out, args).is_ok()) return Ok();
  if (out.error_.is_some()) return Err(std::move(*out.error_));
  return Err(Error(ErrorKind::Other, "formatter error"));
}

Result<usize> VecWriter::write_vectored(Slice<const IoSlice> bufs) {
  usize total = IoSlice::total_len(bufs);
  // One reservation covers all the appends: slices of 3, 0 and 5 bytes ask for 8 at once.
  vec_->reserve(total);
  for (const IoSlice& b : bufs) vec_->extend_from_slice(b.as_slice());
  return Ok(total);
}

// ---- Seek ---------------------------------------------------------------------------

Result<u64> Seek::stream_len() {
  Result<u64> old = seek(SeekFrom::Current(0));
  if (old.is_err()) return old;
  Result<u64> len = seek(SeekFrom::End(0));
  if (len.is_err()) return len;
  // Finding the end moved the position. At position 4 of 10 bytes, the second seek returns 10 and
  // the third goes back to 4. If that last seek fails, its error replaces the length.
  if (old.value() != len.value()) {
    Result<u64> back = seek(SeekFrom::Start(old.value()));
    if (back.is_err()) return back;
  }
  return len;
}

Result<u64> Seek::stream_position() { return seek(SeekFrom::Current(0)); }

}  // namespace zorv::io
