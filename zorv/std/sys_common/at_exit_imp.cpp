#include "zorv/std/sys_common/at_exit_imp.hpp"

#include <cstdint>

#include "zorv/alloc/vec.hpp"
#include "zorv/std/sys_common/mutex.hpp"

namespace zorv::sys_common::at_exit_imp {

namespace {

using Queue = Vec<BoxFnOnce>;

// QUEUE is null (nothing queued since the last pass), DONE (closed for good), or
// the address of a heap-allocated vector of callables. Guarded by LOCK.
constexpr std::uintptr_t DONE = 1;
std::uintptr_t QUEUE = 0;
constinit sys_common::mutex::StaticMutex LOCK;

constexpr int ITERS = 10;

}  // namespace

void cleanup() {
  for (int i = 1; i <= ITERS; ++i) {
    std::uintptr_t queue;
    {
      auto g = LOCK.lock();
      queue = QUEUE;
      QUEUE = i == ITERS ? DONE : 0;
    }
    if (queue == 0) continue;
    ZORV_ASSERT(queue != DONE);
    // Each callable is moved out before it runs, so its block is freed as soon as it
    // has run; the vector and its header go at the end of the pass.
    Box<Queue> callables = Box<Queue>::from_raw(reinterpret_cast<Queue*>(queue));
    for (BoxFnOnce& f : *callables) {
      BoxFnOnce taken = std::move(f);
      std::move(taken).call_once();
    }
  }
}

bool push(BoxFnOnce f) {
  {
    auto g = LOCK.lock();
    if (QUEUE != DONE) {
      if (QUEUE == 0) QUEUE = reinterpret_cast<std::uintptr_t>(Box<Queue>::make().into_raw());
      reinterpret_cast<Queue*>(QUEUE)->push(std::move(f));
      return true;
    }
  }
  // Refused: `f` is destroyed here, after the lock is released, so that its
  // destructor may itself use the queue.
  return false;
}

}  // namespace zorv::sys_common::at_exit_imp
