// The error interface that every error type of the library implements, and the two
// ways of holding an error whose concrete type is not known:
//
//   error::DynError    a borrowed reference to any error (object + operations table)
//   error::BoxError    an owned, heap-held error of any type, movable, sendable
//   error::Chain       an iterator over an error and its chain of sources
//
// A type is an error when it has a Display and a Debug form (see
// zorv/core/fmt/traits.hpp). It may add any of these members; each has a default:
//
//   zorv::Option<zorv::error::DynError> source() const;   // the lower-level cause; default none
//   zorv::Str description() const;                        // legacy text; default ""
//   zorv::Option<zorv::error::DynError> cause() const;    // default: source()
//   const zorv::backtrace::Backtrace* backtrace() const;  // default: null (none)
//
//   struct ParseError {
//     zorv::io::Error io;
//     zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const { return f.pad("bad input"); }
//     zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const { return f.write_str("ParseError"); }
//     zorv::Option<zorv::error::DynError> source() const { return zorv::Some(zorv::error::DynError(io)); }
//   };
//   zorv::error::BoxError e = zorv::error::BoxError::from(ParseError{...});
//   if (const ParseError* p = e.downcast_ref<ParseError>()) ...
//   for (zorv::error::DynError link : e.as_ref().chain()) zorv::println("{}", link);
//
// The concrete type is identified by `type_id()` (zorv/core/any.hpp), the same in the
// library and in every program, which is what downcasting compares. A string (owned
// `String`, `Str`, literal) converts into a `BoxError` as a private string error whose
// Display and Debug are the string's own.
#pragma once

#include <concepts>
#include <iterator>
#include <type_traits>

#include "zorv/alloc/dyn_box.hpp"
#include "zorv/alloc/string.hpp"
#include "zorv/core/any.hpp"

namespace zorv::backtrace {
class Backtrace;
}

namespace zorv::error {

class DynError;
class BoxError;
class Chain;

// A type that can be used as an error: it has Display and Debug forms.
template <class T>
concept Error = fmt::Implements<fmt::Display, T> && fmt::Implements<fmt::Debug, T>;

// The operations of the error interface for one concrete type, in the interface's
// order after the object's destructor and size (for freeing a boxed one) and its two
// formatting operations.
struct ErrorVTable {
  any::DynMeta meta;
  fmt::FmtFn display;
  fmt::FmtFn debug;
  Option<DynError> (*source)(const void* self);
  any::TypeId (*type_id)(const void* self);
  const backtrace::Backtrace* (*backtrace)(const void* self);
  Str (*description)(const void* self);
  Option<DynError> (*cause)(const void* self);
};

namespace internal {
template <class T>
Option<DynError> source_of(const void* p);
template <class T>
any::TypeId type_id_of(const void*) {
  return any::type_id<T>();
}
template <class T>
const backtrace::Backtrace* backtrace_of(const void* p) {
  const T& v = *static_cast<const T*>(p);
  if constexpr (requires { { v.backtrace() } -> std::convertible_to<const backtrace::Backtrace*>; })
    return v.backtrace();
  else
    return nullptr;
}
template <class T>
Str description_of(const void* p) {
  const T& v = *static_cast<const T*>(p);
  if constexpr (requires { { v.description() } -> std::convertible_to<Str>; })
    return v.description();
  else
    return Str();
}
template <class T>
Option<DynError> cause_of(const void* p);

template <class T>
inline constexpr ErrorVTable VTABLE = {
    any::DynMeta::of<T>(),
    &fmt::internal::erased<fmt::Display, T>,
    &fmt::internal::erased<fmt::Debug, T>,
    &source_of<T>,
    &type_id_of<T>,
    &backtrace_of<T>,
    &description_of<T>,
    &cause_of<T>,
};

// The types that are handles to errors rather than errors of their own.
template <class T>
concept Handle = std::same_as<T, DynError> || std::same_as<T, BoxError>;
}  // namespace internal

// A borrowed reference to an error of any type: the object's address and its
// operations. Copyable; valid as long as the error it refers to.
class DynError {
 public:
  template <class T>
    requires(!internal::Handle<T> && Error<T>)
  DynError(const T& error) : obj_(&error), vt_(&internal::VTABLE<T>) {}
  DynError(const void* obj, const ErrorVTable* vt) : obj_(obj), vt_(vt) {}

  // The error that caused this one, if any.
  Option<DynError> source() const { return vt_->source(obj_); }
  // The identity of the concrete type.
  any::TypeId type_id() const { return vt_->type_id(obj_); }
  // The error's backtrace, null when it has none.
  const backtrace::Backtrace* backtrace() const { return vt_->backtrace(obj_); }
  // The legacy description; Display is the preferred text.
  Str description() const { return vt_->description(obj_); }
  // Like `source()` unless the type says otherwise.
  Option<DynError> cause() const { return vt_->cause(obj_); }

  // Whether the concrete type is T.
  template <class T>
  bool is() const {
    return type_id() == any::type_id<T>();
  }
  // The error as a T, or null when it is of another type.
  template <class T>
  const T* downcast_ref() const {
    return is<T>() ? static_cast<const T*>(obj_) : nullptr;
  }
  // This error, its source, the source's source, ... until there is none.
  inline Chain chain() const;

  const void* object() const { return obj_; }
  const ErrorVTable* vtable() const { return vt_; }

  fmt::Result fmt_display(fmt::Formatter& f) const { return vt_->display(obj_, f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return vt_->debug(obj_, f); }

 private:
  const void* obj_;
  const ErrorVTable* vt_;
};

// An owned error of any type on the library's heap. Moving it moves the ownership;
// destroying it destroys the error and frees its block.
class BoxError {
  using Inner = alloc::DynBox<ErrorVTable>;

 public:
  // Boxes an error value.
  template <class T>
    requires(!internal::Handle<std::remove_cvref_t<T>> &&
             !std::is_convertible_v<const std::remove_cvref_t<T>&, Str> && Error<std::remove_cvref_t<T>>)
  static BoxError from(T&& error) {
    using U = std::remove_cvref_t<T>;
    return BoxError(Inner::make(U(std::forward<T>(error)), &internal::VTABLE<U>));
  }
  // The string error holding `message`.
  ZORV_API static BoxError from(String message);
  static BoxError from(Str message) { return from(String::from(message)); }
  static BoxError from(const char* message) { return from(String::from(Str(message))); }
  static BoxError from(BoxError&& b) { return std::move(b); }

  // Takes ownership of an object allocated with the size and alignment in `vt`.
  static BoxError from_raw(void* obj, const ErrorVTable* vt) { return BoxError(Inner::from_raw(obj, vt)); }

  DynError as_ref() const { return DynError(box_.object(), box_.vtable()); }
  operator DynError() const { return as_ref(); }

  // The operations of `DynError`, on the boxed error.
  Option<DynError> source() const { return as_ref().source(); }
  any::TypeId type_id() const { return as_ref().type_id(); }
  const backtrace::Backtrace* backtrace() const { return as_ref().backtrace(); }
  Str description() const { return as_ref().description(); }
  Option<DynError> cause() const { return as_ref().cause(); }
  template <class T>
  bool is() const {
    return as_ref().is<T>();
  }
  template <class T>
  const T* downcast_ref() const {
    return as_ref().downcast_ref<T>();
  }
  template <class T>
  T* downcast_mut() {
    return is<T>() ? static_cast<T*>(box_.object()) : nullptr;
  }
  // The error as a `Box<T>` when it is a T; otherwise this box back as the error.
  template <class T>
  zorv::Result<Box<T>, BoxError> downcast() && {
    if (!is<T>()) return Err(std::move(*this));
    return Ok(std::move(box_).template into_box<T>());
  }

  fmt::Result fmt_display(fmt::Formatter& f) const { return as_ref().fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return as_ref().fmt_debug(f); }

 private:
  explicit BoxError(Inner box) : box_(std::move(box)) {}
  Inner box_;
};

// An iterator over an error and its sources. `next()` returns the current error and
// moves on to its source. Works with range-for. Debug: "Chain { current: ... }".
class Chain {
 public:
  explicit Chain(Option<DynError> current) : current_(current) {}

  Option<DynError> next() {
    Option<DynError> out = current_;
    if (current_.is_some()) current_ = current_->source();
    return out;
  }

  class Iterator {
   public:
    using value_type = DynError;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    explicit Iterator(Option<DynError> c) : c_(c) {}
    DynError operator*() const { return *c_; }
    Iterator& operator++() {
      c_ = c_->source();
      return *this;
    }
    void operator++(int) { ++*this; }
    friend bool operator==(const Iterator& a, std::default_sentinel_t) { return a.c_.is_none(); }

   private:
    Option<DynError> c_;
  };
  Iterator begin() const { return Iterator(current_); }
  std::default_sentinel_t end() const { return {}; }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_struct("Chain").field("current", current_).finish(); }

 private:
  Option<DynError> current_;
};

inline Chain DynError::chain() const { return Chain(Some(*this)); }

namespace internal {
template <class T>
Option<DynError> source_of(const void* p) {
  const T& v = *static_cast<const T*>(p);
  if constexpr (requires { { v.source() } -> std::convertible_to<Option<DynError>>; })
    return v.source();
  else
    return None;
}
template <class T>
Option<DynError> cause_of(const void* p) {
  const T& v = *static_cast<const T*>(p);
  if constexpr (requires { { v.cause() } -> std::convertible_to<Option<DynError>>; })
    return v.cause();
  else
    return source_of<T>(p);
}
}  // namespace internal

}  // namespace zorv::error
