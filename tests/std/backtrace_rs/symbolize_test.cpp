// Symbol names (demangled, short and lossy forms), symbols and the resolver on this
// test binary's own functions.
#include "zorv/std/backtrace_rs/symbolize.hpp"

#include <gtest/gtest.h>

#include <string>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/sys_common/backtrace.hpp"

namespace {

using zorv::backtrace_rs::SymbolName;

// Feeds symbol names and code addresses to the symbolizer and compares the text that comes back.
// Small helpers turn a string into a byte slice and print a SymbolName as {} (full), {:#} (short)
// and {:?} (quoted), and the table tests send every row through all three. The resolver test
// instead looks up a function compiled into this binary, holding the backtrace lock meanwhile.
zorv::Slice<const zorv::u8> bytes_of(const std::string& s) {
  return {reinterpret_cast<const zorv::u8*>(s.data()), s.size()};
}

std::string display(const SymbolName& n) { return std::string(zorv::format("{}", n).as_str()); }
std::string alternate(const SymbolName& n) { return std::string(zorv::format("{:#}", n).as_str()); }
std::string debug(const SymbolName& n) { return std::string(zorv::format("{:?}", n).as_str()); }

}  // namespace

namespace bt_unit {
// The named namespace makes the printed name exactly bt_unit::resolvable_function; an unnamed one
// would add its own prefix. noinline keeps a separate body at the address being looked up.
[[gnu::noinline]] int resolvable_function(int x) {
  asm volatile("" ::: "memory");
  return x + 1;
}
}  // namespace bt_unit

TEST(SymbolName, MangledNamesDemangleAndTheShortFormDropsParametersAndLongTemplates) {
  struct Case {
    const char* mangled;
    const char* full;
    const char* short_form;
  } cases[] = {
      {"_ZN7bt_test6middleEi", "bt_test::middle(int)", "bt_test::middle"},
      {"_Z3runv", "run()", "run"},
      // A template function: its return type goes too.
      {"_ZN4zorv9panicking15panic_formattedIJiEEEvRKNS_3fmt12FormatStringIJiEEEDpRKT_",
       "void zorv::panicking::panic_formatted<int>(zorv::fmt::FormatString<int> const&, int const&)",
       "zorv::panicking::panic_formatted<int>"},
      // Qualifiers after the parameters, operator names with brackets of their own.
      {"_ZNK4zorv3Str3lenEv", "zorv::Str::len() const", "zorv::Str::len"},
      {"_ZN3FooclEv", "Foo::operator()()", "Foo::operator()"},
      {"_ZN3FooltERKS_", "Foo::operator<(Foo const&)", "Foo::operator<"},
      {"_ZN3FoocvbEv", "Foo::operator bool()", "Foo::operator bool"},
      // A lambda: the enclosing function's parameters go, the lambda stays.
      {"_ZZ4mainENKUlvE_clEv", "main::{lambda()#1}::operator()() const", "main::{lambda()#1}::operator()"},
      {"_ZN12_GLOBAL__N_13fooEv", "(anonymous namespace)::foo()", "(anonymous namespace)::foo"},
  };
  for (const Case& c : cases) {
    SymbolName name(bytes_of(c.mangled));
    EXPECT_TRUE(name.is_demangled()) << c.mangled;
    EXPECT_EQ(display(name), c.full) << c.mangled;
    // The cut takes whatever follows the parameters too, such as the const of len() const, yet
    // must not start at the brackets of operator() or the < of operator<.
    EXPECT_EQ(alternate(name), c.short_form) << c.mangled;
    // None of these names holds a character that needs escaping, so adding the quotes is enough.
    EXPECT_EQ(debug(name), std::string("\"") + c.full + "\"") << c.mangled;
  }
}

TEST(SymbolName, LongTemplateArgumentListsAreElidedInTheShortForm) {
  // This works on text that is already demangled. The three characters of "int" are short enough
  // to stay.
  EXPECT_EQ(std::string(zorv::backtrace_rs::short_demangled_name("a::Vec<int>::push(int&&)").as_str()),
            "a::Vec<int>::push");
  // The 33 characters between these brackets are too long and become "...". The clone suffix goes
  // together with the parameters.
  EXPECT_EQ(std::string(zorv::backtrace_rs::short_demangled_name(
                            "zorv::Vec<zorv::String, zorv::alloc::Global>::push(zorv::String&&) [clone .cold]")
                            .as_str()),
            "zorv::Vec<...>::push");
  // The ABI tag stands before the parameters, so it has to be cut separately from them.
  EXPECT_EQ(std::string(zorv::backtrace_rs::short_demangled_name("f[abi:cxx11](int)").as_str()), "f");
}

// One literal below is split after \xff because a hex escape would otherwise swallow the letters c
// and d.
TEST(SymbolName, UnmangledAndInvalidNamesPrintAsLossyText) {
  struct Case {
    std::string bytes;
    const char* shown;
    const char* debugged;
  } cases[] = {
      {"main", "main", "\"main\""},
      // "f" would read as the type "float" to the demangler: it is not a mangled name.
      {"f", "f", "\"f\""},
      {"ab\xff" "cd", "ab\xEF\xBF\xBD" "cd", "\"ab\"\"\xEF\xBF\xBD\"\"cd\""},
      // An incomplete sequence at the end.
      {"ab\xE2\x82", "ab\xEF\xBF\xBD", "\"ab\"\"\xEF\xBF\xBD\""},
      // Not a valid mangling: kept as it is.
      {"_Zzzz", "_Zzzz", "\"_Zzzz\""},
  };
  for (const Case& c : cases) {
    SymbolName name(bytes_of(c.bytes));
    EXPECT_FALSE(name.is_demangled());
    EXPECT_EQ(display(name), c.shown);
    // Without a demangled form there is nothing to shorten, so {:#} equals {}.
    EXPECT_EQ(alternate(name), c.shown);
    // Each valid run and each replacement character gets quotes of its own: "ab", U+FFFD and "cd"
    // print as three adjacent quoted pieces.
    EXPECT_EQ(debug(name), c.debugged);
  }
  // as_str gives none for bytes that are not UTF-8; only printing substitutes the replacement
  // character.
  EXPECT_TRUE(SymbolName(bytes_of("ab\xff")).as_str().is_none());
}

TEST(Symbol, ResolvesThisBinarysFunctionToItsNameFileAndLine) {
  // Held until the test ends, so it covers both resolver calls.
  auto guard = zorv::sys_common::backtrace::lock();
  int found = 0;
  std::string name, file;
  zorv::u32 line = 0;
  // The resolver looks up the byte before the given address (a return address).
  zorv::backtrace_rs::resolve_unsynchronized(reinterpret_cast<const char*>(&bt_unit::resolvable_function) + 1,
                                             [&](const zorv::backtrace_rs::Symbol& s) {
                                               // The count proves that the callback ran; without
                                               // it, the expectations in here could be skipped
                                               // unnoticed.
                                               ++found;
                                               if (auto n = s.name()) name = zorv::format("{:#}", *n).as_str();
                                               if (auto f = s.filename_raw())
                                                 file.assign(reinterpret_cast<const char*>(f->bytes.data()),
                                                             f->bytes.len());
                                               // File and line come from debugging information, so
                                               // a test binary built without it fails the checks
                                               // after the call.
                                               if (auto l = s.lineno()) line = *l;
                                               EXPECT_TRUE(s.addr().is_some());
                                               std::string dbg(zorv::format("{:?}", s).as_str());
                                               // rfind with position 0 matches only at the start,
                                               // which makes this a prefix test.
                                               EXPECT_EQ(dbg.rfind("Symbol { name: \"", 0), 0u) << dbg;
                                               EXPECT_NE(dbg.find(", addr: 0x"), std::string::npos) << dbg;
                                               EXPECT_NE(dbg.find(", lineno: "), std::string::npos) << dbg;
                                             });
  EXPECT_EQ(found, 1);
  EXPECT_EQ(name, "bt_unit::resolvable_function");
  // Only the tail of the path is compared, since the part before it depends on how the build named
  // the source file.
  EXPECT_NE(file.find("tests/std/backtrace_rs/symbolize_test.cpp"), std::string::npos) << file;
  EXPECT_GT(line, 0u);

  // Address 0 is looked up as 0 (not as the highest address) and lies in no object.
  found = 0;
  zorv::backtrace_rs::resolve_unsynchronized(nullptr, [&](const zorv::backtrace_rs::Symbol&) { ++found; });
  EXPECT_EQ(found, 0);
  EXPECT_EQ(zorv::backtrace_rs::lookup_address(0), 0u);
  // A return address can lie just past the call, so one byte less falls inside it: 0x1000 becomes
  // 0xfff. The lookup of resolvable_function adds 1 to cancel this step.
  EXPECT_EQ(zorv::backtrace_rs::lookup_address(0x1000), 0xfffu);
}

TEST(BytesOrWideString, DebugNamesTheForm) {
  const zorv::u8 b[] = {'a', 'b'};
  const zorv::u16 w[] = {0x61};
  // Elements print as decimal numbers, not as text: 'a' is 97 and 'b' is 98.
  EXPECT_EQ(std::string(zorv::format("{:?}", zorv::backtrace_rs::BytesOrWideString::from_bytes(b)).as_str()),
            "Bytes([97, 98])");
  EXPECT_EQ(std::string(zorv::format("{:?}", zorv::backtrace_rs::BytesOrWideString::from_wide(w)).as_str()),
            "Wide([97])");
}
