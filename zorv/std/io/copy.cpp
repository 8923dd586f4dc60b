#include "zorv/std/io/copy.hpp"

#include "zorv/core/panic/panic.hpp"

namespace zorv::io {

namespace kc = sys::unix_::kernel_copy;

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

namespace internal {

namespace {
// The kernel mechanisms in the order they are tried.
enum class Mechanism : u8 { CopyFileRange, Sendfile, Splice };

bool applies(Mechanism m, const CopyParams& in, const CopyParams& out) {
  switch (m) {
    case Mechanism::CopyFileRange: return in.meta.copy_file_range_candidate() && out.meta.copy_file_range_candidate();
    // sendfile needs a mappable source and may write to any descriptor (older
    // kernels want a socket and refuse others with EINVAL, which falls back).
    case Mechanism::Sendfile: return in.meta.potential_sendfile_source();
    case Mechanism::Splice: return in.meta.maybe_fifo() || out.meta.maybe_fifo();
  }
  return false;
}

kc::CopyResult run(Mechanism m, int reader, int writer, u64 limit) {
  switch (m) {
    case Mechanism::CopyFileRange: return kc::copy_regular_files(reader, writer, limit);
    case Mechanism::Sendfile: return kc::sendfile_splice(kc::SpliceMode::Sendfile, reader, writer, limit);
    case Mechanism::Splice: break;
  }
  return kc::sendfile_splice(kc::SpliceMode::Splice, reader, writer, limit);
}
}  // namespace

Result<u64> copy_through_kernel(CopyReader& reader, CopyWriter& writer) {
  CopyParams in = reader.properties();
  CopyParams out = writer.properties();
  u64 written = 0;
  if (in.fd.is_some() && out.fd.is_some()) {
    // The descriptors come after what the ends hold in memory: the reader's buffered
    // bytes go to the writer, then the writer's buffer goes out (those bytes were
    // counted by the writes that put them there).
    Result<u64> drained = reader.drain_to(writer.write, ~u64(0));
    if (drained.is_err()) return drained;
    written += drained.value();
    ZORV_TRY(writer.write.flush());

    // Each mechanism that may serve the pair copies what the reader may still
    // deliver. Ended or failed is the answer; a fallback counts its bytes and leaves
    // the rest to the next mechanism, at last to the buffered loop.
    for (Mechanism m : {Mechanism::CopyFileRange, Mechanism::Sendfile, Mechanism::Splice}) {
      if (!applies(m, in, out)) continue;
      kc::CopyResult r = run(m, *in.fd, *out.fd, reader.min_limit());
      reader.taken(r.bytes());
      written += r.bytes();
      if (r.kind() == kc::CopyResult::Kind::Ended) return Ok(written);
      if (r.kind() == kc::CopyResult::Kind::Error) return Err(r.take_error());
    }
  }
  Result<u64> rest = generic_copy(reader.read, writer.write);
  if (rest.is_err()) return rest;
  return Ok(written + rest.value());
}

}  // namespace internal

}  // namespace zorv::io
