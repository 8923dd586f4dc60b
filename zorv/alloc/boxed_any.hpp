// `BoxAny`: an owned heap object of any type, known by its type id (no RTTI). It is
// the payload of a panic as a catch point hands it out:
//
//   zorv::Result<int, zorv::BoxAny> r = zorv::panic::catch_unwind([] { return f(); });
//   if (!r.is_ok()) {
//     if (const zorv::String* s = r.error().downcast_ref<zorv::String>()) ...  // a formatted message
//     if (const zorv::Str* s = r.error().downcast_ref<zorv::Str>()) ...        // a literal message
//   }
//
// Two machine words: the object's address and its operations table (destructor,
// size, alignment, type id). Moving leaves the source empty; destroying an empty box
// does nothing. Empty, trivial types (such as `Unit`) own no heap block.
// Debug: "Any { .. }".
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "zorv/alloc/boxed.hpp"
#include "zorv/core/panic/box_me_up.hpp"
#include "zorv/core/result.hpp"

namespace zorv {

namespace internal {
// Types whose objects need no storage of their own: a box of one points at a shared
// static instance and owns no block.
template <class T>
inline constexpr bool kBlockless = std::is_empty_v<T> && std::is_trivially_destructible_v<T> &&
                                   std::is_trivially_default_constructible_v<T>;
template <class T>
inline T BLOCKLESS_INSTANCE{};

template <class T>
inline constexpr panic::AnyVTable ANY_VTABLE = {
    [](void* p) { static_cast<T*>(p)->~T(); },
    kBlockless<T> ? 0 : sizeof(T),
    alignof(T),
    any::type_id<T>(),
};
}  // namespace internal

class BoxAny {
 public:
  // A box holding `value` (moved to a new heap block). Allocation failure ends the
  // process (alloc::handle_alloc_error).
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, BoxAny> && !std::is_reference_v<T>)
  explicit BoxAny(T value) : raw_{nullptr, &internal::ANY_VTABLE<T>} {
    if constexpr (internal::kBlockless<T>) {
      raw_.data = &internal::BLOCKLESS_INSTANCE<T>;
    } else {
      raw_.data = Box<T>(std::move(value)).into_raw();
    }
  }
  // Takes ownership of a raw box (from `into_raw`, or from the panic machinery).
  static BoxAny from_raw(panic::RawBoxAny raw) { return BoxAny(raw); }

  BoxAny(BoxAny&& o) noexcept : raw_(o.raw_) { o.raw_ = {}; }
  BoxAny& operator=(BoxAny&& o) noexcept {
    if (this != &o) {
      reset();
      raw_ = o.raw_;
      o.raw_ = {};
    }
    return *this;
  }
  BoxAny(const BoxAny&) = delete;
  BoxAny& operator=(const BoxAny&) = delete;
  ~BoxAny() { reset(); }

  // The type of the held object (TypeId{0} for an empty box).
  any::TypeId type_id() const { return raw_.as_any().type; }
  template <class T>
  bool is() const {
    return raw_.vtable != nullptr && raw_.vtable->type_id == any::type_id<T>();
  }
  // The object as a T, or null if it is not one.
  template <class T>
  T* downcast_ref() const {
    return is<T>() ? static_cast<T*>(raw_.data) : nullptr;
  }
  // The object as a Box<T>, or this box back (as the error) if it is not a T.
  template <class T>
  Result<Box<T>, BoxAny> downcast() && {
    if (!is<T>()) return Err(std::move(*this));
    if constexpr (internal::kBlockless<T>) {
      raw_ = {};
      return Ok(Box<T>(T{}));
    } else {
      T* p = static_cast<T*>(raw_.data);
      raw_ = {};
      return Ok(Box<T>::from_raw(p));
    }
  }
  // A borrowed view of the object.
  any::AnyRef as_any() const { return raw_.as_any(); }
  // Gives up ownership; `from_raw` takes it back.
  panic::RawBoxAny into_raw() && {
    panic::RawBoxAny r = raw_;
    raw_ = {};
    return r;
  }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Any { .. }"); }

 private:
  explicit BoxAny(panic::RawBoxAny raw) : raw_(raw) {}
  void reset() {
    if (raw_.vtable != nullptr) {
      panic::RawBoxAny r = raw_;
      raw_ = {};
      r.vtable->drop(r.data);
      if (r.vtable->size != 0) __zorv_dealloc(r.data, r.vtable->size, r.vtable->align);
    }
  }
  panic::RawBoxAny raw_;
};

}  // namespace zorv
