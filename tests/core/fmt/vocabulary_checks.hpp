// The interfaces of the built-in types, checked in a file that has included exactly
// one formatting header (the *_only_test.cpp files include that header, then this
// one, and nothing else of the library). Whichever header a file includes, each
// built-in type must implement the same interfaces: a type whose interfaces differed
// between two files would break the one-definition rule.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace {

namespace vocabulary {

using zorv::Err;
using zorv::i128;
using zorv::i8;
using zorv::None;
using zorv::Ok;
using zorv::Option;
using zorv::Some;
using zorv::Str;
using zorv::u128;
using zorv::u32;
using zorv::Unit;
using zorv::fmt::Alignment;
using zorv::fmt::Arguments;
using zorv::fmt::Binary;
using zorv::fmt::Debug;
using zorv::fmt::Display;
using zorv::fmt::Error;
using zorv::fmt::FLAG_DEBUG_LOWER_HEX;
using zorv::fmt::FmtFn;
using zorv::fmt::Formatter;
using zorv::fmt::Implements;
using zorv::fmt::LowerExp;
using zorv::fmt::LowerHex;
using zorv::fmt::Octal;
using zorv::fmt::Pointer;
using zorv::fmt::Trait;
using zorv::fmt::UpperExp;
using zorv::fmt::UpperHex;
using FmtResult = zorv::fmt::Result;

template <template <class> class Tr, class... Ts>
inline constexpr bool ALL = (Implements<Tr, Ts> && ...);
template <template <class> class Tr, class... Ts>
inline constexpr bool NONE = (!Implements<Tr, Ts> && ...);

#define ZORV_VOCABULARY_INTEGERS \
  signed char, short, int, long, long long, unsigned char, unsigned short, unsigned, unsigned long, \
      unsigned long long, i128, u128
static_assert(ALL<Display, ZORV_VOCABULARY_INTEGERS> && ALL<Debug, ZORV_VOCABULARY_INTEGERS> &&
              ALL<LowerHex, ZORV_VOCABULARY_INTEGERS> && ALL<UpperHex, ZORV_VOCABULARY_INTEGERS> &&
              ALL<Octal, ZORV_VOCABULARY_INTEGERS> && ALL<Binary, ZORV_VOCABULARY_INTEGERS> &&
              ALL<LowerExp, ZORV_VOCABULARY_INTEGERS> && ALL<UpperExp, ZORV_VOCABULARY_INTEGERS> &&
              NONE<Pointer, ZORV_VOCABULARY_INTEGERS>);
#undef ZORV_VOCABULARY_INTEGERS

static_assert(ALL<Display, double, float> && ALL<Debug, double, float> && ALL<LowerExp, double, float> &&
              ALL<UpperExp, double, float> && NONE<LowerHex, double, float> && NONE<Binary, double, float>);

// Text and characters: Display and Debug, no numeric forms.
static_assert(ALL<Display, Str, const char*, char*, char[6], std::string_view, char, char8_t, char32_t, bool> &&
              ALL<Debug, Str, const char*, char*, char[6], std::string_view, char, char8_t, char32_t, bool> &&
              NONE<LowerHex, Str, const char*, char, bool>);

// Pointers have their address; `nullptr` is no text (a view made from it would
// read through null).
static_assert(ALL<Pointer, const void*, int*, const char*> && ALL<Debug, const void*, int*, std::nullptr_t>);
static_assert(NONE<Display, std::nullptr_t, const void*, int*>);

// Option and Result have Debug when their payloads do, and no Display.
struct NoForms {};
static_assert(ALL<Debug, Option<int>, Option<double>, Option<Option<u128>>, zorv::Result<int, Str>,
                  zorv::Result<Unit, Error>, Option<zorv::Result<float, char>>>);
static_assert(NONE<Display, Option<int>, zorv::Result<int, Str>>);
static_assert(NONE<Debug, Option<NoForms>, zorv::Result<int, NoForms>, zorv::Result<NoForms, int>>);

// The engine's own types.
static_assert(ALL<Display, Error, Arguments> && ALL<Debug, Error, Arguments, Unit, Alignment>);

// A sink that keeps what it is given.
class StringSink final : public zorv::fmt::Write {
 public:
  FmtResult write_str(Str s) override {
    out.append(s.data(), s.len());
    return Ok();
  }
  std::string out;
};

// Runs the formatting function this file's dispatch picks for `T` and interface `t`.
template <Trait t, class T>
std::string render(const T& value, u32 flags = 0) {
  StringSink sink;
  Formatter f(sink);
  f.set_flags(flags);
  // Not a static_assert: comparing a function's address is not a constant
  // expression under the sanitizers.
  constexpr FmtFn fn = zorv::fmt::internal::trait_fn<T>(t);
  if (fn == nullptr) return "<no formatting function>";
  if (fn(&value, f).is_err()) return "<error>";
  return sink.out;
}

// What the forms of the built-in types write when dispatched from this file, as
// "got|expected" pairs.
struct Case {
  std::string got;
  std::string_view expected;
};
inline void expect_built_in_forms() {
  const Case cases[] = {
      {render<Trait::Debug>(42), "42"},
      {render<Trait::Debug>(255, FLAG_DEBUG_LOWER_HEX), "ff"},
      {render<Trait::LowerHex>(u128(1) << 100), "10000000000000000000000000"},
      {render<Trait::Binary>(i8(-1)), "11111111"},
      {render<Trait::UpperExp>(1500u), "1.5E3"},
      {render<Trait::Display>(0.5), "0.5"},
      {render<Trait::Debug>(1.0f), "1.0"},
      {render<Trait::LowerExp>(1234.5), "1.2345e3"},
      {render<Trait::Debug>(Option<int>(Some(3))), "Some(3)"},
      {render<Trait::Debug>(Option<double>(None)), "None"},
      {render<Trait::Debug>(zorv::Result<int, Str>(Err(Str("no")))), "Err(\"no\")"},
      {render<Trait::Debug>(zorv::Result<Option<char>, int>(Ok(Some('x')))), "Ok(Some('x'))"},
      {render<Trait::Debug>(Str("a\"b")), "\"a\\\"b\""},
      {render<Trait::Display>(true), "true"},
      {render<Trait::Debug>(nullptr), "0x0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// The debug builders are part of every formatting header too.
struct Point {
  int x;
  double y;
  FmtResult fmt_debug(Formatter& f) const { return f.debug_struct("Point").field("x", x).field("y", y).finish(); }
};
static_assert(Implements<Debug, Point> && Implements<Debug, Option<Point>> && !Implements<Display, Point>);

inline void expect_builders() {
  EXPECT_EQ(render<Trait::Debug>(Point{1, 2.5}), "Point { x: 1, y: 2.5 }");
  EXPECT_EQ(render<Trait::Debug>(Option<Point>(Some(Point{-1, 0.0}))), "Some(Point { x: -1, y: 0.0 })");
}

}  // namespace vocabulary

}  // namespace
