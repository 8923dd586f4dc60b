// Type identity without RTTI: `type_id<T>()` is a 64-bit hash of T's name, the same
// in the library and in every program, whichever of the supported compilers built
// each, so a type-erased value can be checked and cast back to its concrete type.
#pragma once

#include <type_traits>

#include "zorv/core/types.hpp"

namespace zorv::any {

struct TypeId {
  u64 t;
  friend constexpr bool operator==(TypeId, TypeId) = default;
};

namespace internal {
// FNV-1a over the characters of `s` before `end` (or its NUL), spaces left out.
constexpr u64 name_hash(const char* s, const char* end = nullptr) {
  u64 h = 0xcbf29ce484222325ull;
  for (; *s != '\0' && s != end; ++s)
    if (*s != ' ') h = (h ^ u8(*s)) * 0x100000001b3ull;
  return h;
}

// The compilers spell the fundamental types differently ("long unsigned int",
// "unsigned long"); these get one name each.
template <class T>
consteval const char* fundamental_name() {
  if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_same_v<T, char>) return "char";
  else if constexpr (std::is_same_v<T, signed char>) return "signed char";
  else if constexpr (std::is_same_v<T, unsigned char>) return "unsigned char";
  else if constexpr (std::is_same_v<T, char8_t>) return "char8_t";
  else if constexpr (std::is_same_v<T, char16_t>) return "char16_t";
  else if constexpr (std::is_same_v<T, char32_t>) return "char32_t";
  else if constexpr (std::is_same_v<T, wchar_t>) return "wchar_t";
  else if constexpr (std::is_same_v<T, short>) return "short";
  else if constexpr (std::is_same_v<T, unsigned short>) return "unsigned short";
  else if constexpr (std::is_same_v<T, int>) return "int";
  else if constexpr (std::is_same_v<T, unsigned>) return "unsigned int";
  else if constexpr (std::is_same_v<T, long>) return "long";
  else if constexpr (std::is_same_v<T, unsigned long>) return "unsigned long";
  else if constexpr (std::is_same_v<T, long long>) return "long long";
  else if constexpr (std::is_same_v<T, unsigned long long>) return "unsigned long long";
  else if constexpr (std::is_same_v<T, i128>) return "__int128";
  else if constexpr (std::is_same_v<T, u128>) return "unsigned __int128";
  else if constexpr (std::is_same_v<T, float>) return "float";
  else if constexpr (std::is_same_v<T, double>) return "double";
  else if constexpr (std::is_same_v<T, long double>) return "long double";
  else if constexpr (std::is_same_v<T, decltype(nullptr)>) return "std::nullptr_t";
  else return nullptr;
}

// The signature text, which spells out T: "... [with T = zorv::String]" from g++,
// "... [T = zorv::String]" from clang (no other typedef in the signature, so g++
// appends nothing after T).
template <class T>
consteval const char* signature() {
  return __PRETTY_FUNCTION__;
}

// T's spelling as the signature gives it, between "T = " and the closing bracket,
// spaces left out (g++ writes "const char*", clang "const char *").
template <class T>
consteval u64 type_hash() {
  if constexpr (fundamental_name<T>() != nullptr) {
    return name_hash(fundamental_name<T>());
  } else {
    const char* s = signature<T>();
    const char* e = s;
    while (*e != '\0') ++e;
    while (!(s[0] == 'T' && s[1] == ' ' && s[2] == '=' && s[3] == ' ')) ++s;
    return name_hash(s + 4, e - 1);
  }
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
