// The decimal and exponential assemblies of a digit string into parts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zorv/core/num/flt2dec/assembly.hpp"

namespace {

using namespace zorv;
using flt2dec::Formatted;
using flt2dec::Part;
using flt2dec::PartBuf;

std::string text(const Formatted& f) {
  std::vector<u8> out(f.len());
  Option<usize> n = f.write(Slice<u8>(out.data(), out.size()));
  EXPECT_TRUE(n.is_some());
  return std::string(out.begin(), out.end());
}

std::string text(Slice<const Part> parts) { return text(Formatted{"", parts}); }

Slice<const u8> digits(const char* s) { return Slice<const u8>(reinterpret_cast<const u8*>(s), std::strlen(s)); }

TEST(Flt2decAssembly, DecimalAndExponential) {
  struct Case {
    const char* digits;
    i16 k;
    usize frac_or_min;
    std::string dec;  // "" where the exponent is out of the positional range tested
    std::string exp;
  };
  const Case cases[] = {
      {"15", -1, 0, "0.015", "1.5e-2"},
      {"15", -1, 5, "0.01500", "1.5000e-2"},
      {"15", -1, 3, "0.015", "1.50e-2"},  // the digits already fill frac_digits
      {"123", 0, 2, "0.123", "1.23e-1"},  // frac_digits is a minimum, never a cut
      {"1", 0, 0, "0.1", "1e-1"},
      {"15", 1, 0, "1.5", "1.5e0"},
      {"15", 1, 3, "1.500", "1.50e0"},
      {"15", 2, 0, "15", "1.5e1"},
      {"15", 2, 2, "15.00", "1.5e1"},
      {"15", 4, 0, "1500", "1.5e3"},
      {"15", 4, 1, "1500.0", "1.5e3"},
      {"1", 1, 0, "1", "1e0"},
      {"1", 1, 1, "1.0", "1e0"},
      {"1", 1, 2, "1.00", "1.0e0"},
      {"1", 1, 3, "1.000", "1.00e0"},
      {"1", -2, 0, "0.001", "1e-3"},
      {"12345", 4, 0, "1234.5", "1.2345e3"},
      {"1", 101, 0, "1" + std::string(100, '0'), "1e100"},
      {"1", 32767, 0, "", "1e32766"},
      {"1", -32768, 0, "", "1e-32769"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.digits) + " k=" + std::to_string(c.k) + " n=" + std::to_string(c.frac_or_min));
    PartBuf<6> parts;
    if (!c.dec.empty()) {
      Slice<const Part> p = flt2dec::digits_to_dec_str(digits(c.digits), c.k, c.frac_or_min, parts.slice());
      EXPECT_EQ(text(p), c.dec);
      EXPECT_LE(p.len(), 4u);
    }
    Slice<const Part> e = flt2dec::digits_to_exp_str(digits(c.digits), c.k, c.frac_or_min, false, parts.slice());
    EXPECT_EQ(text(e), c.exp);
    std::string upper = c.exp;
    for (char& ch : upper)
      if (ch == 'e') ch = 'E';
    EXPECT_EQ(text(flt2dec::digits_to_exp_str(digits(c.digits), c.k, c.frac_or_min, true, parts.slice())), upper);
  }
}

TEST(Flt2decAssembly, RunsOfZerosAreParts) {
  // A precision of 10^6 digits costs one part, not a megabyte of buffer.
  PartBuf<4> parts;
  Slice<const Part> p = flt2dec::digits_to_dec_str(digits("25"), 1, 1000000, parts.slice());
  ASSERT_EQ(p.len(), 4u);
  EXPECT_EQ(p[3].kind(), Part::Kind::Zero);
  EXPECT_EQ(p[3].zeros(), 999999u);
  EXPECT_EQ((Formatted{"", p}.len()), 1000002u);  // "2.5" and the zeros
}

}  // namespace
