// Threads and locks: spawning with a typed result, a named thread, a counter
// shared through Arc<Mutex>, a barrier, a condition variable and a read-write lock.
#include "zorv/prelude.hpp"
#include "zorv/std/thread/thread.hpp"

void run() {
  using zorv::sync::Mutex;
  zorv::Arc<Mutex<int>> counter(Mutex<int>(0));
  zorv::sync::Barrier barrier(4);  // outlives the workers: they are joined below
  zorv::Vec<zorv::thread::JoinHandle<int>> workers;
  for (int t = 0; t < 4; ++t) {
    workers.push(zorv::thread::spawn([c = counter.clone(), &barrier, t] {
      // The guard is a temporary, so the lock is released after each increment and is not held
      // into the barrier wait. Four workers bring the counter to 4000.
      for (int i = 0; i < 1000; ++i) *c->lock().unwrap() += 1;
      barrier.wait();
      return t * 10;
    }));
  }
  int sum = 0;
  // Joining before the counter is read makes its value final; the results sum to 0 + 10 + 20 + 30
  // = 60.
  for (auto& w : workers) sum += std::move(w).join().unwrap();
  zorv::println("counter {} results {}", *counter->lock().unwrap(), sum);

  auto named = zorv::thread::Builder().name(zorv::String::from("worker")).spawn([] {
    return zorv::format("{:?}", zorv::thread::current().name());
  });
  zorv::println("named: {} main: {:?}", std::move(named).unwrap().join().unwrap(), zorv::thread::current().name());

  zorv::Arc<Mutex<zorv::Option<int>>> slot{Mutex<zorv::Option<int>>(zorv::None)};
  zorv::Arc<zorv::sync::Condvar> cv(zorv::sync::Condvar{});
  auto producer = zorv::thread::spawn([slot = slot.clone(), cv = cv.clone()] {
    *slot->lock().unwrap() = zorv::Some(42);
    cv->notify_one();
  });
  // Waits while the predicate is true. It is tested under the lock, so a notify sent before this
  // call loses nothing.
  auto got = cv->wait_while(slot->lock().unwrap(), [](zorv::Option<int>& v) { return v.is_none(); }).unwrap();
  zorv::println("condvar delivered {:?}", *got);
  // The guard in got still holds the slot's lock, but the producer no longer needs it, so this
  // join can finish.
  std::move(producer).join().unwrap();

  zorv::sync::RwLock<zorv::String> config(zorv::String::from("v1"));
  {
    // The block ends both read guards; the write below would otherwise wait on its own thread.
    auto r1 = config.read().unwrap();
    auto r2 = config.read().unwrap();
    zorv::println("two readers: {} {}", *r1, *r2);
  }
  config.write().unwrap()->push_str("+v2");
  zorv::println("after write: {}", *config.read().unwrap());
}

ZORV_MAIN(run)
