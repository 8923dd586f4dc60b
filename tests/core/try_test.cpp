// ZORV_TRY: as a statement and as an expression, what it moves and what it leaves,
// and the error conversion through `Err` on the way out.
#include <gtest/gtest.h>

#include <string>

#include "zorv/alloc/string.hpp"
#include "zorv/core/result.hpp"

namespace {

using namespace zorv;

Result<int, int> number(bool ok) {
  if (ok) return Ok(20);
  return Err(-1);
}
Result<Unit, int> step(bool ok, int* ran) {
  ++*ran;
  if (ok) return Ok();
  return Err(-2);
}

// Both forms in one function; `ran` counts the steps that ran before the first error.
Result<int, int> pipeline(bool a, bool b, bool c, int* ran) {
  int n = ZORV_TRY(number(a)) + 1;  // an operand
  ZORV_TRY(step(b, ran));           // a statement
  if (n > 0) ZORV_TRY(step(c, ran));
  return Ok(n * 2 + ZORV_TRY(number(true)));
}

TEST(Try, YieldsTheOkValueOrReturnsTheFirstError) {
  struct {
    bool a, b, c;
    bool ok;
    int value;  // the Ok value or the error
    int ran;
  } cases[] = {
      {true, true, true, true, 62, 2},
      {false, true, true, false, -1, 0},
      {true, false, true, false, -2, 1},
      {true, true, false, false, -2, 2},
  };
  for (const auto& c : cases) {
    int ran = 0;
    Result<int, int> r = pipeline(c.a, c.b, c.c, &ran);
    EXPECT_EQ(r.is_ok(), c.ok);
    EXPECT_EQ(r.is_ok() ? r.value() : r.error(), c.value);
    EXPECT_EQ(ran, c.ran);
  }
}

Result<String, int> text(bool ok) {
  if (ok) return Ok(String::from("moved out"));
  return Err(7);
}
struct Wide {
  long code;
  Wide(int c) : code(c) {}
};

// A move-only value comes out of a temporary result; the error converts to the
// enclosing function's error type.
Result<usize, Wide> length(bool ok) {
  String s = ZORV_TRY(text(ok));
  return Ok(s.len());
}

// A named result of a move-only value works as a statement and as a reference.
Result<usize, Wide> named_move_only(bool ok) {
  Result<String, int> r = text(ok);
  ZORV_TRY(r);
  String& s = ZORV_TRY(r);
  return Ok(s.len() + r.value().len());
}

TEST(Try, NamedMoveOnlyResult) {
  EXPECT_EQ(named_move_only(true).value(), 18u);
  EXPECT_EQ(named_move_only(false).error().code, 7);
}

TEST(Try, MovesOutOfATemporaryAndConvertsTheError) {
  EXPECT_EQ(length(true).value(), 9u);
  EXPECT_EQ(length(false).error().code, 7);
}

// A named result stays usable (its value is read in place); std::move hands the
// value over.
Result<std::string, int> from_named(Result<std::string, int>& named, bool move) {
  if (move) return Ok(ZORV_TRY(std::move(named)));
  return Ok(ZORV_TRY(named));
}

TEST(Try, ReadsANamedResultInPlaceUnlessMoved) {
  Result<std::string, int> named = Ok(std::string(40, 'x'));
  EXPECT_EQ(from_named(named, false).value(), std::string(40, 'x'));
  EXPECT_EQ(named.value(), std::string(40, 'x'));
  EXPECT_EQ(from_named(named, true).value(), std::string(40, 'x'));
  EXPECT_TRUE(named.value().empty());  // moved from

  Result<std::string, int> failed = Err(5);
  EXPECT_EQ(from_named(failed, false).error(), 5);
}

}  // namespace
