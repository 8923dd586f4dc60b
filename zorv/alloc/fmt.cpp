#include "zorv/alloc/fmt.hpp"

#include "zorv/alloc/raw_vec.hpp"

namespace zorv::fmt {

namespace {
// Renders into a stack buffer first and allocates the string once at the end. The
// capacity it ends with is the one growing the string piece by piece would have
// given (the estimate, then the vector growth policy), so the result is the same as
// writing into the string directly, with one allocation instead of several.
class StagedString final : public Write {
 public:
  explicit StagedString(usize capacity) : cap_(capacity) {}

  Result write_str(Str s) override {
    grow_for(s.len());
    if (spilled_) {
      out_.push_str(s);
    } else if (len_ + s.len() <= sizeof stack_) {
      std::memcpy(stack_ + len_, s.data(), s.len());
    } else {
      spill();
      out_.push_str(s);
    }
    len_ += s.len();
    return Ok();
  }

  String finish() && {
    if (spilled_) return std::move(out_);
    String s = String::with_capacity(cap_);
    s.push_str(Str(stack_, len_));
    return s;
  }

 private:
  // The string's capacity after reserving room for n more bytes.
  void grow_for(usize n) {
    if (cap_ - len_ >= n) return;
    cap_ = raw_vec::amortized_capacity(cap_, len_ + n, 1);
  }
  void spill() {
    out_ = String::with_capacity(cap_);
    out_.push_str(Str(stack_, len_));
    spilled_ = true;
  }

  char stack_[256];
  usize len_ = 0;
  usize cap_;
  bool spilled_ = false;
  String out_;
};
}  // namespace

String format(const Arguments& args) {
  if (args.is_compiled()) {
    // A compiled record from elsewhere than `zorv::format`: measure its literal text.
    usize text = 0, first_empty = 0, placeholders = 0;
    const char* s = args.format();
    for (usize i = 0; s[i] != '\0'; ++i) {
      if (s[i] == '{' && s[i + 1] != '{') {
        if (placeholders++ == 0 && text == 0) first_empty = 1;
        while (s[i] != '}') ++i;
      } else {
        if (s[i] == '{' || s[i] == '}') ++i;  // an escaped brace prints one
        ++text;
      }
    }
    if (args.newline()) ++text;
    usize capacity = text;
    if (placeholders != 0) capacity = first_empty && text < 16 ? 0 : 2 * text;
    return internal::format_with_capacity(args, capacity);
  }
  usize pieces_len = 0;
  for (Str p : args.pieces()) pieces_len += p.len();
  usize capacity = pieces_len;
  if (args.args().len() != 0) {
    // Leading placeholder with little literal text: no useful estimate.
    if (args.pieces()[0].is_empty() && pieces_len < 16) capacity = 0;
    else if (__builtin_mul_overflow(pieces_len, usize(2), &capacity)) capacity = 0;
  }
  return internal::format_with_capacity(args, capacity);
}

String internal::format_with_capacity(const Arguments& args, usize capacity) {
  StagedString staged(capacity);
  write(staged, args).expect("a formatting trait implementation returned an error");
  return std::move(staged).finish();
}

String to_string_erased(const void* value, FmtFn display) {
  String s;
  StringWriter w(s);
  Formatter f(w);
  display(value, f).expect("a Display implementation returned an error unexpectedly");
  return s;
}

}  // namespace zorv::fmt
