/*
 * Keeps a heap list of destructors per thread behind the OS key `DTORS` and drains it at thread
 * exit. `register_dtor_fallback` creates the list on first use, and `run_dtors` takes it back and
 * frees it.
 */
#include "zorv/std/sys_common/thread_local_dtor.hpp"

#include "zorv/alloc/boxed.hpp"
#include "zorv/alloc/vec.hpp"
#include "zorv/std/sys_common/thread_local_key.hpp"

namespace zorv::sys_common::thread_local_dtor {

namespace {
struct Entry {
  void* object;
  Dtor dtor;
};
using List = Vec<Entry>;

constinit thread_local_key::StaticKey DTORS(&run_dtors);
}  // namespace

void register_dtor_fallback(void* object, Dtor dtor) {
  void* list = DTORS.get();
  if (list == nullptr) {
    list = Box<List>(List()).into_raw();
    DTORS.set(list);
  }
  static_cast<List*>(list)->push(Entry{object, dtor});
}

void run_dtors(void* ptr) {
  // The C library has already cleared this thread's slot.
  while (ptr != nullptr) {
    {
      Box<List> list = Box<List>::from_raw(static_cast<List*>(ptr));
      for (usize i = 0; i < list->len(); ++i) {
        Entry e = (*list)[i];
        e.dtor(e.object);
      }
    }
    ptr = DTORS.get();
    // Cleared before the next pass, so that registrations made during it start another list.
    DTORS.set(nullptr);
  }
}

}  // namespace zorv::sys_common::thread_local_dtor
