// `Vec<T>`: a growable array on the library's heap. Growth follows `RawVec`
// (doubling, first capacity 4, or 8 for bytes). Indexing is bounds-checked and
// panics with "index out of bounds: the len is {} but the index is {}". Vectors
// move; `clone()` copies. Elements that are not trivially copyable are moved one by
// one when the buffer grows instead of being reallocated bitwise.
#pragma once

#include <concepts>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "zorv/alloc/raw_vec.hpp"
#include "zorv/alloc/slice/merge_sort.hpp"

namespace zorv {

template <class T>
class Vec {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  Vec() = default;
  // An empty vector with room for exactly `capacity` elements.
  static Vec with_capacity(usize capacity) { return Vec(raw_vec::RawVec<T>::with_capacity(capacity), 0); }
  Vec(std::initializer_list<T> init) : Vec(with_capacity(init.size())) {
    for (const T& v : init) push_unchecked(v);
  }
  Vec(Vec&& o) noexcept : buf_(std::move(o.buf_)), len_(o.len_) { o.len_ = 0; }
  Vec& operator=(Vec&& o) noexcept {
    if (this != &o) {
      clear();
      buf_ = std::move(o.buf_);
      len_ = o.len_;
      o.len_ = 0;
    }
    return *this;
  }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  ~Vec() { destroy_from(0); }

  // A copy with capacity equal to the length: each element through its own
  // `clone()` when it has one (`String`, `Vec`, ...), else its copy constructor.
  Vec clone() const
    requires(requires(const T& v) {
      { v.clone() } -> std::same_as<T>;
    } || std::is_copy_constructible_v<T>)
  {
    constexpr bool own_clone = requires(const T& v) {
      { v.clone() } -> std::same_as<T>;
    };
    Vec out = with_capacity(len_);
    for (const T& v : *this) {
      if constexpr (own_clone) out.push_unchecked(v.clone());
      else out.push_unchecked(v);
    }
    return out;
  }

  usize len() const { return len_; }
  usize size() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  usize capacity() const { return buf_.capacity(); }
  T* data() { return buf_.ptr(); }
  const T* data() const { return buf_.ptr(); }
  T* begin() { return buf_.ptr(); }
  T* end() { return buf_.ptr() + len_; }
  const T* begin() const { return buf_.ptr(); }
  const T* end() const { return buf_.ptr() + len_; }
  Slice<T> as_slice() { return {buf_.ptr(), len_}; }
  Slice<const T> as_slice() const { return {buf_.ptr(), len_}; }
  operator Slice<T>() { return as_slice(); }
  operator Slice<const T>() const { return as_slice(); }

  T& operator[](usize i) {
    if (i >= len_) [[unlikely]]
      panicking::panic_bounds_check(i, len_, panic::Location::caller());
    return buf_.ptr()[i];
  }
  const T& operator[](usize i) const {
    if (i >= len_) [[unlikely]]
      panicking::panic_bounds_check(i, len_, panic::Location::caller());
    return buf_.ptr()[i];
  }
  // The element at `i`, or null when out of range.
  T* get(usize i) { return i < len_ ? buf_.ptr() + i : nullptr; }
  const T* get(usize i) const { return i < len_ ? buf_.ptr() + i : nullptr; }
  T* first() { return len_ ? buf_.ptr() : nullptr; }
  T* last() { return len_ ? buf_.ptr() + len_ - 1 : nullptr; }

  void push(const T& v) { emplace(v); }
  void push(T&& v) { emplace(std::move(v)); }
  template <class... A>
  T& emplace(A&&... args) {
    if (len_ == buf_.capacity()) [[unlikely]]
      buf_.reserve(len_, 1);
    T* slot = new (buf_.ptr() + len_) T(std::forward<A>(args)...);
    ++len_;
    return *slot;
  }
  Option<T> pop() {
    if (len_ == 0) return None;
    T* p = buf_.ptr() + --len_;
    Option<T> out = Some(std::move(*p));
    p->~T();
    return out;
  }
  // Inserts at `index`, shifting later elements; panics if index > len.
  void insert(usize index, T v, panic::Location loc = panic::Location::caller()) {
    if (index > len_) panicking::panic_at(loc, "insertion index (is {}) should be <= len (is {})", index, len_);
    if (len_ == buf_.capacity()) buf_.reserve(len_, 1);
    T* p = buf_.ptr();
    if (index == len_) {
      new (p + len_) T(std::move(v));
    } else {
      new (p + len_) T(std::move(p[len_ - 1]));
      for (usize i = len_ - 1; i > index; --i) p[i] = std::move(p[i - 1]);
      p[index] = std::move(v);
    }
    ++len_;
  }
  // Removes and returns the element at `index`; panics if index >= len.
  T remove(usize index, panic::Location loc = panic::Location::caller()) {
    if (index >= len_) panicking::panic_at(loc, "removal index (is {}) should be < len (is {})", index, len_);
    T* p = buf_.ptr();
    T out(std::move(p[index]));
    for (usize i = index; i + 1 < len_; ++i) p[i] = std::move(p[i + 1]);
    p[--len_].~T();
    return out;
  }
  // Removes the element at `index` by moving the last one into its place.
  T swap_remove(usize index, panic::Location loc = panic::Location::caller()) {
    if (index >= len_) panicking::panic_at(loc, "swap_remove index (is {}) should be < len (is {})", index, len_);
    T* p = buf_.ptr();
    T out(std::move(p[index]));
    if (index != len_ - 1) p[index] = std::move(p[len_ - 1]);
    p[--len_].~T();
    return out;
  }
  void extend_from_slice(Slice<const T> s) {
    reserve(s.len());
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (s.len() != 0) std::memcpy(static_cast<void*>(data() + len_), s.data(), s.len() * sizeof(T));
      len_ += s.len();
    } else {
      for (const T& v : s) push_unchecked(v);
    }
  }
  void truncate(usize len) {
    if (len < len_) destroy_from(len);
  }
  void clear() { destroy_from(0); }
  // Appends default-constructed (or copies of `v`) elements, or truncates, to `len`.
  void resize(usize len, const T& v = T()) {
    if (len <= len_) return truncate(len);
    reserve(len - len_);
    while (len_ < len) push_unchecked(v);
  }

  // The parts of a vector given up by `into_raw_parts`.
  struct RawParts {
    T* ptr;
    usize len;
    usize capacity;
  };
  // Gives up the buffer without destroying the elements or freeing the block; the
  // caller owns them and rebuilds the vector with `from_raw_parts`.
  RawParts into_raw_parts() && {
    RawParts out{buf_.ptr(), len_, buf_.capacity()};
    (void)buf_.release();
    len_ = 0;
    return out;
  }
  // Takes back a buffer given up by `into_raw_parts` (or allocated on the library's
  // heap with the layout of `capacity` elements) holding `len` live elements.
  static Vec from_raw_parts(T* ptr, usize len, usize capacity) {
    return Vec(raw_vec::RawVec<T>::from_raw_parts(ptr, capacity), len);
  }

  // Sets the length without constructing or destroying anything: the first `len`
  // elements must be initialised and within capacity.
  void set_len(usize len) { len_ = len; }

  void reserve(usize additional) { buf_.reserve(len_, additional); }
  void reserve_exact(usize additional) { buf_.reserve_exact(len_, additional); }
  zorv::Result<Unit, collections::TryReserveError> try_reserve(usize additional) {
    return buf_.try_reserve(len_, additional);
  }
  zorv::Result<Unit, collections::TryReserveError> try_reserve_exact(usize additional) {
    return buf_.try_reserve_exact(len_, additional);
  }
  // Shrinks the capacity to the length (freeing the block when empty).
  void shrink_to_fit() {
    if (buf_.capacity() > len_) buf_.shrink_to_fit(len_);
  }

  // Stable sorts (merge sort with a scratch buffer of half the length) and unstable
  // in-place sorts; `compare` returns an ordering, `key` a value compared with <.
  void sort() { slice::sort(*this); }
  template <class C>
  void sort_by(C&& compare) {
    slice::sort_by(*this, std::forward<C>(compare));
  }
  template <class K>
  void sort_by_key(K&& key) {
    slice::sort_by_key(*this, std::forward<K>(key));
  }
  void sort_unstable() { slice::sort_unstable(*this); }
  template <class C>
  void sort_unstable_by(C&& compare) {
    slice::sort_unstable_by(*this, std::forward<C>(compare));
  }
  template <class K>
  void sort_unstable_by_key(K&& key) {
    slice::sort_unstable_by_key(*this, std::forward<K>(key));
  }

  friend bool operator==(const Vec& a, const Vec& b) {
    if (a.len_ != b.len_) return false;
    for (usize i = 0; i < a.len_; ++i)
      if (!(a.buf_.ptr()[i] == b.buf_.ptr()[i])) return false;
    return true;
  }

 private:
  Vec(raw_vec::RawVec<T>&& b, usize len) : buf_(std::move(b)), len_(len) {}
  // Counted only once constructed: a copy that panics leaves no half-made element.
  template <class U>
  void push_unchecked(U&& v) {
    new (buf_.ptr() + len_) T(std::forward<U>(v));
    ++len_;
  }
  void destroy_from(usize from) {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (usize i = from; i < len_; ++i) buf_.ptr()[i].~T();
    len_ = from;
  }

  raw_vec::RawVec<T> buf_;
  usize len_ = 0;
};

namespace fmt {
template <class T>
struct Debug<Vec<T>> {
  static Result fmt(const Vec<T>& v, Formatter& f) { return f.debug_list().entries(v).finish(); }
};
template <class T>
struct Debug<Slice<T>> {
  static Result fmt(const Slice<T>& v, Formatter& f) { return f.debug_list().entries(v).finish(); }
};
}  // namespace fmt

}  // namespace zorv
