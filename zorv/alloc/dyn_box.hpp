// `DynBox<VTable>`: the one owning handle of a type-erased heap object. Two machine
// words: the object's address and its table of operations, whose first member
// `meta` is the object's `any::DynMeta` (destructor, size, alignment). Each kind of
// erased object adds its own operations after it and wraps a DynBox:
//
//   struct FnOnceVTable { any::DynMeta meta; void (*call_once)(void*); };
//   template <class F> constexpr FnOnceVTable FN_VTABLE = {any::DynMeta::of<F>(), ...};
//   DynBox<FnOnceVTable> b = DynBox<FnOnceVTable>::make(f, &FN_VTABLE<F>);
//   b.vtable()->call_once(b.object());
//
// Moving leaves the source empty; destroying runs the destructor and frees the block.
// Empty trivial types (captureless lambdas, `Unit`) own no block: their objects are
// one shared static instance.
#pragma once

#include <type_traits>
#include <utility>

#include "zorv/alloc/boxed.hpp"
#include "zorv/core/any.hpp"

namespace zorv::alloc {

template <class VTable>
class DynBox {
  static_assert(std::is_same_v<decltype(VTable::meta), any::DynMeta>, "a table of operations starts with its DynMeta");

 public:
  // An empty box: no object, null table.
  constexpr DynBox() = default;
  // Boxes `value`; `vtable` must be the table made for T.
  template <class T>
  static DynBox make(T value, const VTable* vtable) {
    if constexpr (any::internal::BLOCKLESS<T>) {
      return DynBox(&any::internal::BLOCKLESS_INSTANCE<T>, vtable);
    } else {
      return DynBox(Box<T>(std::move(value)).into_raw(), vtable);
    }
  }
  // Takes ownership of an object laid out as `vtable->meta` says (from `into_raw`).
  static DynBox from_raw(void* object, const VTable* vtable) { return DynBox(object, vtable); }

  DynBox(DynBox&& o) noexcept : obj_(o.obj_), vt_(o.vt_) { o.forget(); }
  DynBox& operator=(DynBox&& o) noexcept {
    if (this != &o) {
      reset();
      obj_ = o.obj_;
      vt_ = o.vt_;
      o.forget();
    }
    return *this;
  }
  DynBox(const DynBox&) = delete;
  DynBox& operator=(const DynBox&) = delete;
  ~DynBox() { reset(); }

  void* object() const { return obj_; }
  // The table; null for an empty box.
  const VTable* vtable() const { return vt_; }
  explicit operator bool() const { return vt_ != nullptr; }

  struct Raw {
    void* object;
    const VTable* vtable;
  };
  // Gives up ownership; `from_raw` takes it back.
  Raw into_raw() && {
    Raw r{obj_, vt_};
    forget();
    return r;
  }
  // The object as a `Box<T>`; the caller has checked that it is a T.
  template <class T>
  Box<T> into_box() && {
    void* p = obj_;
    forget();
    if constexpr (any::internal::BLOCKLESS<T>) {
      return Box<T>(T{});
    } else {
      return Box<T>::from_raw(static_cast<T*>(p));
    }
  }
  // Destroys the object (if any) and frees its block; the box is empty afterwards.
  void reset() {
    if (vt_ == nullptr) return;
    Raw r = std::move(*this).into_raw();
    r.vtable->meta.drop(r.object);
    box_free(r.object, r.vtable->meta);
  }

 private:
  DynBox(void* object, const VTable* vtable) : obj_(object), vt_(vtable) {}
  void forget() {
    obj_ = nullptr;
    vt_ = nullptr;
  }
  void* obj_ = nullptr;
  const VTable* vt_ = nullptr;
};

}  // namespace zorv::alloc
