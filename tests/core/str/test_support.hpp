// Helpers shared by the text tests.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/show.hpp"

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

// The Display and Debug texts (tests/support/show.hpp).
using zorv_test::debug;
using zorv_test::display;

}  // namespace text_test
