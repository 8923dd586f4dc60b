// The texts a value formats to, as std::string for comparing in test assertions:
//
//   using zorv_test::debug;
//   using zorv_test::display;
//   EXPECT_EQ(display(e), "invalid digit found in string");
//   EXPECT_EQ(debug(Some(3)), "Some(3)");
//
// Shared by the unit tests so that each test file does not define its own.
#pragma once

#include <string>
#include <string_view>

#include "zorv/alloc/fmt.hpp"

namespace zorv_test {

// The bytes of a library string as a std::string.
inline std::string str(const zorv::String& s) { return std::string(std::string_view(s)); }

// What "{}" writes for `v`.
template <class T>
std::string display(const T& v) {
  return str(zorv::format("{}", v));
}

// What "{:?}" writes for `v`.
template <class T>
std::string debug(const T& v) {
  return str(zorv::format("{:?}", v));
}

}  // namespace zorv_test
