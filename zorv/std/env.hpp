// The program's command-line arguments.
//
//   for (const zorv::String& arg : zorv::env::args()) zorv::println("{}", arg);
//   zorv::env::ArgsOs raw = zorv::env::args_os();   // the bytes as they are
//
// Each call takes a snapshot of the arguments (the first one is usually the program
// name). The iterators hand the arguments out from the front (`next`) or the back
// (`next_back`); `len()` is the number left and `size_hint()` is exact. `Args`
// yields text and panics on an argument that is not valid UTF-8 with
// "called `Result::unwrap()` on an `Err` value: " and the argument's Debug form;
// `ArgsOs` yields the bytes unchanged. After the shutdown cleanup (once main has
// returned, or in `process::exit`) the snapshot is empty.
//
// Debug: `Args { inner: ["prog", "x"] }` and `ArgsOs { inner: [...] }` list the
// arguments not handed out yet.
#pragma once

#include <utility>

#include "zorv/std/ffi/os_str.hpp"

namespace zorv::env {

namespace internal {
// Range-for over anything with `Option<Item> next()`.
template <class Source, class Item>
class NextIterator {
 public:
  struct Sentinel {};
  explicit NextIterator(Source* src) : src_(src), cur_(src->next()) {}
  Item& operator*() { return *cur_; }
  NextIterator& operator++() {
    cur_ = src_->next();
    return *this;
  }
  friend bool operator==(const NextIterator& it, Sentinel) { return it.cur_.is_none(); }

 private:
  Source* src_;
  Option<Item> cur_;
};
}  // namespace internal

class ZORV_API ArgsOs {
 public:
  using Iterator = internal::NextIterator<ArgsOs, ffi::OsString>;

  // A moved-from iterator is empty.
  ArgsOs(ArgsOs&& o) noexcept : inner_(std::move(o.inner_)), front_(o.front_), back_(o.back_) {
    o.front_ = o.back_ = 0;
  }
  ArgsOs& operator=(ArgsOs&& o) noexcept {
    if (this != &o) {
      inner_ = std::move(o.inner_);
      front_ = o.front_;
      back_ = o.back_;
      o.front_ = o.back_ = 0;
    }
    return *this;
  }

  Option<ffi::OsString> next();
  Option<ffi::OsString> next_back();
  usize len() const { return back_ - front_; }
  bool is_empty() const { return front_ == back_; }
  // (remaining, Some(remaining)).
  std::pair<usize, Option<usize>> size_hint() const { return {len(), Some(len())}; }
  // The arguments not handed out yet.
  Slice<const ffi::OsString> as_slice() const { return {inner_.data() + front_, len()}; }

  Iterator begin() { return Iterator(this); }
  Iterator::Sentinel end() { return {}; }

  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  friend ArgsOs args_os();
  explicit ArgsOs(Vec<ffi::OsString>&& v) : inner_(std::move(v)), front_(0), back_(inner_.len()) {}

  Vec<ffi::OsString> inner_;
  // The arguments still to come are inner_[front_, back_); the others were moved out.
  usize front_;
  usize back_;
};

class ZORV_API Args {
 public:
  using Iterator = internal::NextIterator<Args, String>;

  // The next argument as text; panics if it is not valid UTF-8.
  Option<String> next();
  Option<String> next_back();
  usize len() const { return inner_.len(); }
  bool is_empty() const { return inner_.is_empty(); }
  std::pair<usize, Option<usize>> size_hint() const { return inner_.size_hint(); }

  Iterator begin() { return Iterator(this); }
  Iterator::Sentinel end() { return {}; }

  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  friend Args args();
  explicit Args(ArgsOs&& inner) : inner_(std::move(inner)) {}
  ArgsOs inner_;
};

// A snapshot of the arguments as text.
ZORV_API Args args();
// A snapshot of the arguments as OS strings.
ZORV_API ArgsOs args_os();

}  // namespace zorv::env
