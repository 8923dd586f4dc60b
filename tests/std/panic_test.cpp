// Catching panics inside one process: what catch_unwind returns, the panic counts,
// the hook's view of a panic, and library code that a real panic unwinds through
// (lock guards, one-time initialisation, sorting).
#include "zorv/std/panic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <limits>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/support/dropped.hpp"
#include "tests/support/show.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/slice/merge_sort.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/core/slice/sort.hpp"
#include "zorv/std/backtrace_rs/symbolize.hpp"
#include "zorv/std/sync/mutex.hpp"
#include "zorv/std/sync/once.hpp"
#include "zorv/std/sys_common/backtrace.hpp"

using namespace zorv;
using panic::catch_unwind;
using panicking::panic_count::GLOBAL_PANIC_COUNT;
using zorv_test::debug;
using zorv_test::display;
using zorv_test::Dropped;

namespace {

std::string text(Str s) { return std::string(s.data(), s.len()); }

// What the hook saw of the last panic.
struct Seen {
  int calls = 0;
  std::string display, debug, payload;
  bool has_message = false;
  usize count_in_hook = 0;
};
Seen SEEN;

// Installs a hook that records instead of printing; the default hook is back after
// each test.
class PanicTest : public testing::Test {
 protected:
  void SetUp() override {
    SEEN = {};
    panic::set_hook([](const panic::PanicInfo& info) {
      ++SEEN.calls;
      SEEN.display = display(info);
      SEEN.debug = debug(info);
      SEEN.has_message = info.message() != nullptr;
      SEEN.count_in_hook = panicking::panic_count::get();
      if (const Str* s = info.payload().downcast_ref<Str>()) SEEN.payload = "Str " + text(*s);
      else if (const String* s = info.payload().downcast_ref<String>()) SEEN.payload = "String " + text(s->as_str());
      else SEEN.payload = "other";
    });
  }
  void TearDown() override {
    (void)panic::take_hook();
    EXPECT_FALSE(thread::panicking());
    EXPECT_EQ(GLOBAL_PANIC_COUNT.load(), 0u);
  }
};

// Counts how often it is formatted.
struct CountsFormatting {
  int* count;
  fmt::Result fmt_display(fmt::Formatter& f) const {
    ++*count;
    return f.write_str("counted");
  }
};

}  // namespace

// Functions that panic from a frame of their own, in each of the ways a literal
// message is raised.
namespace panic_frames {
[[gnu::noinline]] void macro_literal() { ZORV_PANIC("fixed"); }
[[gnu::noinline]] void escaped_literal() { ZORV_PANIC("fixed {{}}"); }
[[gnu::noinline]] void library_literal() { panicking::panic("fixed", panic::Location::caller()); }
[[gnu::noinline]] void failed_assert(int x) { ZORV_ASSERT(x == 0); }
[[gnu::noinline]] void library_formatted() {
  const Str pieces[] = {"fixed"};
  panicking::panic_fmt(fmt::Arguments::new_v1(pieces, {}), panic::Location::caller());
}

// The functions of the stack's frames, innermost first: per frame, the last of its
// symbols (calls inlined into it come first).
std::vector<std::string> frame_functions() {
  std::vector<std::string> names;
  auto guard = sys_common::backtrace::lock();
  backtrace_rs::trace_unsynchronized([&](const backtrace_rs::Frame& frame) {
    std::string name = "?";
    backtrace_rs::resolve_frame_unsynchronized(frame, [&](const backtrace_rs::Symbol& s) {
      if (auto n = s.name()) name = zorv::format("{:#}", *n).as_str();
    });
    names.push_back(name);
    return true;
  });
  return names;
}
}  // namespace panic_frames

// A literal panic, the library's own included, and the library's formatted entry
// point are raised from one frame: between the marker the hook runs in and the
// panicking function there is only the entry point's frame.
TEST_F(PanicTest, LiteralPanicsAreRaisedFromTheEntryPointsFrame) {
  static std::vector<std::string> frames;
  panic::set_hook([](const panic::PanicInfo&) { frames = panic_frames::frame_functions(); });
  const struct {
    void (*f)();
    const char* function;
    const char* entry_point;
  } cases[] = {
      {panic_frames::macro_literal, "panic_frames::macro_literal", "zorv::panicking::internal::panic_compiled"},
      {panic_frames::escaped_literal, "panic_frames::escaped_literal", "zorv::panicking::internal::panic_literal"},
      {panic_frames::library_literal, "panic_frames::library_literal", "zorv::panicking::panic"},
      {[] { panic_frames::failed_assert(1); }, "panic_frames::failed_assert", "zorv::panicking::panic"},
      {panic_frames::library_formatted, "panic_frames::library_formatted", "zorv::panicking::panic_fmt"},
  };
  for (const auto& c : cases) {
    frames.clear();
    ASSERT_TRUE(catch_unwind(c.f).is_err());
    auto marker = std::find(frames.begin(), frames.end(), "__zorv_end_short_backtrace");
    auto caller = std::find(frames.begin(), frames.end(), c.function);
    ASSERT_TRUE(marker < caller) << c.function;
    // The inline template that calls the marker is a frame of its own only in an
    // unoptimised build.
    if (marker + 1 < caller && (marker + 1)->starts_with("end_short_backtrace<")) ++marker;
    EXPECT_EQ(std::vector<std::string>(marker + 1, caller), std::vector<std::string>{c.entry_point}) << c.function;
  }
}

TEST_F(PanicTest, NoPanicGivesTheValue) {
  auto v = catch_unwind([] { return 7; });
  static_assert(std::is_same_v<decltype(v), Result<int, BoxAny>>);
  ASSERT_TRUE(v.is_ok());
  EXPECT_EQ(v.value(), 7);

  auto u = catch_unwind([] {});
  static_assert(std::is_same_v<decltype(u), Result<Unit, BoxAny>>);
  EXPECT_TRUE(u.is_ok());

  // A move-only value, and a callable passed as an lvalue that keeps its state.
  auto b = catch_unwind([] { return Box<int>(5); });
  EXPECT_EQ(*b.value(), 5);
  int calls = 0;
  auto counter = [&calls] { return ++calls; };
  EXPECT_EQ(catch_unwind(counter).value(), 1);
  EXPECT_EQ(catch_unwind(counter).value(), 2);
  EXPECT_EQ(SEEN.calls, 0);
}

namespace {

// `v` as the optimiser cannot know it, so that it really comes back from the callable.
template <class T>
T opaque(T v) {
  asm volatile("" : "+m"(v));
  return v;
}

enum class Small : u8 { Value = 0xAB };
enum Wide : i64 { WIDE_VALUE = std::numeric_limits<i64>::min() + 5 };
struct Pair {
  int a, b;
  bool operator==(const Pair&) const = default;
};
int answer() { return 42; }

// catch_unwind of a callable returning `want`, and of one that panics instead.
template <class T>
void expect_value_or_panic(T want) {
  SCOPED_TRACE(typeid(T).name());
  auto ok = catch_unwind([want] { return opaque(want); });
  static_assert(std::is_same_v<decltype(ok), Result<T, BoxAny>>);
  ASSERT_TRUE(ok.is_ok());
  EXPECT_TRUE(ok.value() == want);

  const bool panics = opaque(true);
  auto err = catch_unwind([want, panics] {
    if (panics) ZORV_PANIC("no value");
    return opaque(want);
  });
  ASSERT_TRUE(err.is_err());
  EXPECT_EQ(text(*err.error().template downcast_ref<Str>()), "no value");
}

}  // namespace

// Integers, enumerations and pointers come back in the catch routine's registers
// (every width, both signs, all bits set); other values through memory.
TEST_F(PanicTest, ValuesOfEveryKindComeBackAndSoDoPanics) {
  __extension__ using U128 = unsigned __int128;
  static int target = 0;
  expect_value_or_panic(true);
  expect_value_or_panic(false);
  expect_value_or_panic('z');
  expect_value_or_panic(i8(-1));
  expect_value_or_panic(u16(0xFFFF));
  expect_value_or_panic(-7);
  expect_value_or_panic(u32(0xFFFFFFFF));
  expect_value_or_panic(std::numeric_limits<i64>::min());
  expect_value_or_panic(std::numeric_limits<u64>::max());
  expect_value_or_panic(U128(0x0123456789ABCDEFull) << 64 | 0xFEDCBA9876543210ull);
  expect_value_or_panic(Small::Value);
  expect_value_or_panic(WIDE_VALUE);
  expect_value_or_panic(&target);
  expect_value_or_panic(static_cast<int*>(nullptr));
  expect_value_or_panic("text");
  expect_value_or_panic(&answer);
  expect_value_or_panic(2.5);
  expect_value_or_panic(Pair{-1, 2});
  EXPECT_EQ(SEEN.calls, 18);

  // A plain function as the callable, and a catch inside the callable that does not
  // stop the value of the outer one.
  EXPECT_EQ(catch_unwind(&answer).value(), 42);
  auto outer = catch_unwind([] {
    auto inner = catch_unwind([]() -> int { ZORV_PANIC("inner"); });
    return inner.is_err() ? 5 : 6;
  });
  ASSERT_TRUE(outer.is_ok());
  EXPECT_EQ(outer.value(), 5);
}

TEST_F(PanicTest, PayloadsByKindOfPanic) {
  auto literal = catch_unwind([] { ZORV_PANIC("plain"); });
  ASSERT_TRUE(literal.is_err());
  ASSERT_TRUE(literal.error().is<Str>());
  EXPECT_EQ(text(*literal.error().downcast_ref<Str>()), "plain");
  EXPECT_EQ(SEEN.payload, "Str plain");

  auto formatted = catch_unwind([] { ZORV_PANIC("n = {}", 3); });
  ASSERT_TRUE(formatted.error().is<String>());
  EXPECT_EQ(text(formatted.error().downcast_ref<String>()->as_str()), "n = 3");
  EXPECT_EQ(SEEN.payload, "String n = 3");

  auto value = catch_unwind([] { panicking::begin_panic(42); });
  EXPECT_EQ(*value.error().downcast_ref<int>(), 42);
  EXPECT_EQ(value.error().downcast_ref<Str>(), nullptr);
  EXPECT_EQ(SEEN.payload, "other");
  EXPECT_FALSE(SEEN.has_message);

  // A literal with escaped braces is still a one-piece message: the payload is its
  // text with the braces unescaped, as the hook's message shows it.
  const std::pair<void (*)(), const char*> escaped[] = {
      {[] { ZORV_PANIC("a{{b"); }, "a{b"},
      {[] { ZORV_PANIC("}}x{{"); }, "}x{"},
      {[] { ZORV_PANIC("{{}}"); }, "{}"},
  };
  for (const auto& [f, want] : escaped) {
    auto r = catch_unwind(f);
    ASSERT_TRUE(r.is_err());
    ASSERT_TRUE(r.error().is<Str>()) << want;
    EXPECT_EQ(text(*r.error().downcast_ref<Str>()), want);
    EXPECT_EQ(SEEN.payload, std::string("Str ") + want);
    EXPECT_NE(SEEN.display.find(std::string("'") + want + "'"), std::string::npos) << SEEN.display;
  }
  auto assert_msg = catch_unwind([] { ZORV_ASSERT(1 + 1 == 3, "sum {{wrong}}"); });
  EXPECT_EQ(text(*assert_msg.error().downcast_ref<Str>()), "sum {wrong}");

  auto word = catch_unwind([] { panicking::begin_panic("word"); });
  EXPECT_EQ(text(*word.error().downcast_ref<Str>()), "word");

  // Library panics carry their text too.
  auto unwrap = catch_unwind([] { (void)Option<int>().unwrap(); });
  EXPECT_EQ(text(*unwrap.error().downcast_ref<Str>()), "called `Option::unwrap()` on a `None` value");
  EXPECT_EQ(debug(unwrap.error()), "Any { .. }");
  EXPECT_EQ(SEEN.calls, 9);
}

TEST_F(PanicTest, TheHookSeesTheInfoAndTheCountsAreBackAfterTheCatch) {
  const u32 line = __LINE__ + 1;
  auto r = catch_unwind([] { ZORV_PANIC("at {}", "x"); });
  ASSERT_TRUE(r.is_err());
  const std::string loc = "tests/std/panic_test:" + std::to_string(line) + ":";
  EXPECT_NE(SEEN.display.find("panicked at 'at x', "), std::string::npos) << SEEN.display;
  EXPECT_NE(SEEN.display.find(loc), std::string::npos) << SEEN.display;
  EXPECT_EQ(SEEN.debug.rfind("PanicInfo { payload: Any { .. }, message: Some(at x), location: Location { file: \"", 0), 0u)
      << SEEN.debug;
  EXPECT_NE(SEEN.debug.find("\", line: " + std::to_string(line) + ", col: "), std::string::npos) << SEEN.debug;
  EXPECT_EQ(SEEN.count_in_hook, 1u);

  // Without a message, Display shows the string payload, or nothing for others.
  (void)catch_unwind([] { panicking::begin_panic("bare"); });
  EXPECT_EQ(SEEN.display.rfind("panicked at 'bare', ", 0), 0u) << SEEN.display;
  EXPECT_NE(SEEN.debug.find("message: None"), std::string::npos) << SEEN.debug;
  (void)catch_unwind([] { panicking::begin_panic(1.5); });
  EXPECT_EQ(SEEN.display.rfind("panicked at ", 0), 0u) << SEEN.display;
  EXPECT_EQ(SEEN.display.find('\''), std::string::npos) << SEEN.display;
  EXPECT_NE(SEEN.display.find("tests/std/panic_test:"), std::string::npos) << SEEN.display;
}

TEST_F(PanicTest, AFormattedMessageIsFormattedOnce) {
  // A hook that looks at the payload only (rendering the info renders the message).
  static bool saw_string;
  saw_string = false;
  panic::set_hook([](const panic::PanicInfo& info) { saw_string = info.payload().is<String>(); });
  int count = 0;
  auto r = catch_unwind([&count] { ZORV_PANIC("{}", CountsFormatting{&count}); });
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(saw_string);
  EXPECT_EQ(text(r.error().downcast_ref<String>()->as_str()), "counted");
}

TEST_F(PanicTest, DestructorsRunOnceWhilePanickingAndNestedCatchesCount) {
  int drops = 0;
  usize count_in_drop = 0;
  struct Probe {
    int* drops;
    usize* count;
    ~Probe() {
      ++*drops;
      *count = panicking::panic_count::get();
    }
  };
  auto outer = catch_unwind([&] {
    Probe p{&drops, &count_in_drop};
    auto inner = catch_unwind([] { ZORV_PANIC("inner"); });
    EXPECT_TRUE(inner.is_err());
    EXPECT_FALSE(thread::panicking());
    ZORV_PANIC("outer");
  });
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(count_in_drop, 1u);  // the destructor ran while the thread was panicking
  EXPECT_EQ(text(*outer.error().downcast_ref<Str>()), "outer");
}

TEST_F(PanicTest, ResumeUnwindCarriesThePayloadWithoutTheHook) {
  int drops = 0;
  auto first = catch_unwind([&drops] { panicking::begin_panic(Dropped(&drops)); });
  ASSERT_TRUE(first.is_err());
  EXPECT_EQ(SEEN.calls, 1);
  auto second = catch_unwind([&] { panic::resume_unwind(std::move(first.error())); });
  EXPECT_EQ(SEEN.calls, 1);
  ASSERT_TRUE(second.error().is<Dropped>());
  EXPECT_EQ(drops, 0);
  auto boxed = std::move(second.error()).downcast<Dropped>();
  ASSERT_TRUE(boxed.is_ok());
  EXPECT_EQ(drops, 0);
  boxed = Err(BoxAny(Unit{}));
  EXPECT_EQ(drops, 1);
}

TEST_F(PanicTest, TakeHookReturnsTheInstalledHook) {
  panic::Hook recorder = panic::take_hook();
  // The default is back: take it again to get a callable default hook, then
  // reinstall the recorder and check it still records.
  panic::set_hook(std::move(recorder));
  (void)catch_unwind([] { ZORV_PANIC("recorded"); });
  EXPECT_EQ(SEEN.payload, "Str recorded");
}

TEST_F(PanicTest, AGuardLeftByAPanicPoisonsTheMutex) {
  sync::Mutex<int> m(1);
  auto r = catch_unwind([&m] {
    auto g = m.lock().unwrap();
    *g = 2;
    ZORV_PANIC("while holding");
  });
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(m.is_poisoned());
  auto locked = m.lock();
  ASSERT_TRUE(locked.is_err());
  EXPECT_EQ(*std::move(locked.error()).into_inner(), 2);
  // Locking the poisoned mutex with unwrap panics in turn.
  auto again = catch_unwind([&m] { (void)m.lock().unwrap(); });
  EXPECT_TRUE(again.is_err());
}

TEST_F(PanicTest, APanickingInitialisationPoisonsTheOnce) {
  sync::Once once;
  auto r = catch_unwind([&once] { once.call_once([] { ZORV_PANIC("init failed"); }); });
  ASSERT_TRUE(r.is_err());
  EXPECT_FALSE(once.is_completed());
  auto again = catch_unwind([&once] { once.call_once([] {}); });
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(SEEN.payload, "Str Once instance has previously been poisoned");
  bool saw_poison = false;
  once.call_once_force([&saw_poison](const sync::OnceState& s) { saw_poison = s.poisoned(); });
  EXPECT_TRUE(saw_poison);
  EXPECT_TRUE(once.is_completed());
}

TEST_F(PanicTest, APanickingComparisonLeavesTheSortedSliceAPermutation) {
  std::mt19937_64 rng(3);
  for (usize n : {2, 20, 100, 1000}) {
    for (usize stop : {usize(0), n / 2, 2 * n}) {
      for (bool stable : {false, true}) {
        std::vector<std::string> v;
        for (usize i = 0; i < n; ++i) v.push_back(std::string(20, 'k') + std::to_string(rng() % 1000));
        std::vector<std::string> expected = v;
        std::sort(expected.begin(), expected.end());
        usize count = 0;
        auto cmp = [&](const std::string& a, const std::string& b) {
          if (count++ == stop) ZORV_PANIC("comparison {}", stop);
          return a <=> b;
        };
        auto r = catch_unwind([&] {
          if (stable) slice::sort_by(v, cmp);
          else slice::sort_unstable_by(v, cmp);
        });
        EXPECT_EQ(r.is_err(), count > stop) << n << " " << stop;
        std::sort(v.begin(), v.end());
        ASSERT_EQ(v, expected) << "n=" << n << " stop=" << stop << " stable=" << stable;
      }
    }
  }
}
