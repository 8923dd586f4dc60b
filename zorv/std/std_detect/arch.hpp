// `Feature`: the instruction-set extensions of x86-64 processors that can be tested
// at run time, each with a fixed index (0 to 48) and name.
//
//   Feature f = Feature::avx2;
//   Feature::to_str(f)              // "avx2"
//   Feature::named("sse4.1")        // Feature::sse4_1, at compile time only
//   zorv::format("{:>8}", f)         // "    avx2"
//
// Enumerator names are the feature names with '.' spelled '_' ("sse4.1" is sse4_1).
#pragma once

#include <string_view>

#include "zorv/core/fmt/formatter.hpp"
#include "zorv/core/str/str.hpp"

namespace zorv::std_detect::detect::arch {

class Feature {
 public:
  enum Index : u8 {
    aes = 0,
    pclmulqdq,
    rdrand,
    rdseed,
    tsc,
    mmx,
    sse,
    sse2,
    sse3,
    ssse3,
    sse4_1,
    sse4_2,
    sse4a,
    sha,
    avx,
    avx2,
    avx512f,
    avx512cd,
    avx512er,
    avx512pf,
    avx512bw,
    avx512dq,
    avx512vl,
    avx512ifma,
    avx512vbmi,
    avx512vpopcntdq,
    avx512vbmi2,
    avx512gfni,
    avx512vaes,
    avx512vpclmulqdq,
    avx512vnni,
    avx512bitalg,
    avx512bf16,
    avx512vp2intersect,
    f16c,
    fma,
    bmi1,
    bmi2,
    lzcnt,
    tbm,
    popcnt,
    fxsr,
    xsave,
    xsaveopt,
    xsaves,
    xsavec,
    cmpxchg16b,
    adx,
    rtm,
  };
  // The number of features; indices run from 0 to COUNT - 1.
  static constexpr u8 COUNT = 49;

  constexpr Feature(Index i) : index_(i) {}
  constexpr u8 index() const { return index_; }

  // The feature's name, such as "sse4.1" for index 10.
  ZORV_API static Str to_str(Feature feature);

  // Display: the name, padded as text.
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.pad(to_str(*this)); }

  // The feature with this name; a name that is not in the list does not compile.
  static consteval Feature named(std::string_view name);

  friend constexpr bool operator==(Feature, Feature) = default;

 private:
  u8 index_;
};

namespace internal {
inline constexpr std::string_view FEATURE_NAMES[Feature::COUNT] = {
    "aes",        "pclmulqdq",       "rdrand",      "rdseed",     "tsc",
    "mmx",        "sse",             "sse2",        "sse3",       "ssse3",
    "sse4.1",     "sse4.2",          "sse4a",       "sha",        "avx",
    "avx2",       "avx512f",         "avx512cd",    "avx512er",   "avx512pf",
    "avx512bw",   "avx512dq",        "avx512vl",    "avx512ifma", "avx512vbmi",
    "avx512vpopcntdq", "avx512vbmi2", "avx512gfni", "avx512vaes", "avx512vpclmulqdq",
    "avx512vnni", "avx512bitalg",    "avx512bf16",  "avx512vp2intersect", "f16c",
    "fma",        "bmi1",            "bmi2",        "lzcnt",      "tbm",
    "popcnt",     "fxsr",            "xsave",       "xsaveopt",   "xsaves",
    "xsavec",     "cmpxchg16b",      "adx",         "rtm",
};
// Not constexpr: reaching it in `Feature::named` makes the call fail to compile.
void unknown_x86_feature_name();
}  // namespace internal

consteval Feature Feature::named(std::string_view name) {
  for (u8 i = 0; i < COUNT; ++i)
    if (internal::FEATURE_NAMES[i] == name) return Feature(Index(i));
  internal::unknown_x86_feature_name();
  return Feature(aes);
}

}  // namespace zorv::std_detect::detect::arch
