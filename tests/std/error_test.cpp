// The error interface: its defaults and type identity, source chains, and boxed
// errors made from strings.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/std/error_support.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/error.hpp"
#include "zorv/std/io/error.hpp"

using namespace error_test;

TEST(ErrorInterface, DefaultsAndTypeIdentity) {
  Counted c(1);
  DynError d(c);
  EXPECT_TRUE(d.source().is_none());
  EXPECT_TRUE(d.cause().is_none());
  EXPECT_EQ(d.backtrace(), nullptr);
  EXPECT_EQ(std::string_view(d.description()), "");
  EXPECT_TRUE(d.is<Counted>());
  EXPECT_FALSE(d.is<Wrapped>());
  EXPECT_EQ(d.type_id(), zorv::any::type_id<Counted>());
  EXPECT_EQ(d.downcast_ref<Counted>(), &c);
  EXPECT_EQ(display(d), "counted 1");
  EXPECT_EQ(debug(d), "Counted(1)");
}

TEST(ErrorInterface, ChainWalksSources) {
  Wrapped outer{Error(ErrorKind::Other, Wrapped{Error::from_raw_os_error(EPIPE)})};
  std::vector<std::string> seen;
  for (DynError link : DynError(outer).chain()) seen.push_back(display(link));
  // outer Wrapped -> io::Error (Custom holding a Wrapped) -> that Wrapped's own source
  // (the Custom error forwards its inner error's source) -> none.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "wrapped failure");
  EXPECT_EQ(seen[1], "wrapped failure");  // the Custom io::Error displays its inner error
  EXPECT_EQ(seen[2], std::string(std::strerror(EPIPE)) + " (os error 32)");

  zorv::error::Chain chain = DynError(outer).chain();
  EXPECT_EQ(debug(chain), "Chain { current: Some(Wrapped) }");
  EXPECT_TRUE(chain.next().is_some());
  EXPECT_TRUE(chain.next().is_some());
  EXPECT_TRUE(chain.next().is_some());
  EXPECT_TRUE(chain.next().is_none());
  EXPECT_EQ(debug(chain), "Chain { current: None }");
}

TEST(ErrorInterface, BoxedStringErrorForms) {
  BoxError a = BoxError::from("tab\there");
  EXPECT_EQ(display(a), "tab\there");
  EXPECT_EQ(debug(a), "\"tab\\there\"");
  EXPECT_EQ(std::string_view(a.description()), "tab\there");
  EXPECT_TRUE(a.source().is_none());
  BoxError b = BoxError::from(String::from("owned"));
  EXPECT_EQ(display(b), "owned");
  EXPECT_EQ(a.type_id(), b.type_id());
}
