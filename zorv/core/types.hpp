// Basic vocabulary of the library: fixed-width integer names, the unit type,
// and the attribute that marks a declaration as part of libzorv.so's exported API.
#pragma once

#include <cstddef>
#include <cstdint>

// Supported compilers: GCC 12 or later and clang 16 or later. (clang 15 cannot
// evaluate the library's format strings, and older compilers lack parts of C++20 it
// relies on.) clang also defines __GNUC__ (as 4), so it is told apart first.
#if defined(__clang__)
#if __clang_major__ < 16
#error "zorv needs GCC 12 or later or clang 16 or later (tested with GCC 12, clang 16 and clang 19)"
#endif
#elif defined(__GNUC__)
#if __GNUC__ < 12
#error "zorv needs GCC 12 or later or clang 16 or later (tested with GCC 12, clang 16 and clang 19)"
#endif
#else
#error "zorv needs GCC 12 or later or clang 16 or later (tested with GCC 12, clang 16 and clang 19)"
#endif

// Marks a function, class or variable as exported from libzorv.so. The library is
// built with hidden visibility, so anything without this stays internal.
#define ZORV_API __attribute__((visibility("default")))

namespace zorv {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
// The 128-bit integers are a GNU extension, marked so that -Wpedantic accepts them.
__extension__ using u128 = unsigned __int128;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;
__extension__ using i128 = __int128;
using usize = std::size_t;
using isize = std::ptrdiff_t;

// The value of an operation that succeeds with nothing to report.
struct Unit {
  friend constexpr bool operator==(Unit, Unit) { return true; }
};

}  // namespace zorv
