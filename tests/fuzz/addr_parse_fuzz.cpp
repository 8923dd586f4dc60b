// libFuzzer target: the address parser. Every text accepted as an Ipv4Addr or
// Ipv6Addr must be accepted by inet_pton with the same value, except IPv4 numbers with
// leading zeros (which inet_pton refuses and this parser takes as decimal); the Display
// of every accepted value must parse back to the same value; socket-address texts must
// round-trip the same way. Nothing may crash on any input.
//
// Not part of the CMake build. Build and run (from the repository root):
//
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I. \
//       -include tests/fuzz/source_location_shim.hpp -DZORV_BUILDING_LIBRARY \
//       tests/fuzz/addr_parse_fuzz.cpp $(find zorv -name '*.cpp' -not -path '*/std/rt.cpp') \
//       -lpthread -ldl -o /tmp/addr_fuzz
//   /tmp/addr_fuzz -max_total_time=120 -max_len=64
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/net/parser.hpp"

namespace {
using namespace zorv::net;

// Whether some dotted number of the text has a leading zero ("01", "00").
bool has_leading_zero(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const bool starts = i == 0 || s[i - 1] == '.' || s[i - 1] == ':';
    if (starts && s[i] == '0' && s[i + 1] >= '0' && s[i + 1] <= '9') return true;
  }
  return false;
}

template <class T>
void check_round_trip(const T& v) {
  zorv::String text = zorv::format("{}", v);
  auto back = zorv::parse<T>(text.as_str());
  if (back.is_err() || !(back.value() == v)) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  const zorv::Str text(s.data(), s.size());
  const bool has_nul = s.find('\0') != std::string::npos;

  if (auto v4 = zorv::parse<Ipv4Addr>(text); v4.is_ok()) {
    struct in_addr raw;
    if (!has_nul && ::inet_pton(AF_INET, s.c_str(), &raw) == 1) {
      if (!(Ipv4Addr::from_in_addr(raw) == v4.value())) abort();
    } else if (!has_leading_zero(s)) {
      abort();
    }
    check_round_trip(v4.value());
  }
  if (auto v6 = zorv::parse<Ipv6Addr>(text); v6.is_ok()) {
    struct in6_addr raw;
    if (!has_nul && ::inet_pton(AF_INET6, s.c_str(), &raw) == 1) {
      if (!(Ipv6Addr::from_in6_addr(raw) == v6.value())) abort();
    } else if (!has_leading_zero(s)) {
      abort();
    }
    check_round_trip(v6.value());
  }
  if (auto a = zorv::parse<SocketAddr>(text); a.is_ok()) check_round_trip(a.value());
  (void)zorv::parse<IpAddr>(text);
  return 0;
}
