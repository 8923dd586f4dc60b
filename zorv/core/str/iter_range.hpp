// Range-for over the library's iterators. A library iterator is a small value with
// `Option<Item> next()`; deriving from `NextRange<Derived, Item>` adds `begin()` and
// `end()`, which walk a copy, so
//
//   for (char32_t c : str::chars(s)) ...
//
// works and leaves the iterator it was called on where it was.
#pragma once

#include "zorv/core/option.hpp"

namespace zorv::internal {

template <class Derived, class Item>
class NextRange {
 public:
  struct Sentinel {};
  class Iterator {
   public:
    using value_type = Item;
    using difference_type = isize;
    // Always inline (as are ++ and begin), so that the state of a range-for stays in
    // registers even when the iterator's `next` is large.
    [[gnu::always_inline]] explicit Iterator(Derived it) : it_(static_cast<Derived&&>(it)), cur_(it_.next()) {}
    const Item& operator*() const { return *cur_; }
    const Item* operator->() const { return &*cur_; }
    [[gnu::always_inline]] Iterator& operator++() {
      cur_ = it_.next();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const Iterator& i, Sentinel) { return i.cur_.is_none(); }

   private:
    Derived it_;
    Option<Item> cur_;
  };
  [[gnu::always_inline]] Iterator begin() const { return Iterator(static_cast<const Derived&>(*this)); }
  Sentinel end() const { return {}; }
};

}  // namespace zorv::internal
