// A value with a borrow flag checked at run time, for state that one thread reaches
// through several paths (a per-thread record, say) where the compiler cannot prove
// that a mutable access is the only one.
//
//   zorv::cell::RefCell<int> c(1);
//   {
//     auto r = c.borrow();        // shared: any number at once
//     auto w = c.borrow_mut();    // panics "already borrowed: BorrowMutError"
//   }
//   *c.borrow_mut() += 1;         // exclusive: no other borrow may be live
//
// `try_borrow` / `try_borrow_mut` return the conflict as an error instead. The cell
// is not thread-safe: it is meant for values that belong to one thread.
#pragma once

#include <type_traits>
#include <utility>

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/panicking.hpp"
#include "zorv/core/result.hpp"

namespace zorv::cell {

// A shared borrow was asked for while the value is mutably borrowed.
struct BorrowError {
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("BorrowError"); }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.write_str("already mutably borrowed"); }
};
// A mutable borrow was asked for while the value is borrowed.
struct BorrowMutError {
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("BorrowMutError"); }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.write_str("already borrowed"); }
};

template <class T>
class RefCell {
  // > 0: that many shared borrows; -1: one mutable borrow; 0: free. Both are
  // mutable: borrowing goes through a shared reference, the flag keeps it sound.
  mutable isize flag_ = 0;
  mutable T value_;

 public:
  class Ref {
    const RefCell* c_;
    friend class RefCell;
    explicit Ref(const RefCell* c) : c_(c) { ++c_->flag_; }

   public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
    ~Ref() {
      if (c_ != nullptr) --c_->flag_;
    }
    const T& operator*() const { return c_->value_; }
    const T* operator->() const { return &c_->value_; }
  };

  class RefMut {
    const RefCell* c_;
    friend class RefCell;
    explicit RefMut(const RefCell* c) : c_(c) { c_->flag_ = -1; }

   public:
    RefMut(const RefMut&) = delete;
    RefMut& operator=(const RefMut&) = delete;
    RefMut(RefMut&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
    ~RefMut() {
      if (c_ != nullptr) c_->flag_ = 0;
    }
    T& operator*() const { return c_->value_; }
    T* operator->() const { return &c_->value_; }
  };

  constexpr RefCell() = default;
  template <class A0, class... A>
    requires(!std::is_same_v<std::remove_cvref_t<A0>, RefCell>)
  explicit constexpr RefCell(A0&& a0, A&&... args) : value_(std::forward<A0>(a0), std::forward<A>(args)...) {}
  // Moves the value; the source must not be borrowed.
  RefCell(RefCell&& o) : value_(std::move(o.value_)) {}
  RefCell(const RefCell&) = delete;
  RefCell& operator=(const RefCell&) = delete;

  Result<Ref, BorrowError> try_borrow() const {
    if (flag_ < 0) return Err(BorrowError{});
    return Ok(Ref(this));
  }
  Result<RefMut, BorrowMutError> try_borrow_mut() const {
    if (flag_ != 0) return Err(BorrowMutError{});
    return Ok(RefMut(this));
  }
  // Panics with "already mutably borrowed: BorrowError" while a mutable borrow lives.
  Ref borrow(const panic::Location& loc = panic::Location::caller()) const {
    if (flag_ < 0) [[unlikely]]
      conflict<BorrowError>("already mutably borrowed", loc);
    return Ref(this);
  }
  // Panics with "already borrowed: BorrowMutError" while any borrow lives.
  RefMut borrow_mut(const panic::Location& loc = panic::Location::caller()) const {
    if (flag_ != 0) [[unlikely]]
      conflict<BorrowMutError>("already borrowed", loc);
    return RefMut(this);
  }
  // Direct access for a caller that holds the only reference.
  T& get_mut() { return value_; }
  T into_inner() && { return std::move(value_); }

 private:
  template <class E>
  [[noreturn, gnu::noinline, gnu::cold]] static void conflict(Str msg, const panic::Location& loc) {
    static constexpr E error{};
    result::unwrap_failed(msg, &error, fmt::debug_fn_of<E>(), loc);
  }
};

}  // namespace zorv::cell
