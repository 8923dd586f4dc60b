// Formatting: the format string comes first and is checked when the program is
// compiled. A placeholder without an argument, an argument never used, or a type
// that cannot be shown the way asked is a compile error, not a run-time surprise.
//
//   {}      Display          {:?}   Debug            {:#?}  Debug, one field a line
//   {:>8}   width 8, right   {:<8}  left             {:^8}  centred
//   {:*^8}  fill with '*'    {:08}  zero-padded      {:+}   always a sign
//   {:.3}   precision (at most 3 characters of a text)
//   {:x} {:X} {:o} {:b}      hexadecimal, octal, binary; {:#x} adds "0x"
//   {0} {1}                  arguments by position; {:>1$} takes the width from
//                            argument 1, {:.*} the precision from the next argument
#include "zorv/prelude.hpp"

using zorv::println;

// A program's own type takes part by defining fmt_display and/or fmt_debug.
struct Point {
  int x;
  int y;

  // Display: how a user should read it. `pad` applies width and alignment.
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const {
    zorv::String text = zorv::format("({}, {})", x, y);
    return f.pad(text);
  }
  // Debug: how a programmer should read it, built with the debug builders.
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const {
    return f.debug_struct("Point").field("x", x).field("y", y).finish();
  }
};

struct Path {
  zorv::Str name;
  zorv::Vec<Point> points;
  zorv::fmt::Result fmt_debug(zorv::fmt::Formatter& f) const {
    return f.debug_struct("Path").field("name", name).field("points", points).finish();
  }
};

void run() {
  println("[{:>8}] [{:<8}] [{:^8}] [{:*^8}]", "right", "left", "mid", "fill");
  println("[{:6}] [{:06}] [{:+}] [{:<+6}]", 42, -42, 7, 7);
  println("[{:.3}] [{:>8.2}]", "truncated", "ab-cd");
  println("{:x} {:X} {:#x} {:o} {:#b} {:08b}", 255, 255, 255, 8, 5, 5);
  println("{0} and {1}, then {0} again", "first", "second");
  println("[{:>1$}] width from an argument", "dyn", 6);
  println("[{:.*}] precision from an argument", 3, "abcdef");

  Point p{3, -4};
  println("Display: {}  padded: [{:>12}]", p, p);
  println("Debug:   {:?}", p);

  Path path{"triangle", {Point{0, 0}, Point{4, 0}, Point{0, 3}}};
  println("{:?}", path);
  println("{:#?}", path);

  zorv::String s = zorv::format("{}-{:03}", "item", 7);
  println("format gives a String: {:?} ({} bytes)", s, s.len());
}

ZORV_MAIN(run)
