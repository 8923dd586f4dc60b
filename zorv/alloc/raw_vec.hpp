// `RawVec<T>`: the growable buffer under every vector and string: a pointer and a
// capacity in elements. Growth doubles the capacity, with a first capacity of 8 for
// 1-byte elements and 4 otherwise; failure to allocate ends the process through
// `handle_alloc_error`, and an unrepresentable capacity panics with "capacity
// overflow". The `try_` forms return `TryReserveError` instead. With capacity 0 the
// pointer is dangling (equal to the alignment) and nothing is owned.
#pragma once

#include <type_traits>

#include "zorv/alloc/collections/try_reserve_error.hpp"

namespace zorv::raw_vec {

// Moves `count` elements from `src` to uninitialised `dst` and destroys the sources.
using RelocateFn = void (*)(void* dst, void* src, usize count);

// The element-type-independent state and operations of a raw buffer.
struct Inner {
  void* ptr;
  usize cap;
};
struct ElemInfo {
  usize size;
  usize align;
  // Null when elements may be moved bitwise (then blocks grow with realloc).
  RelocateFn relocate;
};

[[noreturn]] ZORV_API void capacity_overflow();
ZORV_API Inner allocate_in(usize capacity, bool zeroed, const ElemInfo& e);
// Amortized (doubling) growth to room for len + additional.
ZORV_API void reserve(Inner& b, usize len, usize additional, const ElemInfo& e);
ZORV_API void reserve_exact(Inner& b, usize len, usize additional, const ElemInfo& e);
ZORV_API zorv::Result<Unit, collections::TryReserveError> try_reserve(Inner& b, usize len, usize additional,
                                                                      const ElemInfo& e);
ZORV_API zorv::Result<Unit, collections::TryReserveError> try_reserve_exact(Inner& b, usize len,
                                                                            usize additional, const ElemInfo& e);
// Shrinks to `amount` elements (the first `amount` are kept); panics with "Tried to
// shrink to a larger capacity" if amount > capacity.
ZORV_API void shrink_to_fit(Inner& b, usize amount, const ElemInfo& e);
ZORV_API void free(Inner& b, const ElemInfo& e);

template <class T>
void relocate_elements(void* dst, void* src, usize count) {
  T* d = static_cast<T*>(dst);
  T* s = static_cast<T*>(src);
  for (usize i = 0; i < count; ++i) {
    new (d + i) T(std::move(s[i]));
    s[i].~T();
  }
}

template <class T>
inline constexpr ElemInfo ELEM_INFO = {
    sizeof(T), alignof(T), std::is_trivially_copyable_v<T> ? nullptr : &relocate_elements<T>};

template <class T>
inline T* dangling() {
  return reinterpret_cast<T*>(alignof(T));
}

// The smallest non-zero capacity: 8 for bytes, 4 for ordinary elements, 1 for
// elements so large that 4 of them would be wasteful.
constexpr usize min_non_zero_cap(usize elem_size) { return elem_size == 1 ? 8 : elem_size <= 1024 ? 4 : 1; }

// The capacity amortized growth picks when a buffer of `cap` elements of
// `elem_size` bytes needs room for `required`: double, at least `required`, and at
// least the smallest non-zero capacity. The caller keeps cap × elem_size within
// isize, so the doubling cannot overflow.
constexpr usize amortized_capacity(usize cap, usize required, usize elem_size) {
  usize out = cap * 2 > required ? cap * 2 : required;
  usize min = min_non_zero_cap(elem_size);
  return out < min ? min : out;
}

template <class T>
class RawVec {
 public:
  RawVec() : inner_{dangling<T>(), 0} {}
  static RawVec with_capacity(usize capacity) { return RawVec(allocate_in(capacity, false, ELEM_INFO<T>)); }
  static RawVec with_capacity_zeroed(usize capacity) { return RawVec(allocate_in(capacity, true, ELEM_INFO<T>)); }
  RawVec(RawVec&& o) noexcept : inner_(o.inner_) { o.inner_ = {dangling<T>(), 0}; }
  RawVec& operator=(RawVec&& o) noexcept {
    if (this != &o) {
      free(inner_, ELEM_INFO<T>);
      inner_ = o.inner_;
      o.inner_ = {dangling<T>(), 0};
    }
    return *this;
  }
  RawVec(const RawVec&) = delete;
  RawVec& operator=(const RawVec&) = delete;
  ~RawVec() { free(inner_, ELEM_INFO<T>); }

  T* ptr() const { return static_cast<T*>(inner_.ptr); }
  usize capacity() const { return inner_.cap; }

  void reserve(usize len, usize additional) {
    if (inner_.cap - len < additional) [[unlikely]]
      raw_vec::reserve(inner_, len, additional, ELEM_INFO<T>);
  }
  void reserve_exact(usize len, usize additional) {
    if (inner_.cap - len < additional) raw_vec::reserve_exact(inner_, len, additional, ELEM_INFO<T>);
  }
  zorv::Result<Unit, collections::TryReserveError> try_reserve(usize len, usize additional) {
    return raw_vec::try_reserve(inner_, len, additional, ELEM_INFO<T>);
  }
  zorv::Result<Unit, collections::TryReserveError> try_reserve_exact(usize len, usize additional) {
    return raw_vec::try_reserve_exact(inner_, len, additional, ELEM_INFO<T>);
  }
  void shrink_to_fit(usize amount) { raw_vec::shrink_to_fit(inner_, amount, ELEM_INFO<T>); }
  // Takes ownership of a block of `capacity` elements obtained from `release`.
  static RawVec from_raw_parts(T* ptr, usize capacity) {
    return RawVec(Inner{capacity ? static_cast<void*>(ptr) : dangling<T>(), capacity});
  }
  // Gives up the block without freeing it.
  Inner release() {
    Inner out = inner_;
    inner_ = {dangling<T>(), 0};
    return out;
  }

 private:
  explicit RawVec(Inner i) : inner_(i) {}
  Inner inner_;
};

}  // namespace zorv::raw_vec
