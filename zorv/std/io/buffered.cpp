/*
 * Decides when a buffered writer's bytes are copied into memory and when they go to the inner
 * writer, and appends checked UTF-8 text for line reading. The plain writes share one rule: make
 * room by flushing, copy data smaller than the capacity, pass anything larger straight on. The
 * line functions build on them, sending output through the last line feed to the inner writer and
 * buffering what follows. Order holds because older buffered bytes are flushed before newer data
 * bypasses the buffer.
 */
#include "zorv/std/io/buffered.hpp"

#include "zorv/core/str/validations.hpp"
#include "zorv/std/sys/unix/memchr.hpp"

namespace zorv::io::internal {

namespace {

// Removes the first `written` bytes from the buffer on every way out of flush_buf,
// so that what reached the inner writer is never written twice.
struct Drain {
  Vec<u8>& buf;
  usize written = 0;
  ~Drain() {
    if (written == 0) return;
    // Cannot wrap, since flush_buf caps `written` at the buffer length. With 10 bytes held and 4
    // written, the last 6 move to the front; the ranges may overlap, hence memmove.
    const usize rest = buf.len() - written;
    if (rest != 0) std::memmove(buf.data(), buf.data() + written, rest);
    buf.set_len(rest);
  }
};

Slice<const u8> sub(Slice<const u8> s, usize from, usize to) { return Slice<const u8>(s.data() + from, to - from); }

Option<usize> last_newline(Slice<const u8> s) { return sys::unix_::memchr::memrchr(u8('\n'), s); }

}  // namespace

Result<usize> append_line(String& out, const u8* line, usize n) {
  // Checking before the append leaves `out` untouched when the bytes are rejected.
  if (!is_utf8(line, n))
    return Err(Error(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
  out.as_mut_vec().extend_from_slice(Slice<const u8>(line, n));
  return Ok(n);
}

Result<Unit> BufWriterCore::flush_buf(Write& inner) {
  Drain d{buf};
  while (d.written < buf.len()) {
    // If the inner write unwinds, the flag stays true and BufWriter's destructor does not flush
    // again.
    panicked = true;
    Result<usize> r = inner.write(Slice<const u8>(buf.data() + d.written, buf.len() - d.written));
    panicked = false;
    if (r.is_ok()) {
      if (r.value() == 0) return Err(Error(ErrorKind::WriteZero, "failed to write the buffered data"));
      // A writer claiming more than it was offered must not drain unwritten bytes.
      const usize rest = buf.len() - d.written;
      d.written += r.value() < rest ? r.value() : rest;
    } else if (!r.error().is_interrupted()) {
      // An interrupted write skips this return, and the loop offers the same bytes again.
      return Err(std::move(r.error()));
    }
  }
  return Ok();
}

Result<usize> BufWriterCore::write(Write& inner, Slice<const u8> data) {
  // With capacity 8 and 5 bytes held, 4 more make 9, so the 5 are flushed and the 4 buffered.
  if (buf.len() + data.len() > buf.capacity()) ZORV_TRY(flush_buf(inner));
  if (data.len() < buf.capacity()) {
    append_unchecked(data.data(), data.len());
    return Ok(data.len());
  }
  // Data reaching this point is at least as long as the capacity, so any held bytes have already
  // forced the flush above and nothing is overtaken.
  panicked = true;
  Result<usize> r = inner.write(data);
  panicked = false;
  return r;
}

Result<usize> BufWriterCore::write_vectored(Write& inner, Slice<const IoSlice> bufs) {
  usize total = IoSlice::total_len(bufs);
  if (buf.len() + total > buf.capacity()) ZORV_TRY(flush_buf(inner));
  if (total < buf.capacity()) {
    for (const IoSlice& b : bufs) append_unchecked(b.data(), b.len());
    return Ok(total);
  }
  panicked = true;
  Result<usize> r = inner.write_vectored(bufs);
  panicked = false;
  return r;
}

Result<Unit> BufWriterCore::write_all(Write& inner, Slice<const u8> data) {
  if (buf.len() + data.len() > buf.capacity()) ZORV_TRY(flush_buf(inner));
  if (data.len() < buf.capacity()) {
    append_unchecked(data.data(), data.len());
    return Ok();
  }
  panicked = true;
  Result<Unit> r = inner.write_all(data);
  panicked = false;
  return r;
}

// Never flushes: it takes only what fits, and a full buffer gives 0.
usize BufWriterCore::write_to_buf(Slice<const u8> data) {
  const usize room = buf.capacity() - buf.len();
  const usize n = room < data.len() ? room : data.len();
  if (n != 0) append_unchecked(data.data(), n);
  return n;
}

// The buffer can end in a line feed when line_write kept complete lines after a short inner write;
// they go out before a new partial line is added.
Result<Unit> BufWriterCore::flush_if_completed_line(Write& inner) {
  if (!buf.is_empty() && buf.data()[buf.len() - 1] == u8('\n')) return flush_buf(inner);
  return Ok();
}

Result<usize> line_write(BufWriterCore& core, Write& inner, Slice<const u8> data) {
  Option<usize> nl = last_newline(data);
  if (nl.is_none()) {
    ZORV_TRY(core.flush_if_completed_line(inner));
    return core.write(inner, data);
  }
  const usize lines_end = *nl + 1;
  ZORV_TRY(core.flush_buf(inner));
  // The buffer is empty now: the complete lines go straight to the inner writer.
  Result<usize> put = inner.write(sub(data, 0, lines_end));
  if (put.is_err()) return put;
  usize flushed = put.value();
  if (flushed == 0) return Ok(usize(0));
  // Keeps the `sub` ranges below from wrapping when a writer reports more than it was given.
  if (flushed > data.len()) flushed = data.len();

  Slice<const u8> tail;
  if (flushed >= lines_end) {
    // For "ab\ncd" with 3 bytes written, "cd" is buffered and 5 returned if it fits; with 1
    // written, the next branch buffers "b\n" and returns 3.
    tail = sub(data, flushed, data.len());
  } else if (lines_end - flushed <= core.capacity()) {
    // Only the unwritten complete lines; the partial last line is the caller's to
    // offer again.
    tail = sub(data, flushed, lines_end);
  } else {
    // More complete lines remain than the buffer holds, so the cut falls after the last line feed
    // within one capacity, or at the full capacity if there is none.
    Slice<const u8> window = sub(data, flushed, flushed + core.capacity());
    if (Option<usize> k = last_newline(window)) tail = sub(window, 0, *k + 1);
    else tail = window;
  }
  return Ok(flushed + core.write_to_buf(tail));
}

Result<usize> line_write_vectored(BufWriterCore& core, Write& inner, Slice<const IoSlice> bufs) {
  if (!inner.is_write_vectored()) {
    // One slice at a time, as a plain write would take it: the first non-empty one.
    for (const IoSlice& b : bufs)
      if (!b.is_empty()) return line_write(core, inner, b.as_slice());
    return line_write(core, inner, Slice<const u8>());
  }
  // The value `bufs.len()` means no slice contains a line feed.
  usize last = bufs.len();
  for (usize i = bufs.len(); i-- > 0;) {
    if (last_newline(bufs.get_unchecked(i).as_slice()).is_some()) {
      last = i;
      break;
    }
  }
  if (last == bufs.len()) {
    ZORV_TRY(core.flush_if_completed_line(inner));
    return core.write_vectored(inner, bufs);
  }
  ZORV_TRY(core.flush_buf(inner));
  // The slice holding the last line feed is sent whole, including any bytes after that line feed.
  Slice<const IoSlice> lines(bufs.data(), last + 1);
  usize lines_len = IoSlice::total_len(lines);
  Result<usize> put = inner.write_vectored(lines);
  if (put.is_err()) return put;
  const usize flushed = put.value();
  if (flushed == 0) return Ok(usize(0));
  // A partial write of the lines: report it, buffer nothing.
  if (flushed < lines_len) return Ok(flushed);
  usize buffered = 0;
  for (usize i = last + 1; i < bufs.len(); ++i) {
    const IoSlice& b = bufs.get_unchecked(i);
    if (b.is_empty()) continue;
    const usize n = core.write_to_buf(b.as_slice());
    // Empty slices are skipped above, so 0 means the buffer is full; stopping keeps the reported
    // count a contiguous prefix of the input.
    if (n == 0) break;
    buffered += n;
  }
  return Ok(flushed + buffered);
}

Result<Unit> line_write_all(BufWriterCore& core, Write& inner, Slice<const u8> data) {
  Option<usize> nl = last_newline(data);
  if (nl.is_none()) {
    ZORV_TRY(core.flush_if_completed_line(inner));
    return core.write_all(inner, data);
  }
  const usize split = *nl + 1;
  Slice<const u8> lines = sub(data, 0, split);
  Slice<const u8> tail = sub(data, split, data.len());
  if (core.buf.is_empty()) {
    // With nothing buffered there is no older data to keep ahead of these lines.
    ZORV_TRY(inner.write_all(lines));
  } else {
    // Buffered data and the new lines go out together when they fit.
    ZORV_TRY(core.write_all(inner, lines));
    // write_all may have only copied the lines into the buffer, so this flush pushes them out
    // before the tail is added.
    ZORV_TRY(core.flush_buf(inner));
  }
  return core.write_all(inner, tail);
}

}  // namespace zorv::io::internal
