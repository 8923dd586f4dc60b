/*
 * Builds thread handles and the identifiers they carry. The constructor turns the optional name
 * into a C string and draws a fresh number. `name` returns a view into the string held by the
 * shared handle, not a copy.
 */
#include "zorv/std/thread/handle.hpp"

#include "zorv/core/panic/panic.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/std/sys_common/mutex.hpp"

namespace zorv::thread {

namespace {
constinit sys_common::mutex::StaticMutex GUARD;
u64 COUNTER = 1;
}  // namespace

ThreadId ThreadId::new_() {
  // Held until the return, so the test and the increment act as one step between threads.
  auto guard = GUARD.lock();
  if (COUNTER == ~u64(0)) ZORV_PANIC("failed to generate unique thread ID: bitspace exhausted");
  return ThreadId(COUNTER++);
}

namespace {
Option<ffi::CString> c_name(Option<String> name) {
  if (!name) return None;
  auto c = ffi::CString::new_(std::move(*name));
  if (c.is_err()) ZORV_PANIC("thread name may not contain interior null bytes: {:?}", std::move(c).unwrap_err());
  return Some(std::move(c).unwrap());
}
}  // namespace

Thread::Thread(Option<String> name) : inner_(Inner(c_name(std::move(name)), ThreadId::new_())) {}

Option<Str> Thread::name() const {
  if (!inner_->name) return None;
  Slice<const u8> bytes = inner_->name->as_bytes();
  return Some(str::from_utf8_unchecked(bytes));
}

}  // namespace zorv::thread
