// libFuzzer target: float formatting read back by float parsing.
//
// The input's first eight bytes are a double and its first four a float (missing
// bytes are zero). Each value's shortest forms ("{}", "{:?}", "{:e}", "{:E}") and its
// exact scientific form with enough digits ("{:.16e}" for a double, "{:.8e}" for a
// float) must parse back to the same bits (a zero printed without its sign to
// either zero); NaN must print as "NaN" and parse to a NaN. Nothing may crash for any bit pattern (subnormals, the extremes, -0).
//
// Build and run: see tests/fuzz/README.md.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "zorv/alloc/fmt.hpp"
#include "zorv/core/num/from_str.hpp"

namespace {

[[noreturn]] void fail(const char* what, const zorv::String& text) {
  std::fprintf(stderr, "float_display_fuzz: %s: \"%.*s\"\n", what, int(text.len()), text.data());
  std::abort();
}

template <class T>
void read_back(const zorv::String& text, T x) {
  const auto r = zorv::parse<T>(text.as_str());
  if (r.is_err()) fail("does not parse", text);
  const T y = r.value();
  if (std::isnan(x)) {
    if (!std::isnan(y)) fail("NaN reads back as a number", text);
    return;
  }
  // Display and the exponent forms leave the sign off a negative zero ("0"); a
  // text that shows the sign must keep it.
  if (x == 0 && y == 0 && (text.len() == 0 || text.data()[0] != '-')) return;
  if (std::memcmp(&x, &y, sizeof(T)) != 0) fail("reads back as another value", text);
}

template <class T>
void check(T x) {
  const zorv::String display = zorv::format("{}", x);
  if (std::isnan(x) && std::string_view(display.as_str()) != "NaN") fail("NaN shown otherwise", display);
  read_back(display, x);
  read_back(zorv::format("{:?}", x), x);
  read_back(zorv::format("{:e}", x), x);
  read_back(zorv::format("{:E}", x), x);
  if constexpr (sizeof(T) == 8) {
    read_back(zorv::format("{:.16e}", x), x);
  } else {
    read_back(zorv::format("{:.8e}", x), x);
  }
  // Padding and signs only add characters around the number.
  const zorv::String padded = zorv::format("{:+>40}", x);
  if (padded.len() < display.len()) fail("padding lost characters", padded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, data, size < 8 ? size : 8);
  double d;
  float f;
  std::memcpy(&d, bytes, 8);
  std::memcpy(&f, bytes, 4);
  check(d);
  check(f);
  return 0;
}
