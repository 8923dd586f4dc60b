#include "zorv/std/backtrace_rs/symbolize.hpp"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

#include "zorv/alloc/vec.hpp"
#include "zorv/core/fmt/traits.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/core/str/lossy.hpp"
#include "zorv/std/backtrace_rs/symbolize/cache.hpp"

namespace zorv::backtrace_rs {

fmt::Result BytesOrWideString::fmt_debug(fmt::Formatter& f) const {
  if (kind == Kind::Bytes) return f.debug_tuple("Bytes").field(bytes).finish();
  return f.debug_tuple("Wide").field(wide).finish();
}

// ---- names ------------------------------------------------------------------------

SymbolName::SymbolName(Slice<const u8> bytes) : bytes_(bytes) {
  // Only "_Z" names are mangled C++ names: the demangler would also read a plain C
  // name such as "f" as a type ("float").
  if (bytes.len() < 2 || bytes[0] != '_' || bytes[1] != 'Z') return;
  if (str::from_utf8(bytes).is_err()) return;
  // The demangler wants a NUL-terminated string.
  Vec<u8> cstr = Vec<u8>::with_capacity(bytes.len() + 1);
  cstr.extend_from_slice(bytes);
  cstr.push(0);
  int status = 0;
  char* out = abi::__cxa_demangle(reinterpret_cast<const char*>(cstr.data()), nullptr, nullptr, &status);
  if (status == 0 && out != nullptr) demangled_ = Some(String::from(Str(out)));
  std::free(out);
}

Option<Str> SymbolName::as_str() const {
  if (demangled_) return Some(demangled_->as_str());
  auto text = str::from_utf8(bytes_);
  if (text.is_ok()) return Some(text.unwrap());
  return None;
}

namespace {

// Writes `bytes` as text, each invalid UTF-8 sequence as U+FFFD, every piece through
// `piece` (Display or Debug of a string).
fmt::Result format_lossy(Slice<const u8> bytes, fmt::Formatter& f, fmt::Result (*piece)(Str, fmt::Formatter&)) {
  for (str::lossy::Utf8LossyChunk chunk : str::lossy::Utf8Lossy::from_bytes(bytes).chunks()) {
    if (chunk.valid.len() != 0)
      if (auto r = piece(chunk.valid, f); r.is_err()) return r;
    if (chunk.broken.len() != 0)
      if (auto r = piece("\xEF\xBF\xBD", f); r.is_err()) return r;
  }
  return Ok();
}

}  // namespace

fmt::Result SymbolName::fmt_display(fmt::Formatter& f) const {
  if (demangled_) {
    if (f.alternate()) return f.write_str(short_demangled_name(demangled_->as_str()).as_str());
    return f.write_str(demangled_->as_str());
  }
  return format_lossy(bytes_, f, &fmt::display_str);
}

fmt::Result SymbolName::fmt_debug(fmt::Formatter& f) const {
  if (demangled_) {
    if (f.alternate()) return fmt::debug_str(short_demangled_name(demangled_->as_str()).as_str(), f);
    return fmt::debug_str(demangled_->as_str(), f);
  }
  return format_lossy(bytes_, f, &fmt::debug_str);
}

// ---- the short form of a demangled name ---------------------------------------------
//
// The demangled text is read as a sequence of top-level pieces: plain characters,
// "::", spaces, and bracketed groups (parameter lists, template argument lists,
// "[...]" tags, "{...}" lambdas and unnamed types, "(anonymous namespace)"), with
// the operator names ("operator()", "operator<<", "operator new[]", "operator bool")
// taken whole, since their brackets are not brackets.

namespace {

enum class Piece : u8 { Char, Scope, Space, Params, Template, Tag, Brace, Anon, Operator };

struct Token {
  Piece kind;
  usize start;
  usize end;
};

bool is_ident(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

bool starts_at(Str s, usize i, Str word) {
  return i + word.len() <= s.len() && std::memcmp(s.data() + i, word.data(), word.len()) == 0;
}

// Whether "operator" at `i` is the keyword (not part of a longer identifier).
bool operator_at(Str s, usize i) {
  if (s.data()[i] != 'o' || !starts_at(s, i, "operator")) return false;
  if (i > 0 && is_ident(s.data()[i - 1])) return false;
  return i + 8 == s.len() || !is_ident(s.data()[i + 8]);
}

// The end of the bracketed group opening at `i`: nested brackets of every kind are
// counted, "->" is not a closing bracket, and operator names are skipped whole.
usize group_end(Str s, usize i);

// The end of the operator name whose keyword starts at `i`.
usize operator_end(Str s, usize i) {
  usize j = i + 8;
  if (j < s.len() && s.data()[j] == ' ') {
    // "operator new", "operator delete[]", or a conversion "operator unsigned long":
    // the name runs up to the parameter list.
    ++j;
    while (j < s.len() && s.data()[j] != '(') {
      if (s.data()[j] == '<') {
        j = group_end(s, j);
      } else {
        ++j;
      }
    }
    return j;
  }
  if (starts_at(s, j, "()") || starts_at(s, j, "[]")) return j + 2;
  static constexpr Str SYMBOLS = "+-*/%^&|~!=<>,";
  while (j < s.len()) {
    bool sym = false;
    for (char c : SYMBOLS)
      if (s.data()[j] == c) sym = true;
    if (!sym) break;
    ++j;
  }
  return j;
}

usize group_end(Str s, usize i) {
  usize depth = 0;
  usize j = i;
  while (j < s.len()) {
    char c = s.data()[j];
    if (operator_at(s, j)) {
      j = operator_end(s, j);
      continue;
    }
    if (c == '(' || c == '<' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}' || (c == '>' && !(j > 0 && s.data()[j - 1] == '-'))) {
      if (depth > 0) --depth;
      if (depth == 0) return j + 1;
    }
    ++j;
  }
  return s.len();
}

Vec<Token> tokenize(Str s) {
  Vec<Token> tokens = Vec<Token>::with_capacity(16);
  usize i = 0;
  while (i < s.len()) {
    char c = s.data()[i];
    Token t{Piece::Char, i, i + 1};
    if (operator_at(s, i)) {
      t = {Piece::Operator, i, operator_end(s, i)};
    } else if (starts_at(s, i, "::")) {
      t = {Piece::Scope, i, i + 2};
    } else if (c == ' ') {
      t = {Piece::Space, i, i + 1};
    } else if (starts_at(s, i, "(anonymous namespace)")) {
      t = {Piece::Anon, i, i + 21};
    } else if (c == '(') {
      t = {Piece::Params, i, group_end(s, i)};
    } else if (c == '<') {
      t = {Piece::Template, i, group_end(s, i)};
    } else if (c == '[') {
      t = {Piece::Tag, i, group_end(s, i)};
    } else if (c == '{') {
      t = {Piece::Brace, i, group_end(s, i)};
    }
    // Runs of plain characters are one piece.
    if (t.kind == Piece::Char && !tokens.is_empty() && tokens[tokens.len() - 1].kind == Piece::Char) {
      tokens[tokens.len() - 1].end = t.end;
    } else {
      tokens.push(t);
    }
    i = t.end;
  }
  return tokens;
}

// Template argument lists longer than this are written as "<...>".
constexpr usize TEMPLATE_ARGS_SHOWN = 32;

}  // namespace

String short_demangled_name(Str s) {
  Vec<Token> tokens = tokenize(s);
  // A template function's name is preceded by its return type: everything up to the
  // last top-level space before the first parameter list.
  usize first = 0;
  usize params = tokens.len();
  for (usize k = 0; k < tokens.len(); ++k) {
    if (tokens.data()[k].kind == Piece::Params) {
      params = k;
      break;
    }
  }
  if (params < tokens.len()) {
    for (usize k = 0; k < params; ++k)
      if (tokens.data()[k].kind == Piece::Space) first = k + 1;
  }

  Vec<u8> out = Vec<u8>::with_capacity(s.len());
  auto push = [&out](Str text) { out.extend_from_slice(Slice<const u8>(text.bytes(), text.len())); };
  for (usize k = first; k < tokens.len(); ++k) {
    const Token& t = tokens.data()[k];
    Str text(s.data() + t.start, t.end - t.start);
    switch (t.kind) {
      case Piece::Params:
        // The parameter list and its qualifiers (" const", " &&", " [clone .cold]")
        // up to the next scope.
        while (k + 1 < tokens.len() && tokens.data()[k + 1].kind != Piece::Scope) ++k;
        break;
      case Piece::Tag:
        break;
      case Piece::Template:
        push(text.len() > TEMPLATE_ARGS_SHOWN ? Str("<...>") : text);
        break;
      default:
        push(text);
        break;
    }
  }
  // A space left in front of a dropped tag.
  while (out.len() > 0 && out[out.len() - 1] == ' ') out.truncate(out.len() - 1);
  return String::from_utf8_unchecked(std::move(out));
}

// ---- symbols ------------------------------------------------------------------------

Option<SymbolName> Symbol::name() const {
  if (!name_) return None;
  return Some(SymbolName(*name_));
}

Option<BytesOrWideString> Symbol::filename_raw() const {
  if (kind_ != Kind::Frame || !file_) return None;
  return Some(BytesOrWideString::from_bytes(*file_));
}

fmt::Result Symbol::fmt_debug(fmt::Formatter& f) const {
  fmt::DebugStruct d = f.debug_struct("Symbol");
  Option<SymbolName> n = name();
  if (n) d.field("name", *n);
  if (auto a = addr()) d.field("addr", reinterpret_cast<const void*>(*a));
  if (line_) d.field("lineno", *line_);
  return d.finish();
}

void resolve_unsynchronized_erased(usize addr, void (*callback)(void*, const Symbol&), void* data) {
  internal::resolve(addr, callback, data);
}

}  // namespace zorv::backtrace_rs
