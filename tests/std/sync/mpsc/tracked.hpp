// A message type that records its destruction, for checking that a channel destroys
// every message exactly once (or hands it back).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace mpsc_test {

class Ledger {
 public:
  void destroyed(int id) {
    std::lock_guard<std::mutex> g(m_);
    ++counts_[id];
  }
  // How often message `id` was destroyed.
  int count(int id) {
    std::lock_guard<std::mutex> g(m_);
    auto it = counts_.find(id);
    return it == counts_.end() ? 0 : it->second;
  }
  // True when messages 0..n-1 were each destroyed exactly once, and no others.
  bool each_once(int n) {
    std::lock_guard<std::mutex> g(m_);
    if (int(counts_.size()) != n) return false;
    for (int i = 0; i < n; ++i)
      if (counts_[i] != 1) return false;
    return true;
  }

 private:
  std::mutex m_;
  std::map<int, int> counts_;
};

class Tracked {
 public:
  Tracked(int id, Ledger* l) : id_(id), ledger_(l) {}
  Tracked(Tracked&& o) noexcept : id_(o.id_), ledger_(std::exchange(o.ledger_, nullptr)) {}
  Tracked& operator=(Tracked&&) = delete;
  ~Tracked() {
    if (ledger_ != nullptr) ledger_->destroyed(id_);
  }
  int id() const { return id_; }

 private:
  int id_;
  Ledger* ledger_;
};

}  // namespace mpsc_test
