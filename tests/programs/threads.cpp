// What the thread machinery reports about the process, by mode (first argument):
//   (none)    the main thread's handle, a spawned thread's view of itself, and the
//             default stack size
//   panics    a named and an unnamed thread panic; their joins give the payloads
//   many-panics  64 named threads panic at the same moment
#include "zorv/prelude.hpp"
#include "zorv/std/sync/barrier.hpp"
#include "zorv/std/sys_common/thread.hpp"
#include "zorv/std/thread/thread.hpp"

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  zorv::Option<zorv::String> mode = args.next();
  if (!mode) {
    zorv::thread::Thread me = zorv::thread::current();
    zorv::println("main: {:?} id {}", me.name(), me.id().as_u64());
    auto child = zorv::thread::spawn([] {
      zorv::thread::Thread t = zorv::thread::current();
      return zorv::format("{:?} id {}", t.name(), t.id().as_u64());
    });
    zorv::String seen = std::move(child).join().unwrap();
    zorv::println("spawned: {}", seen.as_str());
    zorv::println("min_stack: {}", zorv::sys_common::thread::min_stack());
    return 0;
  }
  if (mode->as_str() == "many-panics") {
    constexpr int N = 64;
    static zorv::sync::Barrier start(N);
    zorv::Vec<zorv::thread::JoinHandle<void>> hs;
    for (int i = 0; i < N; ++i)
      hs.push(zorv::thread::Builder()
                  .name(zorv::format("worker-{}", i))
                  .spawn([i] {
                    start.wait();
                    ZORV_PANIC("boom from thread {} {:-^80}", i, "");
                  })
                  .unwrap());
    int panicked = 0;
    for (auto& h : hs) panicked += std::move(h).join().is_err();
    zorv::println("{} panicked", panicked);
    return 0;
  }
  auto named = zorv::thread::Builder().name(zorv::String::from("worker")).spawn([]() -> int {
    ZORV_PANIC("boom {}", 1);
  });
  auto r = std::move(named).unwrap().join();
  zorv::println("named: {:?}", r.is_err() ? r.error().downcast_ref<zorv::String>()->as_str() : zorv::Str("no panic"));
  auto unnamed = zorv::thread::spawn([] { ZORV_PANIC("plain"); });
  auto r2 = std::move(unnamed).join();
  zorv::println("unnamed: {:?}", r2.is_err() ? *r2.error().downcast_ref<zorv::Str>() : zorv::Str("no panic"));
  zorv::println("main still panicking: {}", zorv::thread::panicking());
  return 0;
}
ZORV_MAIN(run)
