// The raw standard streams: one read or write call on descriptor 0, 1 or 2, with no
// buffering and no lock. The descriptors are borrowed, never closed.
#pragma once

#include "zorv/core/option.hpp"
#include "zorv/std/io/traits.hpp"

namespace zorv::sys::unix_::stdio {

class ZORV_API Stdin final : public io::Read {
 public:
  io::Result<usize> read(Slice<u8> buf) override;
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override;
  bool is_read_vectored() const override { return true; }
  io::Initializer initializer() const override { return io::Initializer::nop(); }
};

// Standard output or standard error: writes on descriptor 1 or 2.
class ZORV_API StdWriter : public io::Write {
 public:
  io::Result<usize> write(Slice<const u8> buf) override;
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override;
  bool is_write_vectored() const override { return true; }
  io::Result<Unit> flush() override { return Ok(); }
  using io::Write::write_all;

  // `fd` is 1 or 2.
  explicit StdWriter(int fd) : fd_(fd) {}

 private:
  int fd_;
};

class Stdout final : public StdWriter {
 public:
  Stdout() : StdWriter(1) {}
};

class Stderr final : public StdWriter {
 public:
  Stderr() : StdWriter(2) {}
};

// Whether `err` is the OS error EBADF: the descriptor is closed.
bool is_ebadf(const io::Error& err);

// Where panic reports and fatal runtime errors go: standard error, unbuffered.
inline Option<Stderr> panic_output() { return Some(Stderr()); }

}  // namespace zorv::sys::unix_::stdio
