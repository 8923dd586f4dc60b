#include "zorv/std/io/copy.hpp"

#include "zorv/core/panic/panic.hpp"

namespace zorv::io {

Result<u64> generic_copy(Read& reader, Write& writer) {
  // Left uninitialised unless the reader may look at its destination.
  u8 storage[DEFAULT_BUF_SIZE];
  Slice<u8> buf(storage, sizeof storage);
  reader.initializer().initialize(buf);
  u64 written = 0;
  for (;;) {
    Result<usize> got = reader.read(buf);
    if (got.is_err()) {
      if (got.error().is_interrupted()) continue;
      return Err(std::move(got.error()));
    }
    const usize n = got.value();
    if (n == 0) return Ok(written);
    if (!(n <= buf.len())) panicking::panic("assertion failed: n <= buf.len()", panic::Location::caller());
    ZORV_TRY(writer.write_all(Slice<const u8>(storage, n)));
    written += n;
  }
}

}  // namespace zorv::io
