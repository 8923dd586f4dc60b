// A value that counts its destructions, to see that owners destroy what they hold
// exactly once (a moved-from value counts nothing).
#pragma once

namespace zorv_test {

struct Dropped {
  int* drops;
  explicit Dropped(int* d) : drops(d) {}
  Dropped(Dropped&& o) noexcept : drops(o.drops) { o.drops = nullptr; }
  ~Dropped() {
    if (drops) ++*drops;
  }
};

}  // namespace zorv_test
