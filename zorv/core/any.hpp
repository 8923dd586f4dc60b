// Type identity without RTTI: `type_id<T>()` is a 64-bit hash of T's name, the same
// in the library and in every program, so a type-erased value can be checked and
// cast back to its concrete type.
#pragma once

#include <type_traits>

#include "zorv/core/types.hpp"

namespace zorv::any {

struct TypeId {
  u64 t;
  friend constexpr bool operator==(TypeId, TypeId) = default;
};

namespace internal {
template <class T>
consteval u64 type_hash() {
  // FNV-1a over the signature text, which spells out T.
  const char* s = __PRETTY_FUNCTION__;
  u64 h = 0xcbf29ce484222325ull;
  for (; *s; ++s) h = (h ^ u8(*s)) * 0x100000001b3ull;
  return h;
}
}  // namespace internal

template <class T>
constexpr TypeId type_id() {
  return {internal::type_hash<T>()};
}

// A borrowed type-erased value: its address and its type.
struct AnyRef {
  const void* value = nullptr;
  TypeId type{0};

  template <class T>
  static constexpr AnyRef of(const T& v) {
    return {&v, type_id<T>()};
  }
  template <class T>
  constexpr bool is() const {
    return type == type_id<T>();
  }
  template <class T>
  constexpr const T* downcast_ref() const {
    return is<T>() ? static_cast<const T*>(value) : nullptr;
  }
};

namespace internal {
// Types whose objects need no storage of their own: an owned one points at a shared
// static instance and owns no block.
template <class T>
inline constexpr bool BLOCKLESS = std::is_empty_v<T> && std::is_trivially_destructible_v<T> &&
                                  std::is_trivially_default_constructible_v<T>;
template <class T>
inline T BLOCKLESS_INSTANCE{};
}  // namespace internal

// The destructor, size and alignment of a type-erased object: the head of every
// table of operations of an owned one (alloc::DynBox). Size 0: the type's objects
// own no heap block.
struct DynMeta {
  void (*drop)(void* object);
  usize size;
  usize align;

  // The record of a concrete type T.
  template <class T>
  static constexpr DynMeta of() {
    return {[](void* o) { static_cast<T*>(o)->~T(); }, internal::BLOCKLESS<T> ? 0 : sizeof(T), alignof(T)};
  }
};

}  // namespace zorv::any
