// The escaped forms of a whole text, as iterators over the characters of the
// escapes (Display prints them all):
//
//   str::escape_debug(s)     the first character escaped by char_::escape_debug,
//                            every later one without escaping Grapheme_Extend
//                            characters (they then combine with what precedes)
//   str::escape_default(s)   char_::escape_default of every character
//   str::escape_unicode(s)   char_::escape_unicode of every character
//
// `debug_escaped` writes the body of a string's Debug form (every character by
// char_::escape_debug, unescaped runs copied in one write).
#pragma once

#include "zorv/core/char/escape.hpp"
#include "zorv/core/str/iter.hpp"

namespace zorv::str {

#define ZORV_STR_ESCAPE_(Name, Inner)                                    \
  class ZORV_API Name : public zorv::internal::NextRange<Name, char32_t> {     \
   public:                                                              \
    explicit Name(Str s);                                               \
    Option<char32_t> next() {                                           \
      for (;;) {                                                        \
        if (Option<char32_t> c = cur_.next()) return c;                 \
        Option<char32_t> ch = chars_.next();                            \
        if (ch.is_none()) return None;                                  \
        cur_ = escape_next(*ch);                                        \
      }                                                                 \
    }                                                                   \
    fmt::Result fmt_display(fmt::Formatter& f) const;                   \
                                                                        \
   private:                                                             \
    static Inner escape_next(char32_t c);                               \
    Chars chars_;                                                       \
    Inner cur_;                                                         \
  };
ZORV_STR_ESCAPE_(EscapeDebug, char_::EscapeDebug)
ZORV_STR_ESCAPE_(EscapeDefault, char_::EscapeDefault)
ZORV_STR_ESCAPE_(EscapeUnicode, char_::EscapeDefault)
#undef ZORV_STR_ESCAPE_

inline EscapeDebug escape_debug(Str s) { return EscapeDebug(s); }
inline EscapeDefault escape_default(Str s) { return EscapeDefault(s); }
inline EscapeUnicode escape_unicode(Str s) { return EscapeUnicode(s); }

// Writes every character of `s` in its debug escape (Grapheme_Extend characters
// escaped at every position), without quotes; runs of characters that stand for
// themselves go out in one write.
ZORV_API fmt::Result debug_escaped(Str s, fmt::Formatter& f);

}  // namespace zorv::str
