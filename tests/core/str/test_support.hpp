// Helpers shared by the text tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/core/slice/slice.hpp"

namespace text_test {

// A POSIX extended regular expression matching `literal` exactly.
inline std::string regex_quote(std::string_view literal) {
  std::string out;
  for (char c : literal) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// The panic report of a message raised at a site in `file` (a test file).
inline std::string panic_regex(std::string_view message, std::string_view file) {
  return "panicked at '" + regex_quote(message) + "', [^ ]*" + regex_quote(file) + ":[0-9]+:[0-9]+";
}

// The bytes of a UTF-8 test case, and a view of them.
using Bytes = std::vector<zorv::u8>;
inline zorv::Slice<const zorv::u8> view(const Bytes& b) { return zorv::Slice<const zorv::u8>(b.data(), b.size()); }

// The Display and Debug texts (tests/support/show.hpp).
using zorv_test::debug;
using zorv_test::display;

}  // namespace text_test
