/*
 * Computes cursor positions and writes bytes at them; a seek may land past the end without
 * touching the vector, and the gap is zero-filled only by a later write there.
 */
#include "zorv/std/io/cursor.hpp"

namespace zorv::io::internal {

usize vec_write(u64& pos, Vec<u8>& vec, Slice<const u8> buf) {
  const usize at = usize(pos);
  const usize len = vec.len();
  if (at > len) {
    vec.reserve(at - len + buf.len());
    std::memset(vec.data() + len, 0, at - len);
    vec.set_len(at);
  }
  // Overwrite what lies before the end, append the rest.
  const usize end = vec.len();
  // With 5 bytes held, position 3 and 4 bytes to write, 2 overwrite and 2 are appended, leaving 7.
  const usize overlap = end - at < buf.len() ? end - at : buf.len();
  if (overlap != 0) std::memcpy(vec.data() + at, buf.data(), overlap);
  vec.extend_from_slice(Slice<const u8>(buf.data() + overlap, buf.len() - overlap));
  pos += buf.len();
  return buf.len();
}

Result<u64> cursor_seek(u64 pos, u64 len, SeekFrom style) {
  u64 base;
  i64 offset;
  switch (style.tag()) {
    case SeekFrom::Tag::Start:
      return Ok(style.start_offset());
    case SeekFrom::Tag::End:
      base = len;
      offset = style.relative_offset();
      break;
    default:
      base = pos;
      offset = style.relative_offset();
      break;
  }
  u64 out;
  // Subtracting from zero in u64 gives a negative offset's magnitude, even for the lowest i64,
  // which has no positive counterpart: -3 becomes 3, so base 10 yields 7.
  const bool overflow = offset >= 0 ? __builtin_add_overflow(base, u64(offset), &out)
                                    : __builtin_sub_overflow(base, u64(0) - u64(offset), &out);
  if (overflow) return Err(Error(ErrorKind::InvalidInput, "invalid seek to a negative or overflowing position"));
  return Ok(out);
}

}  // namespace zorv::io::internal
