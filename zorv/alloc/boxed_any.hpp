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

#include "zorv/alloc/dyn_box.hpp"
#include "zorv/core/panic/box_me_up.hpp"
#include "zorv/core/result.hpp"

namespace zorv {

namespace internal {
template <class T>
inline constexpr panic::AnyVTable ANY_VTABLE = {any::DynMeta::of<T>(), any::type_id<T>()};
}  // namespace internal

class BoxAny {
  using Inner = alloc::DynBox<panic::AnyVTable>;

 public:
  // A box holding `value` (moved to a new heap block). Allocation failure ends the
  // process (alloc::handle_alloc_error).
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, BoxAny> && !std::is_reference_v<T>)
  explicit BoxAny(T value) : box_(Inner::make(std::move(value), &internal::ANY_VTABLE<T>)) {}
  // Takes ownership of a raw box (from `into_raw`, or from the panic machinery).
  static BoxAny from_raw(panic::RawBoxAny raw) { return BoxAny(Inner::from_raw(raw.data, raw.vtable)); }

  // The type of the held object (TypeId{0} for an empty box).
  any::TypeId type_id() const { return as_any().type; }
  template <class T>
  bool is() const {
    return box_.vtable() != nullptr && box_.vtable()->type_id == any::type_id<T>();
  }
  // The object as a T, or null if it is not one.
  template <class T>
  T* downcast_ref() const {
    return is<T>() ? static_cast<T*>(box_.object()) : nullptr;
  }
  // The object as a Box<T>, or this box back (as the error) if it is not a T.
  template <class T>
  Result<Box<T>, BoxAny> downcast() && {
    if (!is<T>()) return Err(std::move(*this));
    return Ok(std::move(box_).template into_box<T>());
  }
  // A borrowed view of the object.
  any::AnyRef as_any() const { return raw().as_any(); }
  // Gives up ownership; `from_raw` takes it back.
  panic::RawBoxAny into_raw() && {
    auto r = std::move(box_).into_raw();
    return {r.object, r.vtable};
  }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.write_str("Any { .. }"); }

 private:
  explicit BoxAny(Inner box) : box_(std::move(box)) {}
  panic::RawBoxAny raw() const { return {box_.object(), box_.vtable()}; }
  Inner box_;
};

}  // namespace zorv
