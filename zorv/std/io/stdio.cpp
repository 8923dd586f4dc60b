#include "zorv/std/io/stdio.hpp"

#include <atomic>
#include <cstring>
#include <memory>

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/io/print.hpp"
#include "zorv/std/lazy.hpp"
#include "zorv/std/sys_common/at_exit_imp.hpp"
#include "zorv/std/thread/local.hpp"

namespace zorv::io {

// ---- raw streams ----------------------------------------------------------------

namespace {
// A closed descriptor (EBADF) is success with `closed`; any other result passes.
template <class T>
Result<T> handle_ebadf(Result<T> r, T closed) {
  if (r.is_err() && sys::unix_::stdio::is_ebadf(r.error())) return Ok(std::move(closed));
  return r;
}
}  // namespace

Result<usize> StdinRaw::read(Slice<u8> buf) { return handle_ebadf(inner_.read(buf), usize(0)); }
Result<usize> StdinRaw::read_vectored(Slice<IoSliceMut> bufs) {
  return handle_ebadf(inner_.read_vectored(bufs), usize(0));
}
Result<usize> StdinRaw::read_to_end(Vec<u8>& buf) { return handle_ebadf(inner_.read_to_end(buf), usize(0)); }
Result<usize> StdinRaw::read_to_string(String& buf) {
  return handle_ebadf(inner_.read_to_string(buf), usize(0));
}

Result<usize> StdWriterRaw::write(Slice<const u8> buf) { return handle_ebadf(inner_.write(buf), buf.len()); }
Result<usize> StdWriterRaw::write_vectored(Slice<const IoSlice> bufs) {
  return handle_ebadf(inner_.write_vectored(bufs), IoSlice::total_len(bufs));
}
Result<Unit> StdWriterRaw::write_all(Slice<const u8> buf) { return handle_ebadf(inner_.write_all(buf), Unit{}); }
Result<Unit> StdWriterRaw::write_all_vectored(Slice<IoSlice>& bufs) {
  return handle_ebadf(inner_.write_all_vectored(bufs), Unit{});
}
Result<Unit> StdWriterRaw::write_fmt(const fmt::Arguments& args) {
  return handle_ebadf(inner_.write_fmt(args), Unit{});
}

// ---- the shared handles ------------------------------------------------------------

namespace {
constexpr usize STDIN_BUF_SIZE = 8192;
constexpr usize STDOUT_BUF_SIZE = 1024;

// The handles live until the process ends and are never destroyed: a destructor
// at exit would flush standard output behind the at-exit cleanup's back, and other
// threads may still be using them.
template <class T>
union Immortal {
  T cell;
  constexpr Immortal() : cell() {}
  ~Immortal() {}
};
constinit Immortal<lazy::SyncOnceCell<internal::StdinInner>> STDIN;
constinit Immortal<lazy::SyncOnceCell<internal::StdoutInner>> STDOUT;
constinit Immortal<lazy::SyncOnceCell<internal::StderrInner>> STDERR;

// At exit: flush what standard output holds and make it unbuffered, so nothing
// written later waits in a buffer. Skipped when another thread holds the lock:
// shutdown must not block on it.
void stdout_cleanup() {
  const internal::StdoutInner* inner = STDOUT.cell.get();
  if (inner == nullptr) return;
  auto guard = const_cast<internal::StdoutInner*>(inner)->try_lock();
  if (!guard) return;
  auto writer = (**guard).borrow_mut();
  // Destroying the old writer flushes its buffer (errors ignored).
  std::destroy_at(&*writer);
  std::construct_at(&*writer, LineWriter<StdoutRaw>::with_capacity(0, stdout_raw()));
}
}  // namespace

StdinLock Stdin::lock() const { return StdinLock(sys_common::poison::ignore_poison(inner_->lock())); }

Stdin stdin() {
  return Stdin(&STDIN.cell.get_or_init(
      [] { return internal::StdinInner(BufReader<StdinRaw>::with_capacity(STDIN_BUF_SIZE, stdin_raw())); }));
}

Stdout stdout() {
  return Stdout(&STDOUT.cell.get_or_init_pin(
      [] {
        (void)sys_common::at_exit(&stdout_cleanup);
        return internal::StdoutInner(
            cell::RefCell<LineWriter<StdoutRaw>>(LineWriter<StdoutRaw>::with_capacity(STDOUT_BUF_SIZE, stdout_raw())));
      },
      [](internal::StdoutInner& m) { m.init(); }));
}

Stderr stderr() {
  return Stderr(&STDERR.cell.get_or_init_pin(
      [] { return internal::StderrInner(cell::RefCell<StderrRaw>(stderr_raw())); },
      [](internal::StderrInner& m) { m.init(); }));
}

namespace internal {
struct Pending {
  static constexpr usize CAPACITY = 512;
  u8 bytes[CAPACITY];
  usize len = 0;
  Option<Error> error;  // the first write error

  // Hands `text` to the stream's writer, keeping the first error.
  template <class Lock>
  void put(Lock& lock, Slice<const u8> text) {
    Result<Unit> r = lock.write_gathered(text);
    if (r.is_err() && error.is_none()) error = Some(std::move(r.error()));
  }
  // Hands on what is gathered.
  template <class Lock>
  void drain(Lock& lock) {
    if (len == 0) return;
    put(lock, Slice<const u8>(bytes, len));
    len = 0;
  }
};
// The innermost `write_fmt` in progress on each stream. Read and written only by
// the thread that holds the stream's lock, so the lock orders every access.
Pending* PENDING[3] = {};
}  // namespace internal
using internal::Pending;
using internal::PENDING;

template <class Inner, int FD>
void StdLock<Inner, FD>::flush_outer() {
  if (Pending* p = PENDING[FD]) p->drain(*this);
}

// Each operation claims the writer for itself alone: the writer calls nothing but
// the raw stream, so a claim never meets another one of the same thread except
// through a bug.
template <class Inner, int FD>
Result<usize> StdLock<Inner, FD>::write(Slice<const u8> buf) {
  flush_outer();
  return (*guard_).borrow_mut()->write(buf);
}
template <class Inner, int FD>
Result<usize> StdLock<Inner, FD>::write_vectored(Slice<const IoSlice> bufs) {
  flush_outer();
  return (*guard_).borrow_mut()->write_vectored(bufs);
}
template <class Inner, int FD>
Result<Unit> StdLock<Inner, FD>::flush() {
  flush_outer();
  return (*guard_).borrow_mut()->flush();
}
template <class Inner, int FD>
Result<Unit> StdLock<Inner, FD>::write_all(Slice<const u8> buf) {
  flush_outer();
  return (*guard_).borrow_mut()->write_all(buf);
}
template <class Inner, int FD>
Result<Unit> StdLock<Inner, FD>::write_all_vectored(Slice<IoSlice>& bufs) {
  flush_outer();
  return (*guard_).borrow_mut()->write_all_vectored(bufs);
}

template <class Inner, int FD>
Result<Unit> StdLock<Inner, FD>::write_fmt(const fmt::Arguments& args) {
  struct Adapter final : fmt::Write {
    StdLock& lock;
    Pending p;
    explicit Adapter(StdLock& l) : lock(l) {}
    fmt::Result write_str(Str s) override {
      // Standard error is unbuffered: each piece reaches the descriptor as it is
      // formatted, so what a `Display` writes to descriptor 2 itself, or a panic
      // report from inside one, comes after the text formatted before it.
      if constexpr (FD == 2) {
        p.put(lock, io::as_bytes(s));
        return p.error ? fmt::Result(Err(fmt::Error{})) : fmt::Result(Ok());
      }
      if (p.len + s.len() > Pending::CAPACITY) {
        p.drain(lock);
        if (s.len() > Pending::CAPACITY) {
          p.put(lock, io::as_bytes(s));
          return p.error ? fmt::Result(Err(fmt::Error{})) : fmt::Result(Ok());
        }
      }
      if (p.error) return Err(fmt::Error{});
      std::memcpy(p.bytes + p.len, s.data(), s.len());
      p.len += s.len();
      return Ok();
    }
  } out(*this);

  // An outer `write_fmt` of this thread on the same stream goes first.
  flush_outer();
  Pending*& slot = PENDING[FD];
  struct Restore {  // also when a panic unwinds out of the formatting
    Pending*& slot;
    Pending* outer;
    Adapter& out;
    ~Restore() {
      out.p.drain(out.lock);
      slot = outer;
    }
  } restore{slot, slot, out};
  slot = &out.p;

  fmt::Result formatted = fmt::write(out, args);
  out.p.drain(*this);
  if (out.p.error) return Err(std::move(*out.p.error));
  if (formatted.is_err()) return Err(Error(ErrorKind::Other, "formatter error"));
  return Ok();
}

template class StdLock<internal::StdoutInner, 1>;
template class StdLock<internal::StderrInner, 2>;

// ---- output capture and printing -----------------------------------------------------

namespace {
// Whether any thread ever installed a capture: until then printing never touches
// the per-thread slot.
std::atomic<bool> OUTPUT_CAPTURE_USED{false};
ZORV_THREAD_LOCAL(Option<LocalStream>, OUTPUT_CAPTURE, None);

}  // namespace

namespace internal {
bool write_to_output_capture(void (*write)(void* context, fmt::Write& sink), void* context) {
  if (!OUTPUT_CAPTURE_USED.load(std::memory_order_relaxed)) return false;
  // While the sink is out of its slot, a print nested in the writing goes to the
  // real stream; after the thread's values are gone there is no capture.
  auto taken = OUTPUT_CAPTURE.try_with([](Option<LocalStream>& slot) { return slot.take(); });
  if (taken.is_err()) return false;
  Option<LocalStream> sink = std::move(taken).unwrap();
  if (!sink) return false;
  {
    auto guard = sys_common::poison::ignore_poison((*sink)->lock());
    struct Append final : fmt::Write {
      Vec<u8>& bytes;
      explicit Append(Vec<u8>& b) : bytes(b) {}
      fmt::Result write_str(Str s) override {
        bytes.extend_from_slice(io::as_bytes(s));
        return Ok();
      }
    } out(*guard);
    write(context, out);
  }
  (void)OUTPUT_CAPTURE.try_with([&](Option<LocalStream>& slot) { slot = std::move(sink); });
  return true;
}
}  // namespace internal

namespace {
template <class Stream>
void print_to(const fmt::Arguments& args, Stream (*global)(), Str label) {
  auto append = [&args](fmt::Write& sink) { (void)fmt::write(sink, args); };
  if (internal::write_to_output_capture(append)) return;
  if (Result<Unit> r = global().write_fmt(args); r.is_err())
    ZORV_PANIC("failed printing to {}: {}", label, r.error());
}
}  // namespace

Option<LocalStream> set_output_capture(Option<LocalStream> sink) {
  if (!sink && !OUTPUT_CAPTURE_USED.load(std::memory_order_relaxed)) return None;
  OUTPUT_CAPTURE_USED.store(true, std::memory_order_relaxed);
  return OUTPUT_CAPTURE.with([&](Option<LocalStream>& slot) {
    Option<LocalStream> old = slot.take();
    slot = std::move(sink);
    return old;
  });
}

void _print(const fmt::Arguments& args) { print_to(args, &stdout, "stdout"); }
void _eprint(const fmt::Arguments& args) { print_to(args, &stderr, "stderr"); }

}  // namespace zorv::io
