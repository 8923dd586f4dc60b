// Everything about single characters (Unicode scalar values held in `char32_t`):
//
//   zorv/core/char/convert.hpp   from_u32, try_from, len_utf8/len_utf16, encoders
//   zorv/core/char/decode.hpp    decode_utf16 and DecodeUtf16Error
//   zorv/core/char/methods.hpp   Unicode predicates, to_lowercase/to_uppercase
//   zorv/core/char/escape.hpp    escape_unicode, escape_default, escape_debug
//   zorv/core/char/ascii.hpp     ascii::escape_default for bytes
#pragma once

#include "zorv/core/char/ascii.hpp"
#include "zorv/core/char/convert.hpp"
#include "zorv/core/char/decode.hpp"
#include "zorv/core/char/escape.hpp"
#include "zorv/core/char/methods.hpp"
