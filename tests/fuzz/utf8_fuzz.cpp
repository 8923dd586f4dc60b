// libFuzzer target: UTF-8 validation, lossy decoding, the byte-string and string
// debug forms and ASCII case conversion agree with each other and with a plain
// reference decoder on arbitrary bytes.
//
// Any disagreement aborts with the input saved by libFuzzer. Build and run: see
// tests/fuzz/README.md.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/str.hpp"
#include "zorv/core/char/escape.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/core/str/iter.hpp"
#include "zorv/core/str/lossy.hpp"
#include "zorv/std/ffi/os_str.hpp"

namespace {

using zorv::u8;

// Renders through a Formatter directly (Display or Debug member), without a format
// string, so only the text code is exercised.
template <class T>
zorv::String render(const T& v, bool debug) {
  zorv::String out;
  zorv::fmt::StringWriter w(out);
  zorv::fmt::Formatter f(w);
  (void)(debug ? v.fmt_debug(f) : v.fmt_display(f));
  return out;
}

[[noreturn]] void fail(const char* what, size_t at) {
  std::fprintf(stderr, "utf8_fuzz: %s (at %zu)\n", what, at);
  std::abort();
}
#define CHECK(cond, at) \
  do {                  \
    if (!(cond)) fail(#cond, at); \
  } while (0)

// One step of the reference decoder: the sequence at `p[i..n)` straight from the
// definition of UTF-8 (code point ranges per length, no surrogates, nothing above
// U+10FFFF), written without tables or range tricks.
struct Step {
  bool ok;
  size_t len;        // ok: bytes of the character; else: bytes of the maximal bad prefix (>= 1)
  bool incomplete;   // bad only because the input ended
  char32_t cp;
};

Step ref_step(const u8* p, size_t i, size_t n) {
  u8 b = p[i];
  if (b < 0x80) return {true, 1, false, b};
  size_t need;
  char32_t min, cp;
  if ((b & 0xE0) == 0xC0) need = 2, min = 0x80, cp = b & 0x1F;
  else if ((b & 0xF0) == 0xE0) need = 3, min = 0x800, cp = b & 0x0F;
  else if ((b & 0xF8) == 0xF0) need = 4, min = 0x10000, cp = b & 0x07;
  else return {false, 1, false, 0};
  // Whether some completion of a prefix holding `value` with `rest` bits still to
  // come is a valid scalar value of this length (not overlong, not a surrogate,
  // not above U+10FFFF).
  auto possible = [&](char32_t value, unsigned rest) {
    char32_t lo = value << rest, hi = (value << rest) | ((char32_t(1) << rest) - 1);
    return hi >= min && lo <= 0x10FFFF && !(lo >= 0xD800 && hi <= 0xDFFF);
  };
  if (!possible(cp, unsigned(need - 1) * 6)) return {false, 1, false, 0};
  // Take continuation bytes one by one; stop at the first that cannot extend the
  // prefix towards a valid sequence.
  size_t k = 1;
  for (; k < need; ++k) {
    if (i + k >= n) return {false, k, true, 0};
    u8 c = p[i + k];
    if ((c & 0xC0) != 0x80) return {false, k, false, 0};
    char32_t next = (cp << 6) | (c & 0x3F);
    if (!possible(next, unsigned(need - k - 1) * 6)) return {false, k, false, 0};
    cp = next;
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail("reference decoder inconsistent", i);
  return {true, need, false, cp};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t n) {
  // Reference: code points, lossy text, first error.
  std::vector<char32_t> cps;
  std::string lossy;
  bool valid = true;
  size_t valid_up_to = 0, err_len = 0;
  bool err_incomplete = false;
  for (size_t i = 0; i < n;) {
    Step s = ref_step(data, i, n);
    if (s.ok) {
      if (valid) cps.push_back(s.cp);
      lossy.append(reinterpret_cast<const char*>(data + i), s.len);
    } else {
      if (valid) valid = false, valid_up_to = i, err_len = s.len, err_incomplete = s.incomplete;
      lossy += "\xEF\xBF\xBD";
    }
    i += s.len;
  }

  // Validation.
  zorv::Slice<const u8> bytes(data, n);
  auto r = zorv::str::from_utf8(bytes);
  CHECK(r.is_ok() == valid, 0);
  if (valid) {
    size_t k = 0;
    zorv::str::Chars chars(r.value());
    while (zorv::Option<char32_t> c = chars.next()) {
      CHECK(k < cps.size() && *c == cps[k], k);
      ++k;
    }
    CHECK(k == cps.size(), k);
  } else {
    zorv::str::Utf8Error e = r.error();
    CHECK(e.valid_up_to() == valid_up_to, valid_up_to);
    if (err_incomplete) CHECK(e.error_len().is_none(), valid_up_to);
    else CHECK(e.error_len().is_some() && *e.error_len() == err_len, valid_up_to);
    // The valid prefix validates on its own.
    CHECK(zorv::str::from_utf8(zorv::Slice<const u8>(data, valid_up_to)).is_ok(), valid_up_to);
  }

  // The word-wise paths depend on the address: the same bytes at every offset
  // give the same answer.
  for (size_t off = 1; off < 8; ++off) {
    std::vector<u8> moved(n + 8);
    std::memcpy(moved.data() + off, data, n);
    auto again = zorv::str::from_utf8(zorv::Slice<const u8>(moved.data() + off, n));
    CHECK(again.is_ok() == valid, off);
    if (!valid) CHECK(again.error() == r.error(), off);
  }

  // Lossy chunks: cover the input in order, and each broken part is what
  // validation would report at that place.
  size_t pos = 0;
  bool first = true;
  zorv::str::lossy::Utf8LossyChunksIter it(bytes);
  while (zorv::Option<zorv::str::lossy::Utf8LossyChunk> c = it.next()) {
    CHECK(c->valid.bytes() == data + pos || c->valid.len() == 0, pos);
    CHECK(zorv::str::from_utf8(zorv::Slice<const u8>(data + pos, c->valid.len())).is_ok(), pos);
    pos += c->valid.len();
    if (first && !valid) CHECK(pos == valid_up_to && c->broken.len() == err_len, pos);
    first = false;
    if (c->broken.len() == 0) {
      CHECK(pos == n, pos);
      break;
    }
    CHECK(c->broken.data() == data + pos && c->broken.len() <= 3, pos);
    auto at = zorv::str::from_utf8(zorv::Slice<const u8>(data + pos, n - pos));
    CHECK(at.is_err() && at.error().valid_up_to() == 0, pos);
    if (at.error().error_len().is_some()) CHECK(*at.error().error_len() == c->broken.len(), pos);
    else CHECK(pos + c->broken.len() == n, pos);
    pos += c->broken.len();
  }
  CHECK(pos == n, pos);

  // Lossy decoding into a string, and the Display of a byte string.
  zorv::CowStr cow = zorv::String::from_utf8_lossy(bytes);
  CHECK(std::string_view(cow.as_str()) == lossy, 0);
  CHECK(cow.is_borrowed() == valid, 0);
  zorv::ffi::OsString os = zorv::ffi::OsString::from_vec([&] {
    zorv::Vec<u8> v;
    v.extend_from_slice(bytes);
    return v;
  }());
  CHECK(std::string_view(render(os, false).as_str()) == lossy, 0);

  // Debug of a byte string, against the same text built character by character
  // from the character escapes: valid runs escaped, bad sequences as \xHH.
  std::string want_dbg = "\"";
  for (size_t i = 0; i < n;) {
    Step s = ref_step(data, i, n);
    if (s.ok) {
      char esc[zorv::char_::MAX_ESCAPE_LEN];
      want_dbg.append(esc, zorv::char_::escape_debug(s.cp).encode_remaining(esc));
    } else {
      for (size_t k = 0; k < s.len; ++k) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", data[i + k]);
        want_dbg += hex;
      }
    }
    i += s.len;
  }
  want_dbg += '"';
  zorv::String dbg = render(os, true);
  CHECK(std::string_view(dbg.as_str()) == want_dbg, 0);
  // A valid text's Debug is the same through the string path.
  if (valid) {
    zorv::String out;
    zorv::fmt::StringWriter w(out);
    zorv::fmt::Formatter f(w);
    (void)zorv::fmt::debug_str(r.value(), f);
    CHECK(std::string_view(out.as_str()) == want_dbg, 0);
  }

  // Case conversion: ASCII bytes map alone, and the result is valid UTF-8 again.
  if (valid) {
    zorv::String lo = zorv::str::to_lowercase(r.value()), up = zorv::str::to_uppercase(r.value());
    CHECK(zorv::str::from_utf8(lo.as_bytes()).is_ok() && zorv::str::from_utf8(up.as_bytes()).is_ok(), 0);
    bool ascii = true;
    for (size_t i = 0; i < n; ++i) ascii = ascii && data[i] < 0x80;
    if (ascii) {
      CHECK(lo.len() == n && up.len() == n, 0);
      for (size_t i = 0; i < n; ++i) {
        u8 b = data[i];
        CHECK(u8(lo.data()[i]) == (b >= 'A' && b <= 'Z' ? b + 32 : b), i);
        CHECK(u8(up.data()[i]) == (b >= 'a' && b <= 'z' ? b - 32 : b), i);
      }
    }
  }
  return 0;
}
