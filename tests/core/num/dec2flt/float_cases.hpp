// Decimal strings for the float-parsing tests: random digit strings over the whole
// exponent range, exact halfway points between neighbouring floats (and strings
// just above and below them), and printed random floats. Shared by the unit tests
// and the fuzz target's seed corpus.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace float_cases {

// value = digits * 10^exp10, digits without leading zeros.
struct Exact {
  std::string digits;
  int exp10;
};

// The exact decimal expansion of m * 2^e (m > 0), in base-10^9 limbs.
inline Exact exact_decimal(uint64_t m, int e) {
  std::vector<uint64_t> limbs;  // least significant first
  while (m) {
    limbs.push_back(m % 1000000000u);
    m /= 1000000000u;
  }
  auto mul = [&](uint64_t f) {
    uint64_t carry = 0;
    for (uint64_t& l : limbs) {
      const uint64_t v = l * f + carry;  // l < 1e9, f < 2^31: no overflow
      l = v % 1000000000u;
      carry = v / 1000000000u;
    }
    while (carry) {
      limbs.push_back(carry % 1000000000u);
      carry /= 1000000000u;
    }
  };
  int exp10 = 0;
  if (e >= 0) {
    for (; e >= 30; e -= 30) mul(uint64_t(1) << 30);
    mul(uint64_t(1) << e);
  } else {
    // m / 2^k = m * 5^k / 10^k.
    int k = -e;
    exp10 = e;
    for (; k >= 13; k -= 13) mul(1220703125u);
    uint64_t f = 1;
    for (; k > 0; --k) f *= 5;
    mul(f);
  }
  std::string s = std::to_string(limbs.back());
  char buf[16];
  for (size_t i = limbs.size() - 1; i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%09u", unsigned(limbs[i]));
    s += buf;
  }
  while (s.size() > 1 && s.back() == '0') {
    s.pop_back();
    ++exp10;
  }
  return {s, exp10};
}

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  uint64_t next() { return rng_(); }
  uint64_t below(uint64_t n) { return rng_() % n; }
  bool chance(unsigned percent) { return below(100) < percent; }

  // Writes digits * 10^exp10 in a random but valid form: scientific or positional,
  // 'e' or 'E', an explicit '+' or not, with or without extra zeros.
  std::string render(const Exact& x) {
    std::string d = x.digits;
    int exp10 = x.exp10;
    if (chance(20)) {
      const int z = int(below(4));
      d.append(size_t(z), '0');
      exp10 -= z;
    }
    std::string out;
    if (chance(10)) out += '+';
    const int n = int(d.size());
    const int sci_exp = exp10 + n - 1;
    if (chance(50) || sci_exp < -30 || sci_exp > 30) {
      // d[0].d[1..] e sci_exp, sometimes with the point elsewhere.
      int point = chance(70) ? 1 : int(below(uint64_t(n) + 1));
      if (chance(10)) out += "000";
      out += d.substr(0, size_t(point));
      if (point < n || chance(20)) out += '.';
      out += d.substr(size_t(point));
      const int e = exp10 + n - point;
      out += chance(50) ? 'e' : 'E';
      if (e < 0) out += '-';
      else if (chance(30)) out += '+';
      if (chance(10)) out += "00";
      out += std::to_string(e < 0 ? -e : e);
    } else if (exp10 >= 0) {
      out += d;
      out.append(size_t(exp10), '0');
      if (chance(20)) out += ".0";
    } else if (-exp10 >= n) {
      out += chance(50) ? "0." : ".";
      out.append(size_t(-exp10 - n), '0');
      out += d;
    } else {
      out += d.substr(0, size_t(n + exp10));
      out += '.';
      out += d.substr(size_t(n + exp10));
    }
    return out;
  }

  // Random digits, 1 to 800 of them (mostly short), with the value's decimal
  // exponent anywhere from well below the smallest subnormal to beyond the largest
  // float, often near the two ends.
  std::string random_digits() {
    const size_t n = chance(60) ? 1 + below(20) : chance(50) ? 1 + below(100) : 1 + below(800);
    Exact x;
    x.digits.resize(n);
    for (char& c : x.digits) c = char('0' + below(10));
    x.digits[0] = char('1' + below(9));
    int sci;
    switch (below(4)) {
      case 0: sci = -330 + int(below(30)); break;  // the subnormal range and below
      case 1: sci = 300 + int(below(12)); break;   // up to overflow
      default: sci = -330 + int(below(642)); break;
    }
    x.exp10 = sci - int(n) + 1;
    return render(x);
  }

  // A positive finite double (or float) with random bits, subnormals included.
  double random_double() {
    for (;;) {
      uint64_t bits = next() & 0x7FFFFFFFFFFFFFFFULL;
      if (chance(10)) bits &= 0x000FFFFFFFFFFFFFULL;              // subnormal
      if (chance(5)) bits |= 0x7FE0000000000000ULL;               // the top binade
      double d;
      std::memcpy(&d, &bits, 8);
      if (d != 0 && d - d == 0) return d;
    }
  }
  float random_float() {
    for (;;) {
      uint32_t bits = uint32_t(next()) & 0x7FFFFFFFu;
      if (chance(10)) bits &= 0x007FFFFFu;
      float f;
      std::memcpy(&f, &bits, 4);
      if (f != 0 && f - f == 0) return f;
    }
  }

  // The exact halfway point above a random float of the given format (53 or 24
  // significand bits), or a string just above or below it: the exact digits, the
  // digits cut short and continued with nines, the digits followed by zeros and a
  // one, or the digits rounded to 17..25 places.
  std::string near_halfway(bool f32) {
    uint64_t m;
    int e;
    if (f32) {
      const float f = random_float();
      uint32_t b;
      std::memcpy(&b, &f, 4);
      const int field = int(b >> 23);
      m = field ? (b & 0x7FFFFFu) | 0x800000u : b & 0x7FFFFFu;
      e = (field ? field : 1) - 150;
    } else {
      const double d = random_double();
      uint64_t b;
      std::memcpy(&b, &d, 8);
      const int field = int(b >> 52);
      m = field ? (b & 0xFFFFFFFFFFFFFULL) | (1ULL << 52) : b & 0xFFFFFFFFFFFFFULL;
      e = (field ? field : 1) - 1075;
    }
    Exact x = exact_decimal(2 * m + 1, e - 1);
    switch (below(5)) {
      case 0: break;  // exactly halfway: ties to even
      case 1: {       // just below
        const size_t keep = 1 + below(x.digits.size());
        const int dropped = int(x.digits.size() - keep);
        x.digits.resize(keep);
        x.exp10 += dropped;
        if (dropped > 0 || chance(50)) {
          // Continue a slightly smaller prefix with nines: decrement the kept part
          // when nothing was dropped.
          if (dropped == 0) {
            size_t i = x.digits.size();
            while (i > 0 && x.digits[i - 1] == '0') x.digits[--i] = '9';
            if (i > 0) --x.digits[i - 1];
            if (x.digits[0] == '0' && x.digits.size() > 1) x.digits.erase(0, 1);
          }
          const int nines = 1 + int(below(30));
          x.digits.append(size_t(nines), '9');
          x.exp10 -= nines;
        }
        break;
      }
      case 2: {  // just above
        const int zeros = int(below(40));
        x.digits.append(size_t(zeros), '0');
        x.digits += '1';
        x.exp10 -= zeros + 1;
        break;
      }
      default: {  // rounded to a few places
        const size_t keep = 17 + below(9);
        if (x.digits.size() > keep) {
          const bool up = x.digits[keep] >= '5';
          x.exp10 += int(x.digits.size() - keep);
          x.digits.resize(keep);
          if (up) {
            size_t i = keep;
            while (i > 0 && x.digits[i - 1] == '9') x.digits[--i] = '0';
            if (i > 0) ++x.digits[i - 1];
            else x.digits.insert(0, 1, '1');
          }
          while (x.digits.size() > 1 && x.digits.back() == '0') {
            x.digits.pop_back();
            ++x.exp10;
          }
        }
        break;
      }
    }
    return render(x);
  }

  // A random double printed with 17 (or fewer) significant digits, or a random
  // float with 9 (or fewer).
  std::string printed(bool f32) {
    char buf[64];
    const int prec = chance(50) ? (f32 ? 9 : 17) : 1 + int(below(f32 ? 9 : 17));
    if (f32) std::snprintf(buf, sizeof buf, "%.*e", prec - 1, double(random_float()));
    else std::snprintf(buf, sizeof buf, "%.*e", prec - 1, random_double());
    return buf;
  }

  // One case of a mix of all of the above.
  std::string any(bool f32) {
    switch (below(10)) {
      case 0: case 1: case 2: return random_digits();
      case 3: case 4: case 5: case 6: return near_halfway(f32);
      default: return printed(f32);
    }
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace float_cases
