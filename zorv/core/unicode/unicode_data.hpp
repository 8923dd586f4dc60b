// Unicode character properties and case mappings, Unicode 13.0.0.
//
//   unicode::alphabetic::lookup(c)      Alphabetic
//   unicode::case_ignorable::lookup(c)  Case_Ignorable
//   unicode::cased::lookup(c)           Cased
//   unicode::cc::lookup(c)              general category Cc (control)
//   unicode::grapheme_extend::lookup(c) Grapheme_Extend
//   unicode::lowercase::lookup(c)       Lowercase
//   unicode::n::lookup(c)               numeric: general categories Nd, Nl, No
//   unicode::uppercase::lookup(c)       Uppercase
//   unicode::white_space::lookup(c)     White_Space
//   unicode::conversions::to_lower(c) / to_upper(c)
//                                       the full (one to three character) mapping
//
// Every lookup is a pure function of a scalar value over constant tables (generated
// by tools/unicode/gen_tables.py into unicode_data.cpp); nothing allocates. The
// property lookups cost a binary search over at most 52 entries plus a short scan,
// or three table reads; the case mappings a binary search of about 1400 entries.
// Callers that see mostly ASCII test that first (the character functions in
// zorv/core/char/methods.hpp do).
#pragma once

#include "zorv/core/types.hpp"

namespace zorv::unicode {

// The Unicode version the tables are generated from.
inline constexpr u8 UNICODE_VERSION[3] = {13, 0, 0};

namespace unicode_data {

namespace alphabetic {
ZORV_API bool lookup(char32_t c);
}
namespace case_ignorable {
ZORV_API bool lookup(char32_t c);
}
namespace cased {
ZORV_API bool lookup(char32_t c);
}
namespace cc {
// The C0 and C1 controls, U+0000-U+001F and U+007F-U+009F.
constexpr bool lookup(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
}  // namespace cc
namespace grapheme_extend {
ZORV_API bool lookup(char32_t c);
}
namespace lowercase {
ZORV_API bool lookup(char32_t c);
}
namespace n {
ZORV_API bool lookup(char32_t c);
}
namespace uppercase {
ZORV_API bool lookup(char32_t c);
}
namespace white_space {
ZORV_API bool lookup(char32_t c);
}

namespace conversions {
// A case mapping: one to three scalar values, the unused places U+0000 (the first
// place never is).
struct Mapping {
  char32_t chars[3];
  constexpr char32_t operator[](usize i) const { return chars[i]; }
  friend constexpr bool operator==(const Mapping&, const Mapping&) = default;
};
// The lower-case mapping of `c`; [c, 0, 0] when it has none (U+0130 gives
// ['i', U+0307, 0]).
ZORV_API Mapping to_lower(char32_t c);
// The upper-case mapping of `c`; [c, 0, 0] when it has none (U+00DF gives
// ['S', 'S', 0]).
ZORV_API Mapping to_upper(char32_t c);
}  // namespace conversions

}  // namespace unicode_data

// The modules by their short names.
namespace alphabetic = unicode_data::alphabetic;
namespace case_ignorable = unicode_data::case_ignorable;
namespace cased = unicode_data::cased;
namespace cc = unicode_data::cc;
namespace grapheme_extend = unicode_data::grapheme_extend;
namespace lowercase = unicode_data::lowercase;
namespace n = unicode_data::n;
namespace uppercase = unicode_data::uppercase;
namespace white_space = unicode_data::white_space;
namespace conversions = unicode_data::conversions;

}  // namespace zorv::unicode
