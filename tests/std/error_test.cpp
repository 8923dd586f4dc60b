// The error interface: its defaults and type identity, source chains, and boxed
// errors made from strings.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/error.hpp"
#include "zorv/std/io/error.hpp"

using zorv::Option;
using zorv::Str;
using zorv::String;
using zorv::error::BoxError;
using zorv::error::DynError;
using zorv::io::Error;
using zorv::io::ErrorKind;
using zorv_test::debug;
using zorv_test::display;

namespace {

// A user error with a source, as a program would write one.
struct Wrapped {
  Error io;
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const { return f.pad("wrapped failure"); }
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const { return f.write_str("Wrapped"); }
  Option<DynError> source() const { return zorv::Some(DynError(io)); }
  Str description() const { return "wrapped"; }
};

// Counts live instances, to see that boxes free what they own exactly once.
struct Counted {
  static inline int live = 0;
  int id;
  explicit Counted(int i) : id(i) { ++live; }
  Counted(Counted&& o) noexcept : id(o.id) { ++live; }
  ~Counted() { --live; }
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const { return zorv::write(f, "counted {}", id); }
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const { return f.debug_tuple("Counted").field(id).finish(); }
};

}  // namespace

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
