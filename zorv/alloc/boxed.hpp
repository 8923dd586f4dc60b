// Owned heap objects.
//
// `Box<T>`: one T on the library's heap, owned uniquely, freed with its exact
// layout. Type-erased owned objects are `alloc::DynBox` (zorv/alloc/dyn_box.hpp).
#pragma once

#include <type_traits>
#include <utility>

#include "zorv/alloc/alloc.hpp"

namespace zorv {

template <class T>
class Box {
 public:
  explicit Box(T value) : ptr_(allocate()) { new (ptr_) T(std::move(value)); }
  template <class... A>
  static Box make(A&&... args) {
    T* p = allocate();
    new (p) T(std::forward<A>(args)...);
    return Box(p);
  }
  // Takes ownership of a pointer obtained from `into_raw`.
  static Box from_raw(T* p) { return Box(p); }
  Box(Box&& o) noexcept : ptr_(o.ptr_) { o.ptr_ = nullptr; }
  Box& operator=(Box&& o) noexcept {
    if (this != &o) {
      reset();
      ptr_ = o.ptr_;
      o.ptr_ = nullptr;
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() { reset(); }

  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  T* get() const { return ptr_; }
  // Gives up ownership; the caller frees with `from_raw`.
  T* into_raw() && {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }
  // The value, moved out of its block (which is freed).
  T into_inner() && {
    T out(std::move(*ptr_));
    reset();
    return out;
  }

 private:
  explicit Box(T* p) : ptr_(p) {}
  static T* allocate() {
    void* p = __zorv_alloc(sizeof(T), alignof(T));
    if (p == nullptr) alloc::handle_alloc_error(alloc::Layout::new_<T>());
    return static_cast<T*>(p);
  }
  void reset() {
    if (ptr_ != nullptr) {
      ptr_->~T();
      __zorv_dealloc(ptr_, sizeof(T), alignof(T));
      ptr_ = nullptr;
    }
  }
  T* ptr_;
};

namespace fmt {
template <class T>
  requires Implements<Display, T>
struct Display<Box<T>> {
  static Result fmt(const Box<T>& b, Formatter& f) { return Display<T>::fmt(*b, f); }
};
template <class T>
  requires Implements<Debug, T>
struct Debug<Box<T>> {
  static Result fmt(const Box<T>& b, Formatter& f) { return Debug<T>::fmt(*b, f); }
};
}  // namespace fmt

}  // namespace zorv
