// `ascii::escape_default(b)`: the escaped form of one byte, as an iterator over
// the bytes of the escape (Display prints them): \t \r \n, a backslash before
// \ ' ", the printable ASCII 0x20-0x7E as themselves, every other byte as "\x"
// and two lower-case hexadecimal digits (0x9D -> \x9d).
#pragma once

#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/str/iter_range.hpp"

namespace zorv::ascii {

class ZORV_API EscapeDefault : public zorv::internal::NextRange<EscapeDefault, u8> {
 public:
  constexpr Option<u8> next() {
    if (front_ == back_) return None;
    return Some(u8(data_[front_++]));
  }
  constexpr Option<u8> next_back() {
    if (front_ == back_) return None;
    return Some(u8(data_[--back_]));
  }
  constexpr usize len() const { return usize(back_ - front_); }
  // The bytes still to come (all ASCII, so also text).
  constexpr Str as_str() const { return Str(data_ + front_, len()); }
  fmt::Result fmt_display(fmt::Formatter& f) const { return f.write_str(as_str()); }

 private:
  friend constexpr EscapeDefault escape_default(u8 c);
  constexpr EscapeDefault() = default;
  char data_[4] = {};
  u8 front_ = 0, back_ = 0;
};

constexpr EscapeDefault escape_default(u8 c) {
  EscapeDefault e;
  auto put = [&](char b) { e.data_[e.back_++] = b; };
  switch (c) {
    case '\t': put('\\'); put('t'); break;
    case '\r': put('\\'); put('r'); break;
    case '\n': put('\\'); put('n'); break;
    case '\\':
    case '\'':
    case '"': put('\\'); put(char(c)); break;
    default:
      if (c >= 0x20 && c <= 0x7E) {
        put(char(c));
      } else {
        put('\\');
        put('x');
        put("0123456789abcdef"[c >> 4]);
        put("0123456789abcdef"[c & 0xF]);
      }
  }
  return e;
}

}  // namespace zorv::ascii
