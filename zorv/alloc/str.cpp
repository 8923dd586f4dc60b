#include "zorv/alloc/str.hpp"

#include "zorv/core/char/methods.hpp"
#include "zorv/core/str/iter.hpp"

namespace zorv::str {

namespace {

// Collects the mapped characters through a stack buffer, appending in batches.
class Appender {
 public:
  explicit Appender(String& out) : out_(out) {}
  ~Appender() { flush(); }
  void push(char32_t c) {
    if (n_ + 4 > sizeof buf_) flush();
    n_ += encode_utf8(c, buf_ + n_);
  }
  void push(const unicode::conversions::Mapping& m) {
    push(m[0]);
    if (m[1] != 0) {
      push(m[1]);
      if (m[2] != 0) push(m[2]);
    }
  }
  void flush() {
    out_.push_str(Str(buf_, n_));
    n_ = 0;
  }

 private:
  String& out_;
  char buf_[256];
  usize n_ = 0;
};

// Skipping Case_Ignorable characters, whether the next one exists and is Cased.
template <class Next>
bool cased_after_ignorable(Next next) {
  for (;;) {
    Option<char32_t> c = next();
    if (c.is_none()) return false;
    if (!char_::is_case_ignorable(*c)) return char_::is_cased(*c);
  }
}

// A capital sigma at byte `i` ends a word when a cased letter precedes it (across
// case-ignorable characters such as apostrophes and full stops) and none follows.
bool is_word_final(Str s, usize i) {
  Chars before(s.slice_unchecked(0, i));
  Chars after(s.slice_unchecked(i + 2, s.len() - (i + 2)));  // Σ is two bytes
  return cased_after_ignorable([&] { return before.next_back(); }) &&
         !cased_after_ignorable([&] { return after.next(); });
}

}  // namespace

String to_lowercase(Str s) {
  String out = String::with_capacity(s.len());
  {
    Appender app(out);
    CharIndices it(s);
    while (Option<CharIndex> ci = it.next()) {
      char32_t c = ci->c;
      if (c == U'Σ') app.push(is_word_final(s, ci->index) ? U'ς' : U'σ');
      else app.push(char_::lower_mapping(c));
    }
  }
  return out;
}

String to_uppercase(Str s) {
  String out = String::with_capacity(s.len());
  {
    Appender app(out);
    Chars it(s);
    while (Option<char32_t> c = it.next()) app.push(char_::upper_mapping(*c));
  }
  return out;
}

}  // namespace zorv::str
