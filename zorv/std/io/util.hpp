// Trivial streams:
//
//   io::empty()       a reader that is always at end of stream
//   io::repeat(b)     a reader that yields the byte b without end
//   io::sink()        a writer that takes and discards everything
//
// Debug: "Empty { .. }", "Repeat { .. }", "Sink { .. }".
#pragma once

#include "zorv/std/io/traits.hpp"

namespace zorv::io {

class Empty final : public BufRead {
 public:
  Result<usize> read(Slice<u8>) override { return Ok(usize(0)); }
  Initializer initializer() const override { return Initializer::nop(); }
  Result<Slice<const u8>> fill_buf() override { return Ok(Slice<const u8>()); }
  void consume(usize) override {}
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Empty { .. }"); }
};

class Repeat final : public Read {
 public:
  explicit Repeat(u8 byte) : byte_(byte) {}
  // Fills the whole of `buf`.
  Result<usize> read(Slice<u8> buf) override {
    if (buf.len() != 0) std::memset(buf.data(), byte_, buf.len());
    return Ok(buf.len());
  }
  // Fills every slice.
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override {
    usize total = 0;
    for (const IoSliceMut& b : bufs) total += read(b.as_slice()).value();
    return Ok(total);
  }
  bool is_read_vectored() const override { return true; }
  Initializer initializer() const override { return Initializer::nop(); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Repeat { .. }"); }

 private:
  u8 byte_;
};

class Sink final : public Write {
 public:
  Result<usize> write(Slice<const u8> buf) override { return Ok(buf.len()); }
  // Takes all slices: returns their total length.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    return Ok(IoSlice::total_len(bufs));
  }
  bool is_write_vectored() const override { return true; }
  Result<Unit> flush() override { return Ok(); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Sink { .. }"); }
};

inline Empty empty() { return Empty(); }
inline Repeat repeat(u8 byte) { return Repeat(byte); }
inline Sink sink() { return Sink(); }

}  // namespace zorv::io
