// Formatting: alignment, fill, sign, bases, floats, positional and counted
// arguments, a program's own type with Display and Debug, formatting into a String
// and onto a fmt::Write.
#include "zorv/prelude.hpp"

namespace {
struct Point {
  int x;
  int y;
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const { return f.pad(zorv::format("({}, {})", x, y)); }
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const {
    return f.debug_struct("Point").field("x", x).field("y", y).finish();
  }
};
}  // namespace

void run() {
  zorv::println("[{:>6}] [{:<6}] [{:^6}] [{:*^7}]", "r", "l", "c", "f");
  zorv::println("{:+} {:05} {:#x} {:#b} {:o} {:X}", 7, -42, 255, 5, 8, 48879);
  zorv::println("{} {:.3} {:e} {:?} {} {:?}", 1.5, 3.14159, 1234.5, 0.1, 2.0, 2.0);
  zorv::println("{0}-{1}-{0} [{2:>3$}] [{4:.5$}]", "a", "b", "w", 4, "xyz", 2);
  zorv::println("{{literal}} {:?} {:?}", "quote\"d\n", U'\u00e9');
  Point p{3, -4};
  zorv::println("[{:>10}] {:?}", p, p);
  zorv::println("{:#?}", p);
  zorv::String s = zorv::format("{}+{}", 40, 2);
  (void)zorv::write(s, "={}", 42);
  zorv::println("{} ({} bytes)", s, s.len());
}

ZORV_MAIN(run)
