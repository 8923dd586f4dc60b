#include "zorv/std/sys/unix/thread.hpp"

#include <cerrno>
#include <climits>
#include <ctime>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "zorv/core/panic/panic.hpp"
#include "zorv/std/sys/unix/os.hpp"
#include "zorv/std/sys/unix/stack_overflow.hpp"
#include "zorv/std/sys/unix/weak.hpp"

namespace zorv::sys::unix_::thread {

namespace {

using MinStackFn = usize (*)(const pthread_attr_t*);

// The C library's `__pthread_get_minstack` (looked up once).
constinit weak::Weak MIN_STACK_SYM("__pthread_get_minstack");

void* thread_start(void* main) {
  // The thread's alternate signal stack for the stack-overflow handler, removed
  // once `main` has returned.
  stack_overflow::Handler handler = stack_overflow::Handler::new_();
  Box<BoxFnOnce> f = Box<BoxFnOnce>::from_raw(static_cast<BoxFnOnce*>(main));
  std::move(*f).call_once();
  return nullptr;
}

}  // namespace

usize min_stack_size(const pthread_attr_t* attr) {
  if (Option<MinStackFn> f = MIN_STACK_SYM.get_as<MinStackFn>()) return (*f)(attr);
  return PTHREAD_STACK_MIN_FALLBACK;
}

Result<Thread, io::Error> Thread::new_(usize stack, BoxFnOnce main) {
  // One pointer reaches the callable in the new thread.
  auto* boxed = Box<BoxFnOnce>::make(std::move(main)).into_raw();

  // Until the thread owns the callable and the attributes are destroyed, a failed
  // attribute assertion unwinds through here: free both on the way.
  pthread_attr_t attr;
  struct Unstarted {
    BoxFnOnce* boxed;
    pthread_attr_t* attr = nullptr;
    ~Unstarted() {
      if (attr != nullptr) (void)::pthread_attr_destroy(attr);
      if (boxed != nullptr) (void)Box<BoxFnOnce>::from_raw(boxed);
    }
  } unstarted{boxed};
  ZORV_ASSERT_EQ(::pthread_attr_init(&attr), 0);
  unstarted.attr = &attr;
  usize min = min_stack_size(&attr);
  usize size = stack > min ? stack : min;
  if (int r = ::pthread_attr_setstacksize(&attr, size); r != 0) {
    ZORV_ASSERT_EQ(r, EINVAL);
    // Some C libraries want whole pages.
    usize page = usize(::sysconf(_SC_PAGESIZE));
    size = (size + page - 1) & ~(page - 1);
    ZORV_ASSERT_EQ(::pthread_attr_setstacksize(&attr, size), 0);
  }

  pthread_t id;
  int r = ::pthread_create(&id, &attr, &thread_start, boxed);
  // The attributes are destroyed once, by the checked call below. A started thread
  // owns the callable; one that never started leaves it to `unstarted`.
  unstarted.attr = nullptr;
  if (r != 0) {
    ZORV_ASSERT_EQ(::pthread_attr_destroy(&attr), 0);
    return Err(io::Error::from_raw_os_error(r));
  }
  unstarted.boxed = nullptr;
  Thread started(id);  // detaches the thread if the assertion below unwinds
  ZORV_ASSERT_EQ(::pthread_attr_destroy(&attr), 0);
  return Ok(std::move(started));
}

Thread::~Thread() {
  if (owned_) ::pthread_detach(id_);
}

void Thread::join() && {
  owned_ = false;
  if (int r = ::pthread_join(id_, nullptr); r != 0)
    ZORV_PANIC("failed to join thread: {}", io::Error::from_raw_os_error(r));
}

void Thread::set_name(ffi::CStr name) { ::prctl(PR_SET_NAME, name.as_ptr(), 0, 0, 0); }

void Thread::yield_now() { ::sched_yield(); }

void Thread::sleep(time::Duration dur) {
  u64 secs = dur.as_secs();
  long nsecs = long(dur.subsec_nanos());
  while (secs > 0 || nsecs > 0) {
    timespec ts{time_t(secs < u64(INT64_MAX) ? secs : u64(INT64_MAX)), nsecs};
    secs -= u64(ts.tv_sec);
    if (::nanosleep(&ts, &ts) == -1) {
      ZORV_ASSERT_EQ(os::errno_(), EINTR);
      // Interrupted: sleep what remains.
      secs += u64(ts.tv_sec);
      nsecs = ts.tv_nsec;
    } else {
      nsecs = 0;
    }
  }
}

}  // namespace zorv::sys::unix_::thread
