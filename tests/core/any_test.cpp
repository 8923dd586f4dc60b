#include "zorv/core/any.hpp"

#include <gtest/gtest.h>

#include "zorv/alloc/string.hpp"

// Named types outside an anonymous namespace, whose spelling the compilers differ on.
namespace any_test {
struct Plain {};
template <class T>
struct Wrapped {};
}  // namespace any_test

namespace {

using any_test::Plain;
using any_test::Wrapped;

using zorv::any::type_id;
using zorv::any::internal::name_hash;

// The library and a program may come from different compilers, which spell type
// names differently in their signatures ("long unsigned int" / "unsigned long",
// "const char*" / "const char *"). A type's id is the hash of one spelling for both,
// so these hold under every supported compiler (the test suite is built with each).
TEST(TypeId, IsTheSameUnderEveryCompiler) {
  struct Case {
    zorv::u64 id;
    const char* spelling;
  };
  const Case cases[] = {
      {type_id<zorv::String>().t, "zorv::String"},
      {type_id<zorv::Str>().t, "zorv::Str"},
      {type_id<Plain>().t, "any_test::Plain"},
      {type_id<Wrapped<int>>().t, "any_test::Wrapped<int>"},
      {type_id<const char*>().t, "constchar*"},
      {type_id<unsigned long>().t, "unsigned long"},
      {type_id<zorv::u64>().t, "unsigned long"},
      {type_id<long long>().t, "long long"},
      {type_id<int>().t, "int"},
      {type_id<bool>().t, "bool"},
      {type_id<double>().t, "double"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.id, name_hash(c.spelling)) << c.spelling;
}

TEST(TypeId, TellsTypesApart) {
  EXPECT_NE(type_id<zorv::String>(), type_id<zorv::Str>());
  EXPECT_NE(type_id<long>(), type_id<long long>());
  EXPECT_NE(type_id<unsigned>(), type_id<int>());
  EXPECT_NE(type_id<Wrapped<int>>(), type_id<Wrapped<long>>());
  EXPECT_NE(type_id<const char*>(), type_id<char*>());
  EXPECT_EQ(type_id<zorv::u8>(), type_id<unsigned char>());
}

}  // namespace
