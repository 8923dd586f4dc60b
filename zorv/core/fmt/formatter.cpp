#include "zorv/core/fmt/format_string.hpp"

namespace zorv::fmt {

// Tags count arguments. Never called by the engine; if called anyway it reads the
// count and spins, like any function that must not return normally.
Result internal::usize_marker(const void* count, Formatter&) {
  volatile usize sink = *static_cast<const usize*>(count);
  (void)sink;
  for (;;) {
  }
}

namespace {
inline Option<usize> resolve(const CountSpec& c, Slice<const ArgumentV1> args) {
  switch (c.tag) {
    case CountSpec::Literal:
      return Some(c.value);
    case CountSpec::FromArgument:
      return args.get_unchecked(c.value).as_usize();
    default:
      return None;
  }
}

inline Result run(const ArgumentV1& arg, Formatter& f) { return arg.formatter(arg.value, f); }
}  // namespace

const FmtFn USIZE_MARKER = &internal::usize_marker;

ArgumentV1 ArgumentV1::from_usize(const usize* count) { return {count, USIZE_MARKER}; }

Option<usize> ArgumentV1::as_usize() const {
  if (formatter != USIZE_MARKER) return None;
  return Some(*static_cast<const usize*>(value));
}

Result Write::write_char(char32_t c) {
  char buf[4];
  usize n = str::encode_utf8(c, buf);
  return write_str(Str(buf, n));
}

Result Write::write_fmt(const Arguments& args) { return write(*this, args); }

struct FormatterAccess {
  // Renders a compiled record: walks the literal, writing each run of text as one
  // piece and each placeholder through its argument's function. The literal was
  // accepted by the compile-time parser, so this reader mirrors it without checks.
  // Placeholders with options are read by `read_options`, out of line, so that the
  // loop over text and the option-free placeholders stays small.
  static Result write_compiled(Formatter& f, const Arguments& args) {
    const char* const s = args.format();
    const internal::ArgFns* const fns = args.fns();
    const void* const* const argv = args.argv();
    bool dirty = false;  // the formatter holds options from an earlier placeholder
    usize next_arg = 0;
    const char* piece = s;
    const char* p = s;
    for (;;) {
      char c = *p;
      if (c != '{' && c != '}') {
        if (c == '\0') break;
        ++p;
        continue;
      }
      if (p != piece) ZORV_TRY(f.put(Str(piece, usize(p - piece))));
      if (c == '}' || p[1] == '{') {  // "}}" or "{{": the next piece starts at the second brace
        piece = p + 1;
        p += 2;
        continue;
      }
      usize arg;
      u8 trait = 0;
      if (p[1] == '}' || (p[1] == ':' && p[3] == '}' && (p[2] == '?' || p[2] == 'e' || p[2] == 'E'))) {
        // "{}", "{:?}", "{:e}" or "{:E}": the next argument through one interface
        // with default options.
        trait = p[1] == '}'   ? u8(Trait::Display)
                : p[2] == '?' ? u8(Trait::Debug)
                : p[2] == 'e' ? u8(Trait::LowerExp)
                              : u8(Trait::UpperExp);
        p += p[1] == '}' ? 2 : 4;
        if (dirty) {
          f.reset();
          dirty = false;
        }
        arg = next_arg++;
      } else {
        p = read_options(p + 1, f, fns, argv, next_arg, arg, trait);
        dirty = true;
      }
      piece = p;
      ZORV_TRY(fns[arg].fns[trait](argv[arg], f));
    }
    if (p != piece) ZORV_TRY(f.put(Str(piece, usize(p - piece))));
    if (args.newline()) return f.put("\n");
    return Ok();
  }

  // Reads a placeholder after its '{' into `f`'s options, its argument and its
  // interface; returns the position after its '}'.
  [[gnu::noinline]] static const char* read_options(const char* p, Formatter& f, const internal::ArgFns* fns,
                                                     const void* const* argv, usize& next_arg, usize& arg_out,
                                                     u8& trait) {
    usize arg = 0;
    bool explicit_index = false;
    if (is_digit(*p)) {
      arg = number(&p);
      explicit_index = true;
    }
    f.reset();
    if (*p == ':') {
      ++p;
      if (*p != '}') {
        usize clen = utf8_len(*p);
        bool whole = true;  // the fill's bytes end before the literal does
        for (usize k = 1; k < clen; ++k)
          if (p[k] == '\0') whole = false;
        if (whole && p[clen] != '\0' && align_of(p[clen]) >= 0) {
          f.fill_ = decode(p, clen);
          f.align_ = u8(align_of(p[clen]));
          p += clen + 1;
        } else if (align_of(*p) >= 0) {
          f.align_ = u8(align_of(*p));
          ++p;
        }
      }
      if (*p == '+') f.flags_ |= FLAG_SIGN_PLUS, ++p;
      else if (*p == '-') f.flags_ |= FLAG_SIGN_MINUS, ++p;
      if (*p == '#') f.flags_ |= FLAG_ALTERNATE, ++p;
      if (*p == '0' && p[1] != '$') f.flags_ |= FLAG_SIGN_AWARE_ZERO_PAD, ++p;
      if (is_digit(*p)) {
        usize v = number(&p);
        if (*p == '$') {
          ++p;
          f.width_ = Some(fns[v].count(argv[v]));
        } else {
          f.width_ = Some(v);
        }
      }
      if (*p == '.') {
        ++p;
        if (*p == '*') {
          ++p;
          usize v = next_arg++;
          f.precision_ = Some(fns[v].count(argv[v]));
        } else {
          usize v = number(&p);
          if (*p == '$') {
            ++p;
            f.precision_ = Some(fns[v].count(argv[v]));
          } else {
            f.precision_ = Some(v);
          }
        }
      }
      if (*p != '}') {
        char t = *p++;
        if ((t == 'x' || t == 'X') && *p == '?') {
          ++p;
          trait = u8(Trait::Debug);
          f.flags_ |= t == 'x' ? FLAG_DEBUG_LOWER_HEX : FLAG_DEBUG_UPPER_HEX;
        } else {
          trait = u8(t == '?'   ? Trait::Debug
                     : t == 'x' ? Trait::LowerHex
                     : t == 'X' ? Trait::UpperHex
                     : t == 'o' ? Trait::Octal
                     : t == 'b' ? Trait::Binary
                     : t == 'e' ? Trait::LowerExp
                     : t == 'E' ? Trait::UpperExp
                                : Trait::Pointer);
        }
      }
    }
    arg_out = explicit_index ? arg : next_arg++;
    return p + 1;  // past '}'
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static usize number(const char** p) {
    usize v = 0;
    while (is_digit(**p)) v = v * 10 + usize(*(*p)++ - '0');
    return v;
  }
  static usize utf8_len(char c) {
    u8 b = u8(c);
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  }
  static char32_t decode(const char* s, usize len) {
    u32 b0 = u8(s[0]);
    if (len == 1) return b0;
    u32 v = b0 & (0x7Fu >> len);
    for (usize k = 1; k < len; ++k) v = (v << 6) | (u8(s[k]) & 0x3F);
    return v;
  }
  static int align_of(char a) { return a == '<' ? 0 : a == '>' ? 1 : a == '^' ? 2 : -1; }
};

Result write(Write& sink, const Arguments& args) { return internal::write_with_room(sink, nullptr, args); }

Result internal::write_with_room(Write& sink, Room* room, const Arguments& args) {
  Formatter f(sink, room);
  if (args.is_compiled()) return FormatterAccess::write_compiled(f, args);
  usize idx = 0;
  Slice<const Str> pieces = args.pieces();
  Slice<const ArgumentV1> argvs = args.args();
  if (args.specs() == nullptr) {
    usize n = argvs.len() < pieces.len() ? argvs.len() : pieces.len();
    for (usize i = 0; i < n; ++i) {
      Str piece = pieces.get_unchecked(i);
      if (!piece.is_empty()) ZORV_TRY(f.put(piece));
      ZORV_TRY(run(argvs.get_unchecked(i), f));
    }
    idx = n;
  } else {
    usize n = args.specs_len() < pieces.len() ? args.specs_len() : pieces.len();
    for (usize i = 0; i < n; ++i) {
      Str piece = pieces.get_unchecked(i);
      if (!piece.is_empty()) ZORV_TRY(f.put(piece));
      const ArgumentSpec& spec = args.specs()[i];
      f.fill_ = spec.fill;
      f.align_ = spec.align;
      f.flags_ = spec.flags;
      f.width_ = resolve(spec.width, argvs);
      f.precision_ = resolve(spec.precision, argvs);
      ZORV_TRY(run(argvs.get_unchecked(spec.position), f));
    }
    idx = n;
  }
  if (idx < pieces.len()) ZORV_TRY(f.put(pieces.get_unchecked(idx)));
  return Ok();
}

Formatter::Padding Formatter::padding(usize pad, Alignment default_align) const {
  Alignment a = align_ < ALIGN_UNKNOWN ? Alignment(align_) : default_align;
  switch (a) {
    case Alignment::Left:
      return {0, pad};
    case Alignment::Right:
      return {pad, 0};
    case Alignment::Center:
    default:
      return {pad / 2, (pad + 1) / 2};
  }
}

Result Formatter::write_fill(usize n) {
  if (n == 0) return Ok();  // the side of the content that alignment leaves bare
  if (fill_ < 0x80) {
    // A run of an ASCII fill goes out in chunks rather than one call per character.
    constexpr usize CHUNK = 32;
    char chunk[CHUNK];
    std::memset(chunk, int(fill_), sizeof chunk);
    if (room_ != nullptr) {
      // Straight into the room when it fits there as one chunk would; with scratch
      // for a whole chunk the store has a fixed size (no call), what lands past the
      // fill being scratch.
      char* const out = room_->pos;
      if (n <= CHUNK && room_->scratch() >= CHUNK && room_->fits(n)) {
        std::memcpy(out, chunk, CHUNK);
        room_->pos = out + n;
        return Ok();
      }
      if (n <= room_->len()) {
        std::memset(out, int(fill_), n);
        room_->pos = out + n;
        return Ok();
      }
    }
    while (n > 0) {
      usize k = n < sizeof chunk ? n : sizeof chunk;
      ZORV_TRY(put(Str(chunk, k)));
      n -= k;
    }
    return Ok();
  }
  for (usize i = 0; i < n; ++i) ZORV_TRY(buf_->write_char(fill_));
  return Ok();
}

Result Formatter::pad(Str s) {
  if (width_.is_none() && precision_.is_none()) return put(s);
  if (precision_.is_some()) s = Str(s.data(), str::char_prefix_len(s, *precision_));
  if (width_.is_none()) return put(s);
  usize count = str::count_chars(s);
  if (count >= *width_) return put(s);
  Padding p = padding(*width_ - count, Alignment::Left);
  ZORV_TRY(write_fill(p.pre));
  ZORV_TRY(put(s));
  return write_fill(p.post);
}

Result Formatter::pad_integral(bool is_nonnegative, Str prefix, Str digits) {
  // The common case: no width, no sign, no prefix.
  if (width_.is_none() && is_nonnegative && !(flags_ & (FLAG_SIGN_PLUS | FLAG_ALTERNATE)))
    return put(digits);
  usize width_needed = digits.len();
  Str sign;
  if (!is_nonnegative) sign = "-";
  else if (sign_plus()) sign = "+";
  width_needed += sign.len();
  bool use_prefix = alternate();
  if (use_prefix) width_needed += str::count_chars(prefix);

  auto write_prefix = [&]() -> Result {
    if (!sign.is_empty()) ZORV_TRY(put(sign));
    if (use_prefix) ZORV_TRY(put(prefix));
    return Ok();
  };

  if (width_.is_none() || width_needed >= *width_) {
    ZORV_TRY(write_prefix());
    return put(digits);
  }
  usize pad = *width_ - width_needed;
  if (sign_aware_zero_pad()) {
    char32_t old_fill = fill_;
    u8 old_align = align_;
    fill_ = U'0';
    align_ = u8(Alignment::Right);
    ZORV_TRY(write_prefix());
    ZORV_TRY(write_fill(pad));
    ZORV_TRY(put(digits));
    fill_ = old_fill;
    align_ = old_align;
    return Ok();
  }
  Padding p = padding(pad, Alignment::Right);
  ZORV_TRY(write_fill(p.pre));
  ZORV_TRY(write_prefix());
  ZORV_TRY(put(digits));
  return write_fill(p.post);
}

}  // namespace zorv::fmt
