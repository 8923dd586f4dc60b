// Shared helpers of the networking tests.
#pragma once

#include <string>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/net/net.hpp"

namespace net_test {

// The Display form of `v` with the format string "{}".
template <class T>
std::string show(const T& v) {
  zorv::String s = zorv::format("{}", v);
  return std::string(s.as_str().data(), s.len());
}
template <class T>
std::string debug(const T& v) {
  zorv::String s = zorv::format("{:?}", v);
  return std::string(s.as_str().data(), s.len());
}
inline std::string text(const zorv::io::Error& e) { return show(e); }

}  // namespace net_test
