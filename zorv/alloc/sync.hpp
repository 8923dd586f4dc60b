// `Arc<T>`: a shared object with atomic reference counts. The heap block holds the
// strong count, the weak count and then the value; the value is destroyed when the
// last `Arc` goes, the block when the last `Weak` goes too (all strong references
// together hold one weak reference).
#pragma once

#include <atomic>

#include "zorv/alloc/boxed.hpp"

namespace zorv {

template <class T>
struct ArcInner {
  std::atomic<usize> strong;
  std::atomic<usize> weak;
  T data;
};

template <class T>
class Weak;

template <class T>
class Arc {
 public:
  explicit Arc(T value) : p_(Box<ArcInner<T>>::make(1, 1, std::move(value)).into_raw()) {}
  Arc(const Arc& o) : p_(o.p_) { p_->strong.fetch_add(1, std::memory_order_relaxed); }
  Arc(Arc&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Arc& operator=(Arc o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Arc() {
    if (p_ != nullptr && p_->strong.fetch_sub(1, std::memory_order_release) == 1) {
      // Acquire every other owner's last use. A load of the counter rather than a
      // fence: the same on x86, and ThreadSanitizer understands it.
      (void)p_->strong.load(std::memory_order_acquire);
      p_->data.~T();
      Weak<T>::release(p_);
    }
  }

  // Another handle to the same object.
  Arc clone() const { return Arc(*this); }
  const T& operator*() const { return p_->data; }
  const T* operator->() const { return &p_->data; }
  const T* get() const { return &p_->data; }
  usize strong_count() const { return p_->strong.load(std::memory_order_acquire); }
  // The weak references, not counting the one held by all strong ones.
  usize weak_count() const { return p_->weak.load(std::memory_order_acquire) - 1; }
  static bool ptr_eq(const Arc& a, const Arc& b) { return a.p_ == b.p_; }
  Weak<T> downgrade() const;

 private:
  friend class Weak<T>;
  explicit Arc(ArcInner<T>* p) : p_(p) {}
  ArcInner<T>* p_;
};

template <class T>
class Weak {
 public:
  Weak(const Weak& o) : p_(o.p_) { p_->weak.fetch_add(1, std::memory_order_relaxed); }
  Weak(Weak&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~Weak() {
    if (p_ != nullptr) release(p_);
  }
  // A strong handle, unless the value is already gone.
  Option<Arc<T>> upgrade() const {
    usize n = p_->strong.load(std::memory_order_relaxed);
    while (n != 0) {
      if (p_->strong.compare_exchange_weak(n, n + 1, std::memory_order_acquire, std::memory_order_relaxed))
        return Some(Arc<T>(p_));
    }
    return None;
  }

 private:
  friend class Arc<T>;
  explicit Weak(ArcInner<T>* p) : p_(p) {}
  static void release(ArcInner<T>* p) {
    if (p->weak.fetch_sub(1, std::memory_order_release) == 1) {
      (void)p->weak.load(std::memory_order_acquire);
      // The value is already destroyed; only the counts remain to free.
      __zorv_dealloc(p, sizeof(ArcInner<T>), alignof(ArcInner<T>));
    }
  }
  ArcInner<T>* p_;
};

template <class T>
Weak<T> Arc<T>::downgrade() const {
  p_->weak.fetch_add(1, std::memory_order_relaxed);
  return Weak<T>(p_);
}

}  // namespace zorv
