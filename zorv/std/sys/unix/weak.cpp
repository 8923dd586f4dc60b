#include "zorv/std/sys/unix/weak.hpp"

#include <dlfcn.h>

#include <cstring>

namespace zorv::sys::unix_::weak {

void* Weak::initialize() const {
  void* p = nullptr;
  // The name must be a C string whose only NUL is its last byte.
  if (name_len_ != 0 && name_[name_len_ - 1] == '\0' && std::memchr(name_, 0, name_len_ - 1) == nullptr)
    p = ::dlsym(RTLD_DEFAULT, name_);
  addr_.store(reinterpret_cast<usize>(p), std::memory_order_release);
  return p;
}

}  // namespace zorv::sys::unix_::weak
