// The standard streams of the process.
//
//   auto out = zorv::io::stdout();
//   out.write_fmt("{} items\n", n).unwrap();       // locks for the one call
//   {
//     auto lock = out.lock();                      // holds it: nothing interleaves
//     lock.write_all("a").unwrap();
//     lock.write_all("b\n").unwrap();
//   }
//   zorv::String line;
//   zorv::io::stdin().read_line(line).unwrap();    // 0 at end of input
//   for (auto& line : zorv::io::stdin().lines())   // io::Result<String> each
//     zorv::println("{}", line.unwrap());
//
// Standard input is read through an 8192-byte buffer behind a mutex; standard output
// is line-buffered (1024 bytes) behind a re-entrant mutex until the process exits,
// when it is flushed and becomes unbuffered; standard error is unbuffered behind a
// re-entrant mutex. A thread that holds a lock may lock the same stream again (a
// `Display` that prints while it is being printed works; its text lands where it is
// written). Closed descriptors are harmless: reads see end of input, writes are
// dropped and succeed.
//
// `set_output_capture` diverts the calling thread's `print`/`println` (and panic
// reports) into a shared byte buffer, for test harnesses.
#pragma once

#include "zorv/alloc/sync.hpp"
#include "zorv/core/cell.hpp"
#include "zorv/std/io/adapters.hpp"
#include "zorv/std/io/buffered.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/io/traits.hpp"
#include "zorv/std/sync/mutex.hpp"
#include "zorv/std/sys/unix/stdio.hpp"
#include "zorv/std/sys_common/remutex.hpp"

namespace zorv::io {

// ---- the raw streams: a closed descriptor counts as success ---------------------

class ZORV_API StdinRaw final : public Read {
 public:
  // End of input (0) when descriptor 0 is closed.
  Result<usize> read(Slice<u8> buf) override;
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override;
  bool is_read_vectored() const override { return true; }
  Initializer initializer() const override { return Initializer::nop(); }
  Result<usize> read_to_end(Vec<u8>& buf) override;
  Result<usize> read_to_string(String& buf) override;

 private:
  sys::unix_::stdio::Stdin inner_;
};

// Standard output or error with the closed-descriptor rule.
class ZORV_API StdWriterRaw : public Write {
 public:
  // Everything offered counts as written when the descriptor is closed.
  Result<usize> write(Slice<const u8> buf) override;
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override;
  bool is_write_vectored() const override { return true; }
  Result<Unit> flush() override { return Ok(); }
  Result<Unit> write_all(Slice<const u8> buf) override;
  Result<Unit> write_all_vectored(Slice<IoSlice>& bufs) override;
  Result<Unit> write_fmt(const fmt::Arguments& args) override;
  using Write::write_all;
  using Write::write_fmt;

 protected:
  explicit StdWriterRaw(int fd) : inner_(fd) {}

 private:
  sys::unix_::stdio::StdWriter inner_;
};

class StdoutRaw final : public StdWriterRaw {
 public:
  StdoutRaw() : StdWriterRaw(1) {}
};

class StderrRaw final : public StdWriterRaw {
 public:
  StderrRaw() : StdWriterRaw(2) {}
};

inline StdinRaw stdin_raw() { return StdinRaw(); }
inline StdoutRaw stdout_raw() { return StdoutRaw(); }
inline StderrRaw stderr_raw() { return StderrRaw(); }

namespace internal {
using StdinInner = sync::Mutex<BufReader<StdinRaw>>;
using StdoutInner = sys_common::remutex::ReentrantMutex<cell::RefCell<LineWriter<StdoutRaw>>>;
using StderrInner = sys_common::remutex::ReentrantMutex<cell::RefCell<StderrRaw>>;
// Text of a `write_fmt` in progress not yet handed to its stream's writer.
struct Pending;

// Runs `write(context, sink)` with the calling thread's output capture as the sink and
// returns true, or returns false when the thread has none. The capture's buffer is
// locked while written (and used even when poisoned).
bool write_to_output_capture(void (*write)(void* context, fmt::Write& sink), void* context);
template <class F>
bool write_to_output_capture(F& write) {
  return write_to_output_capture([](void* c, fmt::Write& sink) { (*static_cast<F*>(c))(sink); }, &write);
}
}  // namespace internal

// ---- standard input -----------------------------------------------------------------

// Standard input, locked: the buffered reader's operations.
class ZORV_API StdinLock final : public BufRead {
 public:
  Result<usize> read(Slice<u8> buf) override { return guard_->read(buf); }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override { return guard_->read_vectored(bufs); }
  bool is_read_vectored() const override { return guard_->is_read_vectored(); }
  Initializer initializer() const override { return guard_->initializer(); }
  Result<usize> read_to_end(Vec<u8>& buf) override { return guard_->read_to_end(buf); }
  Result<usize> read_to_string(String& buf) override { return guard_->read_to_string(buf); }
  Result<Unit> read_exact(Slice<u8> buf) override { return guard_->read_exact(buf); }
  Result<Slice<const u8>> fill_buf() override { return guard_->fill_buf(); }
  void consume(usize amt) override { guard_->consume(amt); }
  Result<usize> read_until(u8 delim, Vec<u8>& buf) override { return guard_->read_until(delim, buf); }
  Result<usize> read_line(String& buf) override { return guard_->read_line(buf); }

  int as_raw_fd() const { return 0; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("StdinLock { .. }"); }

 private:
  friend class Stdin;
  template <class>
  friend struct CopyRead;
  explicit StdinLock(sync::MutexGuard<BufReader<StdinRaw>> g) : guard_(std::move(g)) {}
  sync::MutexGuard<BufReader<StdinRaw>> guard_;
};

// The lines of standard input, each without its "\n" or "\r\n": `next()` gives
// Some(Ok(line)), Some(Err(error)) (InvalidData for a line that is not UTF-8) or None
// at end of input. Holds the lock of standard input while it lives.
//
// A single-pass range: range-for reads from this object itself (not a copy), each
// element an `io::Result<String>&` that the loop body may move from. A loop that
// breaks early leaves the remaining lines to the next `next()` or loop.
class StdinLines : public Lines<StdinLock> {
 public:
  explicit StdinLines(StdinLock lock) : Lines<StdinLock>(std::move(lock)) {}

  struct Sentinel {};
  class Iterator {
   public:
    using value_type = Result<String>;
    using difference_type = isize;
    explicit Iterator(StdinLines* src) : src_(src), cur_(src->next()) {}
    Result<String>& operator*() const { return *cur_; }
    Result<String>* operator->() const { return &*cur_; }
    Iterator& operator++() {
      cur_ = src_->next();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const Iterator& i, Sentinel) { return i.cur_.is_none(); }

   private:
    StdinLines* src_;
    // Mutable so that `*it` hands out the line for moving, as a range-for needs.
    mutable Option<Result<String>> cur_;
  };
  // Reads the first line; each step reads the next.
  Iterator begin() { return Iterator(this); }
  Sentinel end() const { return {}; }
};

// A handle to the process's standard input; each operation locks it for that call.
class ZORV_API Stdin final : public Read {
 public:
  // Locks standard input until the guard goes (a poisoned lock is used anyway).
  StdinLock lock() const;
  // Appends one line, with its "\n", to `buf`; 0 at end of input.
  Result<usize> read_line(String& buf) const { return lock().read_line(buf); }
  // The lines of standard input, each without its line ending; holds the lock
  // until the result goes. Usable with range-for (see `StdinLines`).
  StdinLines lines() const { return StdinLines(lock()); }

  Result<usize> read(Slice<u8> buf) override { return lock().read(buf); }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override { return lock().read_vectored(bufs); }
  bool is_read_vectored() const override { return true; }
  Initializer initializer() const override { return Initializer::nop(); }
  Result<usize> read_to_end(Vec<u8>& buf) override { return lock().read_to_end(buf); }
  Result<usize> read_to_string(String& buf) override { return lock().read_to_string(buf); }
  Result<Unit> read_exact(Slice<u8> buf) override { return lock().read_exact(buf); }

  int as_raw_fd() const { return 0; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Stdin { .. }"); }

 private:
  friend Stdin stdin();
  explicit Stdin(const internal::StdinInner* inner) : inner_(inner) {}
  const internal::StdinInner* inner_;
};

// Standard input, created on first use.
ZORV_API Stdin stdin();

// ---- standard output and error ---------------------------------------------------

// A locked standard output or error: each operation claims the stream's writer for
// that one call (a claim that finds it claimed panics with "already borrowed:
// BorrowMutError").
template <class Inner, int FD>
class StdLock final : public Write {
 public:
  Result<usize> write(Slice<const u8> buf) override;
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override;
  // Both raw streams write vectors.
  bool is_write_vectored() const override { return true; }
  Result<Unit> flush() override;
  Result<Unit> write_all(Slice<const u8> buf) override;
  Result<Unit> write_all_vectored(Slice<IoSlice>& bufs) override;
  // Standard error: each formatted piece is written as it comes (the stream is
  // unbuffered). Standard output: gathers the text in a stack buffer and hands it
  // on to the line writer in few large writes; a print nested in the formatting (a
  // `Display` that prints to the same stream) first writes out what was gathered,
  // so its text lands where it is printed, and a panic that unwinds out of the
  // formatting hands on what was formatted before it.
  Result<Unit> write_fmt(const fmt::Arguments& args) override;
  using Write::write_all;
  using Write::write_fmt;

  int as_raw_fd() const { return FD; }
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    return f.write_str(FD == 1 ? Str("StdoutLock { .. }") : Str("StderrLock { .. }"));
  }

 private:
  template <class, int>
  friend class StdHandle;
  explicit StdLock(const Inner* inner) : guard_(const_cast<Inner*>(inner)->lock()) {}
  // Hands on the text gathered by a `write_fmt` of this thread that is still in
  // progress on this stream (this call is nested in its formatting).
  void flush_outer();
  // The gathered text of a `write_fmt`, straight to the claimed writer.
  Result<Unit> write_gathered(Slice<const u8> text) { return (*guard_).borrow_mut()->write_all(text); }
  friend struct internal::Pending;
  decltype(std::declval<Inner&>().lock()) guard_;
};

extern template class ZORV_API StdLock<internal::StdoutInner, 1>;
extern template class ZORV_API StdLock<internal::StderrInner, 2>;
using StdoutLock = StdLock<internal::StdoutInner, 1>;
using StderrLock = StdLock<internal::StderrInner, 2>;

// A handle to the process's standard output or error; each operation locks it for
// that call. A whole `write_fmt` runs under one lock, so one formatted write is never
// split by another thread's output.
template <class Inner, int FD>
class StdHandle final : public Write {
  using Lock = StdLock<Inner, FD>;

 public:
  Lock lock() const { return Lock(inner_); }

  Result<usize> write(Slice<const u8> buf) override { return lock().write(buf); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override { return lock().write_vectored(bufs); }
  bool is_write_vectored() const override { return true; }
  Result<Unit> flush() override { return lock().flush(); }
  Result<Unit> write_all(Slice<const u8> buf) override { return lock().write_all(buf); }
  Result<Unit> write_all_vectored(Slice<IoSlice>& bufs) override { return lock().write_all_vectored(bufs); }
  Result<Unit> write_fmt(const fmt::Arguments& args) override { return lock().write_fmt(args); }
  using Write::write_all;
  using Write::write_fmt;

  int as_raw_fd() const { return FD; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str(FD == 1 ? "Stdout { .. }" : "Stderr { .. }"); }

 private:
  friend StdHandle<internal::StdoutInner, 1> stdout();
  friend StdHandle<internal::StderrInner, 2> stderr();
  explicit StdHandle(const Inner* inner) : inner_(inner) {}
  const Inner* inner_;
};

using Stdout = StdHandle<internal::StdoutInner, 1>;
using Stderr = StdHandle<internal::StderrInner, 2>;

// Standard output, created on first use (which also registers its flush at exit).
ZORV_API Stdout stdout();
// Standard error, created on first use.
ZORV_API Stderr stderr();

// ---- kernel-assisted copying (io::copy) -------------------------------------------------

// The standard streams as copy ends: descriptor 0 with its attributes as a source
// (after what the lock's buffer holds), descriptors 1 and 2 as destinations (after
// the line writer's flush). A closed descriptor is left to the buffered path, which
// reads it as empty and drops what is written to it.
template <>
struct CopyRead<StdinRaw> : CopyReadFd {
  static CopyParams properties(StdinRaw&) { return sys::unix_::kernel_copy::std_stream_params(0, true); }
};
template <>
struct CopyRead<StdinLock> {
  using Buffered = CopyRead<BufReader<StdinRaw>>;
  static CopyParams properties(StdinLock& l) { return Buffered::properties(*l.guard_); }
  static Result<u64> drain_to(StdinLock& l, Write& w, u64 limit) { return Buffered::drain_to(*l.guard_, w, limit); }
  static u64 min_limit(StdinLock& l) { return Buffered::min_limit(*l.guard_); }
  static void taken(StdinLock& l, u64 n) { Buffered::taken(*l.guard_, n); }
};
template <class Inner, int FD>
struct CopyWrite<StdLock<Inner, FD>> {
  static CopyParams properties(StdLock<Inner, FD>&) { return sys::unix_::kernel_copy::std_stream_params(FD, false); }
};
template <>
struct CopyWrite<StdoutRaw> {
  static CopyParams properties(StdoutRaw&) { return sys::unix_::kernel_copy::std_stream_params(1, false); }
};
template <>
struct CopyWrite<StderrRaw> {
  static CopyParams properties(StderrRaw&) { return sys::unix_::kernel_copy::std_stream_params(2, false); }
};

// ---- output capture ------------------------------------------------------------------

// A shared byte buffer that captured output is appended to.
using LocalStream = Arc<sync::Mutex<Vec<u8>>>;

// Installs `sink` as the calling thread's output capture (none removes it) and
// returns the previous one. While one is installed, `print` and `println` on this
// thread, and panic reports, append to it instead of writing to the descriptors.
ZORV_API Option<LocalStream> set_output_capture(Option<LocalStream> sink);

// The print entry points `_print` and `_eprint` are declared with the front doors that
// use them, in zorv/std/io/print.hpp.

}  // namespace zorv::io
