// Adapters over readers:
//
//   auto first = io::take(reader, 16);          // at most 16 bytes, then end of stream
//   auto both = io::chain(header, body);         // one reader, then the other
//   for (auto b = io::bytes(reader); auto next = b.next();) ...   // Option<Result<u8>>
//   auto it = io::lines(buffered);               // next(): Option<Result<String>>
//   auto parts = io::split(buffered, u8(','));   // next(): Option<Result<Vec<u8>>>
//
// Each adapter borrows a reader passed as an lvalue (it holds a reference, as with
// `by_ref()`) and takes ownership of one passed as an rvalue.
#pragma once

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/io/traits.hpp"

namespace zorv::io {

namespace internal {
template <class R>
using Bare = std::remove_cvref_t<R>;
template <class R>
inline constexpr bool is_buf_read = std::is_base_of_v<BufRead, Bare<R>>;
}  // namespace internal

// The bytes of a reader one at a time (each a `read` of one byte, Interrupted
// retried): Some(Ok(byte)), Some(Err(error)) or None at end of stream. Meant for
// buffered readers; over an unbuffered one each byte is a system call.
template <class R>
class Bytes {
 public:
  explicit Bytes(R&& inner) : inner_(std::forward<R>(inner)) {}
  Option<Result<u8>> next() {
    u8 byte;
    for (;;) {
      Result<usize> r = inner_.read(Slice<u8>(&byte, 1));
      if (r.is_ok()) {
        if (r.value() == 0) return None;
        return Some(Result<u8>(Ok(byte)));
      }
      if (!r.error().is_interrupted()) return Some(Result<u8>(Err(std::move(r.error()))));
    }
  }

 private:
  R inner_;
};

// The buffered members of the next class override only where its base class
// (chosen by the inner types) has them, so they cannot say `override`.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
// The first reader to its end, then the second.
template <class A, class B>
class Chain : public std::conditional_t<internal::is_buf_read<A> && internal::is_buf_read<B>, BufRead, Read> {
 public:
  Chain(A&& first, B&& second) : first_(std::forward<A>(first)), second_(std::forward<B>(second)) {}

  Result<usize> read(Slice<u8> buf) override {
    if (!done_first_) {
      Result<usize> r = first_.read(buf);
      if (r.is_err() || r.value() != 0 || buf.is_empty()) return r;
      done_first_ = true;
    }
    return second_.read(buf);
  }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override {
    if (!done_first_) {
      Result<usize> r = first_.read_vectored(bufs);
      if (r.is_err() || r.value() != 0) return r;
      if (IoSliceMut::total_len(bufs) == 0) return r;
      done_first_ = true;
    }
    return second_.read_vectored(bufs);
  }
  // Buffered forms, present when both readers are buffered.
  Result<Slice<const u8>> fill_buf() {
    if (!done_first_) {
      Result<Slice<const u8>> r = first_.fill_buf();
      if (r.is_err() || !r.value().is_empty()) return r;
      done_first_ = true;
    }
    return second_.fill_buf();
  }
  void consume(usize amt) {
    if (!done_first_) first_.consume(amt);
    else second_.consume(amt);
  }

  internal::Bare<A>& first() { return first_; }
  internal::Bare<B>& second() { return second_; }

 private:
  A first_;
  B second_;
  bool done_first_ = false;
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The buffered members of the next class override only where its base class
// (chosen by the inner types) has them, so they cannot say `override`.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
// At most `limit` bytes of a reader, then end of stream.
template <class R>
class Take : public std::conditional_t<internal::is_buf_read<R>, BufRead, Read> {
 public:
  Take(R&& inner, u64 limit) : inner_(std::forward<R>(inner)), limit_(limit) {}

  // The bytes that may still be read before end of stream.
  u64 limit() const { return limit_; }
  void set_limit(u64 limit) { limit_ = limit; }
  internal::Bare<R>& get_mut() { return inner_; }
  const internal::Bare<R>& get_ref() const { return inner_; }

  Result<usize> read(Slice<u8> buf) override {
    if (limit_ == 0) return Ok(usize(0));
    const usize max = u64(buf.len()) < limit_ ? buf.len() : usize(limit_);
    Result<usize> r = inner_.read(Slice<u8>(buf.data(), max));
    if (r.is_ok()) {
      // A reader that claims more than it was offered must not wrap the limit.
      if (r.value() > max) panicking::panic("assertion failed: n <= buf.len()", panic::Location::caller());
      limit_ -= r.value();
    }
    return r;
  }
  Initializer initializer() const override { return inner_.initializer(); }
  // Buffered forms, present when the inner reader is buffered.
  Result<Slice<const u8>> fill_buf() {
    if (limit_ == 0) return Ok(Slice<const u8>());
    Result<Slice<const u8>> r = inner_.fill_buf();
    if (r.is_err()) return r;
    Slice<const u8> s = r.value();
    const usize n = u64(s.len()) < limit_ ? s.len() : usize(limit_);
    return Ok(Slice<const u8>(s.data(), n));
  }
  void consume(usize amt) {
    const usize n = u64(amt) < limit_ ? amt : usize(limit_);
    limit_ -= n;
    inner_.consume(n);
  }

 private:
  R inner_;
  u64 limit_;
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The pieces of a buffered reader between occurrences of a delimiter byte, each
// without the delimiter: Some(Ok(bytes)), Some(Err(error)) or None at end of stream.
template <class B>
class Split {
 public:
  Split(B&& inner, u8 delim) : inner_(std::forward<B>(inner)), delim_(delim) {}
  Option<Result<Vec<u8>>> next() {
    Vec<u8> buf;
    Result<usize> r = inner_.read_until(delim_, buf);
    if (r.is_err()) return Some(Result<Vec<u8>>(Err(std::move(r.error()))));
    if (r.value() == 0) return None;
    if (buf[buf.len() - 1] == delim_) buf.truncate(buf.len() - 1);
    return Some(Result<Vec<u8>>(Ok(std::move(buf))));
  }

 private:
  B inner_;
  u8 delim_;
};

// The lines of a buffered reader, each without its "\n" or "\r\n": Some(Ok(line)),
// Some(Err(error)) (InvalidData for a line that is not UTF-8) or None at end.
template <class B>
class Lines {
 public:
  explicit Lines(B&& inner) : inner_(std::forward<B>(inner)) {}
  Option<Result<String>> next() {
    String line;
    Result<usize> r = inner_.read_line(line);
    if (r.is_err()) return Some(Result<String>(Err(std::move(r.error()))));
    if (r.value() == 0) return None;
    Vec<u8>& bytes = line.as_mut_vec();
    if (bytes[bytes.len() - 1] == u8('\n')) {
      bytes.truncate(bytes.len() - 1);
      if (!bytes.is_empty() && bytes[bytes.len() - 1] == u8('\r')) bytes.truncate(bytes.len() - 1);
    }
    return Some(Result<String>(Ok(std::move(line))));
  }

 private:
  B inner_;
};

// `Take` over a descriptor-backed reader in `io::copy`: what the inner reader holds
// in memory is drained up to the limit, the kernel is given the limit that is left,
// and the limit is lowered by what the kernel copied.
template <class R>
  requires CopySource<std::remove_reference_t<R>>
struct CopyRead<Take<R>> {
  using Inner = std::remove_reference_t<R>;
  static CopyParams properties(Take<R>& t) { return CopyRead<Inner>::properties(t.get_mut()); }
  static Result<u64> drain_to(Take<R>& t, Write& w, u64 limit) {
    const u64 allowed = limit < t.limit() ? limit : t.limit();
    Result<u64> n = CopyRead<Inner>::drain_to(t.get_mut(), w, allowed);
    if (n.is_ok()) t.set_limit(t.limit() - n.value());
    return n;
  }
  static u64 min_limit(Take<R>& t) {
    const u64 inner = CopyRead<Inner>::min_limit(t.get_mut());
    return inner < t.limit() ? inner : t.limit();
  }
  static void taken(Take<R>& t, u64 n) {
    t.set_limit(t.limit() - n);
    CopyRead<Inner>::taken(t.get_mut(), n);
  }
};

template <class R>
  requires std::is_base_of_v<Read, internal::Bare<R>>
Bytes<R> bytes(R&& r) {
  return Bytes<R>(std::forward<R>(r));
}
template <class A, class B>
  requires std::is_base_of_v<Read, internal::Bare<A>> && std::is_base_of_v<Read, internal::Bare<B>>
Chain<A, B> chain(A&& first, B&& second) {
  return Chain<A, B>(std::forward<A>(first), std::forward<B>(second));
}
template <class R>
  requires std::is_base_of_v<Read, internal::Bare<R>>
Take<R> take(R&& r, u64 limit) {
  return Take<R>(std::forward<R>(r), limit);
}
template <class B>
  requires internal::is_buf_read<B>
Split<B> split(B&& r, u8 delim) {
  return Split<B>(std::forward<B>(r), delim);
}
template <class B>
  requires internal::is_buf_read<B>
Lines<B> lines(B&& r) {
  return Lines<B>(std::forward<B>(r));
}

}  // namespace zorv::io
