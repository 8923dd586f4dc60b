// `BTreeSet<T, Ord, A>`: an ordered set of unique values, a `BTreeMap<T, Unit, Ord, A>`
// underneath (same ordering rules, costs and destruction guarantees; see
// zorv/alloc/collections/btree/map.hpp).
//
//   zorv::BTreeSet<int> s;
//   s.insert(3);                       // true: newly added
//   s.insert(3);                       // false: already present
//   for (const int& v : s) ...         // ascending
#pragma once

#include "zorv/alloc/collections/btree/map.hpp"

namespace zorv::collections::btree {

template <class T, class Ord = DefaultOrd, class A = alloc::Global>
class BTreeSet {
  using Map = BTreeMap<T, Unit, Ord, A>;
  template <class Q>
  static constexpr bool HETEROGENEOUS = internal::Heterogeneous<Q, T, Ord>;

 public:
  using value_type = T;
  using Iter = Keys<T, Unit>;

  // Owned values in ascending order from both ends.
  class IntoIter {
   public:
    Option<T> next() { return first_of(it_.next()); }
    Option<T> next_back() { return first_of(it_.next_back()); }
    usize len() const { return it_.len(); }
    bool is_empty() const { return it_.is_empty(); }
    internal::Cursor<IntoIter&> begin() & { return internal::Cursor<IntoIter&>(*this); }
    internal::End end() const { return {}; }

   private:
    friend class BTreeSet;
    explicit IntoIter(btree::IntoIter<T, Unit, A>&& it) : it_(std::move(it)) {}
    btree::IntoIter<T, Unit, A> it_;
  };

  BTreeSet() = default;
  explicit BTreeSet(Ord ord) : map_(std::move(ord)) {}
  BTreeSet(std::initializer_list<T> init)
    requires std::is_copy_constructible_v<T>
  {
    for (const T& v : init) insert(v);
  }
  BTreeSet clone() const
    requires std::is_copy_constructible_v<T>
  {
    return BTreeSet(map_.clone());
  }

  usize len() const { return map_.len(); }
  usize size() const { return map_.len(); }
  bool is_empty() const { return map_.is_empty(); }
  void clear() { map_.clear(); }

  // Adds `value`; false (and `value` destroyed, the stored one kept) when present.
  bool insert(T value) { return map_.insert(std::move(value), Unit{}).is_none(); }
  bool contains(const T& value) const { return map_.contains_key(value); }
  template <class Q>
    requires HETEROGENEOUS<Q>
  bool contains(const Q& value) const {
    return map_.contains_key(value);
  }
  // The stored value equal to `value`, or null.
  const T* get(const T& value) const { return get_impl(value); }
  template <class Q>
    requires HETEROGENEOUS<Q>
  const T* get(const Q& value) const {
    return get_impl(value);
  }
  // Removes the value; whether it was present.
  bool remove(const T& value) { return map_.remove(value).is_some(); }
  template <class Q>
    requires HETEROGENEOUS<Q>
  bool remove(const Q& value) {
    return map_.remove(value).is_some();
  }
  // Takes the stored value out.
  Option<T> take(const T& value) { return first_of(map_.remove_entry(value)); }
  template <class Q>
    requires HETEROGENEOUS<Q>
  Option<T> take(const Q& value) {
    return first_of(map_.remove_entry(value));
  }

  // The least / greatest value, or null.
  const T* first() const {
    auto kv = map_.first_key_value();
    return kv ? &kv->first : nullptr;
  }
  const T* last() const {
    auto kv = map_.last_key_value();
    return kv ? &kv->first : nullptr;
  }
  Option<T> pop_first() { return first_of(map_.pop_first()); }
  Option<T> pop_last() { return first_of(map_.pop_last()); }

  // Ascending values; `next()` returns a pointer or null.
  Iter iter() const { return map_.keys(); }
  internal::Cursor<Iter> begin() const { return internal::Cursor<Iter>(iter()); }
  internal::End end() const { return {}; }
  IntoIter into_iter() && { return IntoIter(std::move(map_).into_iter()); }

  // The values between two bounds, as `BTreeMap::range`; yields (value, unit) pairs
  // whose `first` is the value.
  template <class L, class H>
  Range<T, Unit> range(const L& lo, const H& hi, panic::Location loc = panic::Location::caller()) const {
    return map_.range(lo, hi, loc);
  }

  friend bool operator==(const BTreeSet& a, const BTreeSet& b)
    requires requires(const T& v) { v == v; }
  {
    return a.map_ == b.map_;
  }
  // Lexicographic over the ascending values.
  friend auto operator<=>(const BTreeSet& a, const BTreeSet& b)
    requires std::three_way_comparable<T>
  {
    using R = std::compare_three_way_result_t<T>;
    auto ia = a.iter();
    auto ib = b.iter();
    for (;;) {
      const T* x = ia.next();
      const T* y = ib.next();
      if (x == nullptr) return y != nullptr ? R(std::strong_ordering::less) : R(std::strong_ordering::equal);
      if (y == nullptr) return R(std::strong_ordering::greater);
      if (auto c = *x <=> *y; c != 0) return R(c);
    }
  }

  // See `BTreeMap::check_invariants`.
  const char* check_invariants() const { return map_.check_invariants(); }
  const Map& as_map() const { return map_; }

 private:
  explicit BTreeSet(Map&& m) : map_(std::move(m)) {}
  template <class Q>
  const T* get_impl(const Q& value) const {
    auto kv = map_.get_key_value(value);
    return kv ? &kv->first : nullptr;
  }
  static Option<T> first_of(Option<std::pair<T, Unit>>&& kv) {
    if (!kv) return None;
    return Some(std::move(kv->first));
  }
  Map map_;
};

}  // namespace zorv::collections::btree

namespace zorv::collections {
using btree::BTreeSet;
}  // namespace zorv::collections

namespace zorv {
using collections::BTreeSet;
}  // namespace zorv

namespace zorv::fmt {
// {v, ...} in ascending order.
template <class T, class O, class A>
  requires Implements<Debug, T>
struct Debug<collections::BTreeSet<T, O, A>> {
  static Result fmt(const collections::BTreeSet<T, O, A>& s, Formatter& f) {
    return f.debug_set().entries(s).finish();
  }
};
}  // namespace zorv::fmt
