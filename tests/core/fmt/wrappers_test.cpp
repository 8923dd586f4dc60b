// Debug forms of Option and Result, plain and pretty.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"

namespace {

using namespace zorv;
using fmt::Formatter;
using zorv_test::debug;

// The # in the format string asks for the multi-line form, in which nested content is indented
// four spaces per level and followed by a comma.
template <class T>
std::string pretty(const T& v) {
  return zorv_test::str(zorv::format("{:#?}", v));
}

// A struct's Debug form written by the builders, to nest inside an Option.
struct FooAb {
  fmt::Result fmt_debug(Formatter& f) const { return f.debug_struct("Foo").field("a", 1).field("b", 2).finish(); }
};
FooAb foo_ab() { return FooAb{}; }

TEST(DebugWrappers, OptionAndResult) {
  using R = zorv::Result<int, Str>;
  // Format options treat a payload and a bare name differently, as the last case shows: {:x?}
  // reaches the value inside Some, so 255 prints as ff, while {:>5?} leaves None at its four
  // characters instead of padding it to five. None also stays on one line in the pretty form,
  // having no payload to indent.
  const std::pair<std::string, const char*> cases[] = {
      {debug(Option<int>(Some(3))), "Some(3)"},
      {debug(Option<int>(None)), "None"},
      {debug(Option<Str>(Some(Str("a")))), "Some(\"a\")"},
      {debug(Option<Option<int>>(Some(Option<int>(None)))), "Some(None)"},
      {debug(R(Ok(5))), "Ok(5)"},
      {debug(R(Err(Str("bad")))), "Err(\"bad\")"},
      {debug(fmt::Result(Ok())), "Ok(())"},
      {debug(fmt::Result(Err(fmt::Error{}))), "Err(Error)"},
      {pretty(Option<int>(Some(3))), "Some(\n    3,\n)"},
      {pretty(Option<int>(None)), "None"},
      {pretty(Option<decltype(foo_ab())>(Some(foo_ab()))), "Some(\n    Foo {\n        a: 1,\n        b: 2,\n    },\n)"},
      {std::string(std::string_view(zorv::format("{:x?}|{:>5?}", Option<int>(Some(255)), Option<int>(None)))),
       "Some(ff)|None"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

}  // namespace
