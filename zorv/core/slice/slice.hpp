// `Slice<T>`: a view of `len` contiguous values of type T (not owning). Indexing is
// bounds-checked and panics with "index out of bounds: the len is {} but the index
// is {}"; `get_unchecked` is not. Converts to and from `std::span` at the edges.
#pragma once

#include <span>

#include "zorv/core/panicking.hpp"

namespace zorv {

template <class T>
class Slice {
 public:
  constexpr Slice() : ptr_(nullptr), len_(0) {}
  constexpr Slice(T* ptr, usize len) : ptr_(ptr), len_(len) {}
  template <usize N>
  constexpr Slice(T (&array)[N]) : ptr_(array), len_(N) {}
  constexpr Slice(std::span<T> s) : ptr_(s.data()), len_(s.size()) {}
  template <class U>
    requires std::is_convertible_v<U (*)[], T (*)[]>
  constexpr Slice(Slice<U> s) : ptr_(s.data()), len_(s.len()) {}

  constexpr T* data() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr T* begin() const { return ptr_; }
  constexpr T* end() const { return ptr_ + len_; }
  constexpr operator std::span<T>() const { return {ptr_, len_}; }

  constexpr T& operator[](usize i) const {
    if (i >= len_) [[unlikely]]
      panicking::panic_bounds_check(i, len_, panic::Location::caller());
    return ptr_[i];
  }
  constexpr T& get_unchecked(usize i) const { return ptr_[i]; }

 private:
  T* ptr_;
  usize len_;
};

}  // namespace zorv
