// libFuzzer target: float parsing on arbitrary bytes, against strtod and strtof.
//
// For every input: the parser must not crash or misbehave (run it under
// AddressSanitizer); a text of the accepted grammar must parse to the same bits as
// the C library's conversion (NaN by sign and NaN-ness); any other text must be
// an error, kind Empty exactly for the empty text.
//
// Build and run: see tests/fuzz/README.md.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zorv/core/num/dec2flt/dec2flt.hpp"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_folded(const std::string& s, size_t from, const char* name) {
  const size_t n = std::strlen(name);
  if (s.size() - from != n) return false;
  for (size_t i = 0; i < n; ++i)
    if ((s[from + i] | 0x20) != name[i]) return false;
  return true;
}

// The accepted texts, written independently of the parser:
// [+-] (digits [. digits*] | . digits) [(e|E) [+-] digits], or [+-] inf, infinity,
// nan in any case.
bool accepted(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (equals_folded(s, i, "inf") || equals_folded(s, i, "infinity") || equals_folded(s, i, "nan")) return true;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

template <class T>
void check(const std::string& s, T (*reference)(const char*, char**)) {
  const auto r = zorv::num::dec2flt::dec2flt<T>(std::string_view(s));
  if (!accepted(s)) {
    if (r.is_ok()) __builtin_trap();
    const auto want = s.empty() ? zorv::num::FloatErrorKind::Empty : zorv::num::FloatErrorKind::Invalid;
    if (r.error().kind() != want) __builtin_trap();
    return;
  }
  if (!r.is_ok()) __builtin_trap();
  const T got = r.value();
  char* end = nullptr;
  const T ref = reference(s.c_str(), &end);
  if (end != s.c_str() + s.size()) __builtin_trap();  // the C library reads the whole text too
  if (std::isnan(ref)) {
    if (!std::isnan(got) || std::signbit(got) != (s[0] == '-')) __builtin_trap();
    return;
  }
  if (std::memcmp(&got, &ref, sizeof(T)) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  // strtod stops at a NUL byte; such texts are never accepted, and only the
  // parser's own answer is checked for them.
  check<double>(s, [](const char* p, char** e) { return std::strtod(p, e); });
  check<float>(s, [](const char* p, char** e) { return std::strtof(p, e); });
  return 0;
}
