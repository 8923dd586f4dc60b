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

// The text a direct writer lays out with room for `cap` bytes, or "<none>" when it
// declines. The digits and the output get exactly the scratch the writers may use,
// filled with bytes that must not show up in the text.
template <class Writer>
std::string direct(const char* ds, usize cap, Writer write) {
  const usize n = std::strlen(ds);
  std::vector<u8> in(n + flt2dec::internal::SCRATCH, u8('#'));
  std::memcpy(in.data(), ds, n);
  std::vector<char> out(cap + flt2dec::internal::SCRATCH, '#');
  char* end = write(Slice<const u8>(in.data(), n), out.data(), cap);
  if (end == nullptr) return "<none>";
  EXPECT_LE(usize(end - out.data()), cap);
  return std::string(out.data(), end);
}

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

    // The direct writers lay out the same texts when they fit, and decline at one
    // byte less.
    auto dec = [&](Slice<const u8> d, char* out, usize cap) {
      return flt2dec::internal::write_dec_str(d, c.k, c.frac_or_min, out, cap);
    };
    auto exp = [&](bool up) {
      return [&, up](Slice<const u8> d, char* out, usize cap) {
        return flt2dec::internal::write_exp_str(d, c.k, c.frac_or_min, up, out, cap);
      };
    };
    if (!c.dec.empty()) {
      EXPECT_EQ(direct(c.digits, c.dec.size(), dec), c.dec);
      EXPECT_EQ(direct(c.digits, c.dec.size() - 1, dec), "<none>");
    } else {
      EXPECT_EQ(direct(c.digits, 200, dec), "<none>");
    }
    EXPECT_EQ(direct(c.digits, c.exp.size(), exp(false)), c.exp);
    EXPECT_EQ(direct(c.digits, c.exp.size() - 1, exp(false)), "<none>");
    EXPECT_EQ(direct(c.digits, c.exp.size(), exp(true)), upper);
  }
}

// Texts of the lengths the formatter lays out directly: every digit count with the
// point before, inside and after the digits, through runs of zeros longer than one
// move of the writers, against the parts.
TEST(Flt2decAssembly, DirectWritersMatchTheParts) {
  const std::string all = "12345678912345678912345678912345678912345678";
  for (usize n = 1; n <= 40; ++n) {
    const std::string ds = all.substr(0, n);
    for (int k = -40; k <= 45; ++k) {
      for (usize frac : {usize(0), usize(1), usize(3), usize(17), usize(40)}) {
        SCOPED_TRACE(ds + " k=" + std::to_string(k) + " frac=" + std::to_string(frac));
        PartBuf<6> parts;
        const std::string want_dec =
            text(flt2dec::digits_to_dec_str(digits(ds.c_str()), i16(k), frac, parts.slice()));
        const std::string want_exp =
            text(flt2dec::digits_to_exp_str(digits(ds.c_str()), i16(k), frac, false, parts.slice()));
        const usize cap = 48;
        EXPECT_EQ(direct(ds.c_str(), cap,
                         [&](Slice<const u8> d, char* out, usize c) {
                           return flt2dec::internal::write_dec_str(d, i16(k), frac, out, c);
                         }),
                  want_dec.size() <= cap ? want_dec : "<none>");
        EXPECT_EQ(direct(ds.c_str(), cap,
                         [&](Slice<const u8> d, char* out, usize c) {
                           return flt2dec::internal::write_exp_str(d, i16(k), frac, false, out, c);
                         }),
                  want_exp.size() <= cap ? want_exp : "<none>");
      }
    }
  }
  // Counts near the top of usize must not wrap into a short length.
  const usize huge = ~usize(0);
  for (i16 k : {i16(-3), i16(1), i16(5), i16(32767), i16(-32768)}) {
    EXPECT_EQ(direct("15", 48,
                     [&](Slice<const u8> d, char* out, usize c) {
                       return flt2dec::internal::write_dec_str(d, k, huge, out, c);
                     }),
              "<none>");
    EXPECT_EQ(direct("15", 48,
                     [&](Slice<const u8> d, char* out, usize c) {
                       return flt2dec::internal::write_exp_str(d, k, huge, false, out, c);
                     }),
              "<none>");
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
