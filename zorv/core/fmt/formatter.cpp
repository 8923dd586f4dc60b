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

Result write(Write& sink, const Arguments& args) {
  Formatter f(sink);
  usize idx = 0;
  Slice<const Str> pieces = args.pieces;
  if (args.specs == nullptr) {
    usize n = args.args.len() < pieces.len() ? args.args.len() : pieces.len();
    for (usize i = 0; i < n; ++i) {
      Str piece = pieces.get_unchecked(i);
      if (!piece.is_empty()) ZORV_TRY(sink.write_str(piece));
      ZORV_TRY(run(args.args.get_unchecked(i), f));
    }
    idx = n;
  } else {
    usize n = args.specs_len < pieces.len() ? args.specs_len : pieces.len();
    for (usize i = 0; i < n; ++i) {
      Str piece = pieces.get_unchecked(i);
      if (!piece.is_empty()) ZORV_TRY(sink.write_str(piece));
      const ArgumentSpec& spec = args.specs[i];
      f.fill_ = spec.fill;
      f.align_ = spec.align;
      f.flags_ = spec.flags;
      f.width_ = resolve(spec.width, args.args);
      f.precision_ = resolve(spec.precision, args.args);
      ZORV_TRY(run(args.args.get_unchecked(spec.position), f));
    }
    idx = n;
  }
  if (idx < pieces.len()) ZORV_TRY(sink.write_str(pieces.get_unchecked(idx)));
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
  if (fill_ < 0x80) {
    // A run of an ASCII fill goes out in chunks rather than one call per character.
    char chunk[32];
    std::memset(chunk, int(fill_), sizeof chunk);
    while (n > 0) {
      usize k = n < sizeof chunk ? n : sizeof chunk;
      ZORV_TRY(buf_->write_str(Str(chunk, k)));
      n -= k;
    }
    return Ok();
  }
  for (usize i = 0; i < n; ++i) ZORV_TRY(buf_->write_char(fill_));
  return Ok();
}

Result Formatter::pad(Str s) {
  if (width_.is_none() && precision_.is_none()) return buf_->write_str(s);
  if (precision_.is_some()) s = Str(s.data(), str::char_prefix_len(s, *precision_));
  if (width_.is_none()) return buf_->write_str(s);
  usize count = str::count_chars(s);
  if (count >= *width_) return buf_->write_str(s);
  Padding p = padding(*width_ - count, Alignment::Left);
  ZORV_TRY(write_fill(p.pre));
  ZORV_TRY(buf_->write_str(s));
  return write_fill(p.post);
}

Result Formatter::pad_integral(bool is_nonnegative, Str prefix, Str digits) {
  // The common case: no width, no sign, no prefix.
  if (width_.is_none() && is_nonnegative && !(flags_ & (FLAG_SIGN_PLUS | FLAG_ALTERNATE)))
    return buf_->write_str(digits);
  usize width_needed = digits.len();
  char32_t sign = 0;
  if (!is_nonnegative) {
    sign = U'-';
    ++width_needed;
  } else if (sign_plus()) {
    sign = U'+';
    ++width_needed;
  }
  bool use_prefix = alternate();
  if (use_prefix) width_needed += str::count_chars(prefix);

  auto write_prefix = [&]() -> Result {
    if (sign) ZORV_TRY(buf_->write_char(sign));
    if (use_prefix) ZORV_TRY(buf_->write_str(prefix));
    return Ok();
  };

  if (width_.is_none() || width_needed >= *width_) {
    ZORV_TRY(write_prefix());
    return buf_->write_str(digits);
  }
  usize pad = *width_ - width_needed;
  if (sign_aware_zero_pad()) {
    char32_t old_fill = fill_;
    u8 old_align = align_;
    fill_ = U'0';
    align_ = u8(Alignment::Right);
    ZORV_TRY(write_prefix());
    ZORV_TRY(write_fill(pad));
    ZORV_TRY(buf_->write_str(digits));
    fill_ = old_fill;
    align_ = old_align;
    return Ok();
  }
  Padding p = padding(pad, Alignment::Right);
  ZORV_TRY(write_fill(p.pre));
  ZORV_TRY(write_prefix());
  ZORV_TRY(buf_->write_str(digits));
  return write_fill(p.post);
}

}  // namespace zorv::fmt
