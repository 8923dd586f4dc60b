// The at-exit queue, by mode (first argument):
//   order              callables run in push order; ones pushed by a callable
//                      run in the next pass
//   chain              each link pushes the next: ten run, the eleventh is refused
//   exit               process::exit(7) runs the queue, not the destructors
//   exit-in-callable   an at-exit callable calls process::exit(9)
//   after-return       a C exit handler, after main returned: no arguments, no queue
//   after-exit         the same after process::exit(0)
//   panic              main panics with a callable queued
#include <cstdlib>
#include <string>

#include "zorv/prelude.hpp"
#include "zorv/std/sys_common/at_exit_imp.hpp"

using zorv::println;
using zorv::sys_common::at_exit;

namespace {

void queue(const char* name, void (*then)() = nullptr) {
  (void)at_exit([name, then] {
    println("{}", name);
    if (then) then();
  });
}

struct Link {
  int n;
  bool ran = false;
  bool live = true;
  explicit Link(int n) : n(n) {}
  Link(Link&& o) noexcept : n(o.n), ran(o.ran) { o.live = false; }
  void operator()() {
    ran = true;
    println("link {}", n);
    if (at_exit(Link(n + 1)).is_err()) println("link {} refused", n + 1);
  }
  ~Link() {
    if (live && !ran) println("link {} destroyed unrun", n);
  }
};

struct Loud {
  ~Loud() { println("local destroyed"); }
};

void c_exit_handler() {
  println("exit handler: args {}", zorv::env::args().len());
  println("exit handler: at_exit refused {}", at_exit([] { println("must not run"); }).is_err());
}

}  // namespace

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  std::string mode(args.next().unwrap().as_str());
  if (mode == "order") {
    queue("A", [] { queue("D", [] { queue("E"); }); });
    queue("B", [] { queue("F"); });
    queue("C");
    println("main");
  } else if (mode == "chain") {
    (void)at_exit(Link(1));
  } else if (mode == "exit") {
    Loud loud;
    queue("at-exit ran");
    zorv::process::exit(7);
  } else if (mode == "exit-in-callable") {
    (void)at_exit([] {
      println("first callable exits");
      zorv::process::exit(9);
    });
    queue("second callable");
  } else if (mode == "after-return" || mode == "after-exit") {
    std::atexit(c_exit_handler);
    println("main: args {}", zorv::env::args().len());
    if (mode == "after-exit") zorv::process::exit(0);
  } else if (mode == "panic") {
    queue("at-exit ran after the panic");
    println("main panics");
    ZORV_PANIC("main gives up");
  }
  return 0;
}
ZORV_MAIN(run)
