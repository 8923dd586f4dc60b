// `BTreeMap<K, V, Ord, A>`: the library's ordered map, a B-tree of order 6 (up to
// 11 pairs per node, searched linearly) with unique keys and iteration in ascending
// key order. Nodes come from the allocator `A`, by default `alloc::Global` (the
// library's allocation entry points); an allocator is a type with static
// `void* alloc(alloc::Layout)` and `void dealloc(void*, alloc::Layout)`.
//
//   zorv::BTreeMap<zorv::String, int> m;
//   m.insert(zorv::String::from("b"), 2);     // None: a new key
//   m.insert(zorv::String::from("b"), 3);     // Some(2): value replaced
//   if (const int* v = m.get(zorv::Str("b"))) ...
//   m.entry(zorv::String::from("a")).or_insert(0) += 1;
//   for (auto [key, value] : m) ...             // ascending keys
//   for (auto [k, v] : m.range(Included(lo), Excluded(hi))) ...
//
// Keys are ordered by `Ord` (see zorv/alloc/collections/btree/ord.hpp; by default
// the key's own `<=>`, byte strings by their bytes). Lookups (`get`, `remove`,
// `contains_key`, range bounds) take the key type, or another type the ordering
// compares with keys directly (a `Str` for `String` keys) when that type does not
// convert to the key type.
//
// Costs: lookup, insertion and removal visit O(log n) nodes with at most 11
// comparisons each; iteration steps are amortised O(1). An empty map allocates
// nothing; the first insertion allocates one leaf. `len()` is O(1).
//
// Keys and values must have noexcept move constructors (the tree moves them between
// nodes); their destructors may be `noexcept(false)` (below). Every stored key and
// value is destroyed exactly once: by `remove`-like calls handing it back, by
// `clear`, by an `IntoIter`, or by the map's destructor, which destroys the pairs in
// ascending key order (key, then value).
//
// Unwinding: the ordering is only called while searching, before the tree is
// changed, so an ordering that unwinds leaves the map as it was (and arguments taken
// by value, such as `insert`'s key and value, are destroyed as the stack unwinds).
// Destructors of keys and values may be `noexcept(false)`: when one unwinds during
// `clear`, the map's destruction or an `IntoIter`'s destruction, the remaining pairs
// are still destroyed and every node freed before the unwinding continues (a second
// unwinding destructor ends the process); a pair's value is destroyed even when its
// key's destructor unwinds. The map is then empty. Destructors of moved-from keys
// and values, run while the tree is being reshaped, must not unwind.
//
// A map has no lock of its own: any number of threads may read one map at once,
// a change needs exclusive access.
//
// References and iterators into a map stay valid until the map is next changed
// (insertion or removal reshapes nodes); an entry (`entry`) must be used before the
// map is changed otherwise.
#pragma once

#include <immintrin.h>

#include <compare>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "zorv/alloc/collections/btree/node.hpp"
#include "zorv/alloc/collections/btree/ord.hpp"
#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/option.hpp"
#include "zorv/core/slice/memchr.hpp"

namespace zorv::collections::btree {

template <class K, class V, class Ord = DefaultOrd, class A = alloc::Global>
class BTreeMap;

// ---- range bounds ------------------------------------------------------------------

enum class BoundKind : u8 { Included, Excluded, Unbounded };

// One end of a range: a value that is in the range (`Included(v)`), a value just
// outside it (`Excluded(v)`), or no limit (`Unbounded`). A bound holds a copy of its
// value; use `Str` bounds for `String` keys to avoid copying the text.
template <class T>
struct Bound {
  BoundKind kind;
  T value;
};
template <class T>
constexpr Bound<std::decay_t<T>> Included(T&& v) {
  return {BoundKind::Included, std::forward<T>(v)};
}
template <class T>
constexpr Bound<std::decay_t<T>> Excluded(T&& v) {
  return {BoundKind::Excluded, std::forward<T>(v)};
}
struct UnboundedT {
  explicit constexpr UnboundedT(int) {}
};
inline constexpr UnboundedT Unbounded{0};

namespace internal {

// Panics for a range whose start lies after its end: "range start is greater than
// range end in an ordered map", reported at the caller of `range`.
[[noreturn]] ZORV_API void range_start_after_end(const panic::Location& loc);

// The end of a range-for over one of the iterators below.
struct End {};

// Bit i set where slot i of the 4 slots of 8 bytes (8 slots of 4 bytes) at `slots`,
// xor-ed with `flip` (zero by default, which the compiler drops), is less than `key`,
// compared as signed integers.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned lanes_less64(const void* slots, __m256i key,
                                                                         __m256i flip = _mm256_setzero_si256()) {
  const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(static_cast<const __m256i*>(slots)), flip);
  return unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(key, v))));
}
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned lanes_less32(const void* slots, __m256i key,
                                                                         __m256i flip = _mm256_setzero_si256()) {
  const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(static_cast<const __m256i*>(slots)), flip);
  return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(key, v))));
}

// The number of the first `len` of a node's 11 keys that are less than `key`, for
// integer keys of 4 or 8 bytes: where a linear search of the node stops. All 11
// slots are compared at once in 32-byte vectors (slots 0-3, 4-7, 7-10 of 8 bytes;
// 0-7, 3-10 of 4 bytes: every load lies within the key slots) and the slots from
// `len` on are masked out (read but not used). No branch depends on the keys, so a
// lookup does not mispredict where the scan stops at every level. Unsigned keys are
// compared as signed ones with the sign bit flipped, which keeps their order. Called
// inside `BTreeMap::get_avx2` only, where it inlines.
template <class K>
[[gnu::target("avx2")]] inline usize count_less_avx2(const K* keys, usize len, K key) {
  static_assert(std::is_integral_v<K> && (sizeof(K) == 4 || sizeof(K) == 8));
  unsigned less;
  if constexpr (sizeof(K) == 8) {
    __m256i k = _mm256_set1_epi64x(static_cast<long long>(key));
    if constexpr (std::is_signed_v<K>) {
      less = lanes_less64(keys, k) | lanes_less64(keys + 4, k) << 4 | lanes_less64(keys + 7, k) << 7;
    } else {
      const __m256i flip = _mm256_set1_epi64x(static_cast<long long>(1ull << 63));
      k = _mm256_xor_si256(k, flip);
      less = lanes_less64(keys, k, flip) | lanes_less64(keys + 4, k, flip) << 4 |
             lanes_less64(keys + 7, k, flip) << 7;
    }
  } else {
    __m256i k = _mm256_set1_epi32(static_cast<int>(key));
    if constexpr (std::is_signed_v<K>) {
      less = lanes_less32(keys, k) | lanes_less32(keys + 3, k) << 3;
    } else {
      const __m256i flip = _mm256_set1_epi32(static_cast<int>(1u << 31));
      k = _mm256_xor_si256(k, flip);
      less = lanes_less32(keys, k, flip) | lanes_less32(keys + 3, k, flip) << 3;
    }
  }
  // The keys ascend, so the slots counted are a prefix: the count is the first slot
  // not counted.
  return usize(__builtin_ctz(~(less & ((1u << len) - 1))));
}

// A C++ input iterator over a library iterator `It` (an iterator type, or a
// reference to one that must outlive the loop): holds the current item, as `next()`
// returns it (an optional pair or a pointer).
template <class It>
class Cursor {
 public:
  explicit Cursor(It it) : it_(static_cast<It&&>(it)), cur_(it_.next()) {}
  decltype(auto) operator*() { return *cur_; }
  Cursor& operator++() {
    cur_ = it_.next();
    return *this;
  }
  friend bool operator==(const Cursor& c, End) { return !c.cur_; }

 private:
  It it_;
  decltype(std::declval<std::remove_reference_t<It>&>().next()) cur_;
};

// The two leaf edges an iterator walks between: it takes pairs from the front edge
// (`fnode`, `fidx`) forwards and from the back edge (`bnode`, `bidx`) backwards. Null
// nodes: there is nothing to walk.
template <class K, class V>
struct Edges {
  node::LeafNode<K, V>* fnode = nullptr;
  usize fidx = 0;
  node::LeafNode<K, V>* bnode = nullptr;
  usize bidx = 0;

  // The first and last leaf edges of the tree whose root is `root` (none for an
  // empty tree).
  static Edges whole(node::NodeRef<K, V> root) {
    if (root.node == nullptr) return {};
    auto f = node::Tree<K, V>::first_leaf_edge(root);
    auto b = node::Tree<K, V>::last_leaf_edge(root);
    return {f.node.node, f.idx, b.node.node, b.idx};
  }
};

}  // namespace internal

// ---- iterators -----------------------------------------------------------------------

// `Iter` / `IterMut`: every pair of a map in ascending order, from both ends; the
// remaining count is exact. `next()` returns the next (key, value) views or None.
template <class K, class V, bool Mut>
class BasicIter {
  using Tree = node::Tree<K, V>;
  using VRef = std::conditional_t<Mut, V&, const V&>;

 public:
  using Item = std::pair<const K&, VRef>;

  Option<Item> next() {
    if (length_ == 0) return None;
    --length_;
    auto s = Tree::next_unchecked(e_.fnode, e_.fidx);
    return Some(Item(s.key(), s.val()));
  }
  Option<Item> next_back() {
    if (length_ == 0) return None;
    --length_;
    auto s = Tree::next_back_unchecked(e_.bnode, e_.bidx);
    return Some(Item(s.key(), s.val()));
  }
  // The number of pairs not yet yielded.
  usize len() const { return length_; }
  bool is_empty() const { return length_ == 0; }

  internal::Cursor<BasicIter> begin() const { return internal::Cursor<BasicIter>(*this); }
  internal::End end() const { return {}; }

 private:
  template <class, class, class, class>
  friend class BTreeMap;
  BasicIter(node::NodeRef<K, V> root, usize length) : e_(internal::Edges<K, V>::whole(root)), length_(length) {}
  internal::Edges<K, V> e_;
  usize length_;
};
template <class K, class V>
using Iter = BasicIter<K, V, false>;
template <class K, class V>
using IterMut = BasicIter<K, V, true>;

// `Keys`, `Values`, `ValuesMut`: one side of each pair of an `Iter`/`IterMut`;
// `next()` returns a pointer to it, or null at the end.
enum class Side { Key, Value, ValueMut };

template <class K, class V, Side S>
class ProjectedIter {
  static constexpr bool MUT = S == Side::ValueMut;
  using Base = BasicIter<K, V, MUT>;
  using Ptr = std::conditional_t<S == Side::Key, const K*, std::conditional_t<MUT, V*, const V*>>;

 public:
  explicit ProjectedIter(Base it) : it_(it) {}
  Ptr next() { return project(it_.next()); }
  Ptr next_back() { return project(it_.next_back()); }
  usize len() const { return it_.len(); }
  bool is_empty() const { return it_.is_empty(); }
  internal::Cursor<ProjectedIter> begin() const { return internal::Cursor<ProjectedIter>(*this); }
  internal::End end() const { return {}; }

 private:
  static Ptr project(const Option<typename Base::Item>& item) {
    if (!item) return nullptr;
    if constexpr (S == Side::Key) return &item->first;
    else return &item->second;
  }
  Base it_;
};
template <class K, class V>
using Keys = ProjectedIter<K, V, Side::Key>;
template <class K, class V>
using Values = ProjectedIter<K, V, Side::Value>;
template <class K, class V>
using ValuesMut = ProjectedIter<K, V, Side::ValueMut>;

// `Range` / `RangeMut`: the pairs between two bounds in ascending order, from both
// ends (the count is not tracked; the range ends where its two ends meet).
template <class K, class V, bool Mut>
class BasicRange {
  using Tree = node::Tree<K, V>;
  using VRef = std::conditional_t<Mut, V&, const V&>;

 public:
  using Item = std::pair<const K&, VRef>;

  Option<Item> next() {
    if (is_empty()) return None;
    auto s = Tree::next_unchecked(e_.fnode, e_.fidx);
    return Some(Item(s.key(), s.val()));
  }
  Option<Item> next_back() {
    if (is_empty()) return None;
    auto s = Tree::next_back_unchecked(e_.bnode, e_.bidx);
    return Some(Item(s.key(), s.val()));
  }
  bool is_empty() const { return e_.fnode == e_.bnode && e_.fidx == e_.bidx; }

  internal::Cursor<BasicRange> begin() const { return internal::Cursor<BasicRange>(*this); }
  internal::End end() const { return {}; }

 private:
  template <class, class, class, class>
  friend class BTreeMap;
  BasicRange() = default;
  explicit BasicRange(internal::Edges<K, V> e) : e_(e) {}
  internal::Edges<K, V> e_;
};
template <class K, class V>
using Range = BasicRange<K, V, false>;
template <class K, class V>
using RangeMut = BasicRange<K, V, true>;

// `IntoIter`: the pairs of a consumed map, owned, in ascending order from both ends.
// Nodes are freed as the walk leaves them; dropping the iterator destroys the pairs
// not taken (in ascending order) and frees the rest of the tree.
template <class K, class V, class A = alloc::Global>
class IntoIter {
  using Tree = node::Tree<K, V, A>;
  static constexpr bool NOTHROW_DROP = std::is_nothrow_destructible_v<K> && std::is_nothrow_destructible_v<V>;

 public:
  using Item = std::pair<K, V>;

  IntoIter(IntoIter&& o) noexcept : e_(o.e_), length_(o.length_) {
    o.e_ = {};
    o.length_ = 0;
  }
  IntoIter& operator=(IntoIter&& o) noexcept(NOTHROW_DROP) {
    if (this != &o) {
      IntoIter old(std::move(*this));
      e_ = o.e_;
      length_ = o.length_;
      o.e_ = {};
      o.length_ = 0;
    }
    return *this;
  }
  IntoIter(const IntoIter&) = delete;
  IntoIter& operator=(const IntoIter&) = delete;
  ~IntoIter() noexcept(NOTHROW_DROP) { drop_remaining(); }

  Option<Item> next() {
    if (length_ == 0) return None;
    --length_;
    return take(Tree::next_kv_unchecked_dealloc(e_.fnode, e_.fidx));
  }
  Option<Item> next_back() {
    if (length_ == 0) return None;
    --length_;
    return take(Tree::next_back_kv_unchecked_dealloc(e_.bnode, e_.bidx));
  }
  usize len() const { return length_; }
  bool is_empty() const { return length_ == 0; }

  // Iterates by reference: the iterator must outlive the loop (a temporary in the
  // range-for's range expression does).
  internal::Cursor<IntoIter&> begin() & { return internal::Cursor<IntoIter&>(*this); }
  internal::End end() const { return {}; }

 private:
  template <class, class, class, class>
  friend class BTreeMap;
  // Takes the tree whose root is `root` and which holds `length` pairs.
  IntoIter(node::NodeRef<K, V> root, usize length) : e_(internal::Edges<K, V>::whole(root)), length_(length) {}

  static Option<Item> take(typename Tree::Slot s) {
    Option<Item> out(Some(Item(std::move(s.key()), std::move(s.val()))));
    s.key().~K();
    s.val().~V();
    return out;
  }

  // Destroys a pair in place; the value is destroyed even when the key's destructor
  // unwinds.
  static void drop_pair(K& k, V& v) {
    struct ValueGuard {
      V* v;
      ~ValueGuard() noexcept(std::is_nothrow_destructible_v<V>) { v->~V(); }
    } guard{&v};
    k.~K();
  }

  void drop_remaining() noexcept(NOTHROW_DROP) {
    if constexpr (NOTHROW_DROP) {
      while (length_ > 0) {
        --length_;
        auto s = Tree::next_kv_unchecked_dealloc(e_.fnode, e_.fidx);
        s.key().~K();
        s.val().~V();
      }
    } else {
      // Should a destructor unwind, the guard goes on with the rest before the
      // unwinding continues; an unwinding destructor in there ends the process.
      struct Continue {
        IntoIter* it;
        bool done = false;
        ~Continue() {
          if (!done) it->drop_remaining();
        }
      } guard{this};
      while (length_ > 0) {
        --length_;
        auto s = Tree::next_kv_unchecked_dealloc(e_.fnode, e_.fidx);
        drop_pair(s.key(), s.val());
      }
      guard.done = true;
    }
    if (e_.fnode != nullptr) {
      Tree::deallocate_and_ascend(e_.fnode);
      e_.fnode = e_.bnode = nullptr;
    }
  }

  internal::Edges<K, V> e_;
  usize length_ = 0;
};

// ---- the map ---------------------------------------------------------------------------

template <class K, class V, class Ord, class A>
class BTreeMap {
  using Tree = node::Tree<K, V, A>;
  using Leaf = node::LeafNode<K, V>;
  using Ref = node::NodeRef<K, V>;
  using KVHandle = node::Handle<K, V, node::marker::KV>;
  using EdgeHandle = node::Handle<K, V, node::marker::Edge>;
  using Slot = typename Tree::Slot;
  static constexpr bool NOTHROW_DROP = std::is_nothrow_destructible_v<K> && std::is_nothrow_destructible_v<V>;

  template <class Q>
  static constexpr bool HETEROGENEOUS = internal::Heterogeneous<Q, K, Ord>;

 public:
  using key_type = K;
  using mapped_type = V;
  class Entry;
  class OccupiedEntry;
  class VacantEntry;

  // An empty map; allocates nothing.
  BTreeMap() = default;
  explicit BTreeMap(Ord ord) : ord_(std::move(ord)) {}
  // The pairs of `init`, a later pair replacing the value of an earlier equal key.
  BTreeMap(std::initializer_list<std::pair<K, V>> init)
    requires std::is_copy_constructible_v<K> && std::is_copy_constructible_v<V>
  {
    for (const auto& kv : init) insert(kv.first, kv.second);
  }
  BTreeMap(BTreeMap&& o) noexcept : root_(o.root_), length_(o.length_), ord_(std::move(o.ord_)) {
    o.root_ = {};
    o.length_ = 0;
  }
  BTreeMap& operator=(BTreeMap&& o) noexcept(NOTHROW_DROP) {
    if (this != &o) {
      IntoIter<K, V, A> old(take_tree());
      root_ = o.root_;
      length_ = o.length_;
      ord_ = std::move(o.ord_);
      o.root_ = {};
      o.length_ = 0;
    }
    return *this;
  }
  BTreeMap(const BTreeMap&) = delete;
  BTreeMap& operator=(const BTreeMap&) = delete;
  // Destroys every pair in ascending key order (key, then value) and frees every node.
  ~BTreeMap() noexcept(NOTHROW_DROP) { IntoIter<K, V, A> rest(take_tree()); }

  // A copy of the map (keys, values and ordering copied).
  BTreeMap clone() const
    requires std::is_copy_constructible_v<K> && std::is_copy_constructible_v<V>
  {
    BTreeMap out(ord_);
    for (auto [k, v] : *this) {
      K key(k);
      V value(v);
      out.append_greatest(key, value);
    }
    return out;
  }

  // The number of pairs.
  usize len() const { return length_; }
  usize size() const { return length_; }
  bool is_empty() const { return length_ == 0; }

  // Replaces the map by an empty one, then destroys the old pairs and frees its nodes.
  void clear() { IntoIter<K, V, A> old(take_tree()); }

  // ---- lookup ----

  // The value stored for `key`, or null.
  const V* get(const K& key) const { return get_impl(key); }
  template <class Q>
    requires HETEROGENEOUS<Q>
  const V* get(const Q& key) const {
    return get_impl(key);
  }
  V* get_mut(const K& key) { return const_cast<V*>(get_impl(key)); }
  template <class Q>
    requires HETEROGENEOUS<Q>
  V* get_mut(const Q& key) {
    return const_cast<V*>(get_impl(key));
  }
  bool contains_key(const K& key) const { return get_impl(key) != nullptr; }
  template <class Q>
    requires HETEROGENEOUS<Q>
  bool contains_key(const Q& key) const {
    return get_impl(key) != nullptr;
  }
  // The stored key and value for `key`.
  Option<std::pair<const K&, const V&>> get_key_value(const K& key) const { return get_kv_impl(key); }
  template <class Q>
    requires HETEROGENEOUS<Q>
  Option<std::pair<const K&, const V&>> get_key_value(const Q& key) const {
    return get_kv_impl(key);
  }

  // The pair with the least / greatest key.
  Option<std::pair<const K&, const V&>> first_key_value() const {
    if (length_ == 0) return None;
    auto e = Tree::first_leaf_edge(root_);
    return Some(std::pair<const K&, const V&>(e.node.key(0), e.node.val(0)));
  }
  Option<std::pair<const K&, const V&>> last_key_value() const {
    if (length_ == 0) return None;
    auto e = Tree::last_leaf_edge(root_);
    return Some(std::pair<const K&, const V&>(e.node.key(e.idx - 1), e.node.val(e.idx - 1)));
  }

  // ---- insertion and removal ----

  // Stores `value` for `key`. When the key is present, its value is replaced and the
  // old value returned; the stored key stays and `key` is destroyed. Otherwise the
  // pair is added and None returned.
  Option<V> insert(K key, V value) {
    if (root_.node != nullptr) {
      Found f = search_tree(key);
      if (f.found) {
        V& slot = f.node.val(f.idx);
        Option<V> old(Some(std::move(slot)));
        slot.~V();
        new (&slot) V(std::move(value));
        return old;
      }
      insert_at({f.node, f.idx}, key, value);
    } else {
      insert_at({}, key, value);
    }
    return None;
  }

  // Takes the pair for `key` out; returns its value (the stored key is destroyed).
  Option<V> remove(const K& key) { return remove_impl(key); }
  template <class Q>
    requires HETEROGENEOUS<Q>
  Option<V> remove(const Q& key) {
    return remove_impl(key);
  }
  Option<std::pair<K, V>> remove_entry(const K& key) { return remove_entry_impl(key); }
  template <class Q>
    requires HETEROGENEOUS<Q>
  Option<std::pair<K, V>> remove_entry(const Q& key) {
    return remove_entry_impl(key);
  }
  // Takes the pair with the least / greatest key out.
  Option<std::pair<K, V>> pop_first() {
    if (length_ == 0) return None;
    auto e = Tree::first_leaf_edge(root_);
    return Some(remove_at({e.node, 0}));
  }
  Option<std::pair<K, V>> pop_last() {
    if (length_ == 0) return None;
    auto e = Tree::last_leaf_edge(root_);
    return Some(remove_at({e.node, e.idx - 1}));
  }

  // Keeps only the pairs for which `keep(key, value)` (a `const K&` and a `V&`) is
  // true, visiting them in ascending order; the others are taken out and destroyed.
  // Should `keep` unwind, the map stays well formed with the pairs it had not yet
  // judged.
  template <class F>
  void retain(F&& keep) {
    if (root_.node == nullptr) return;
    EdgeHandle pos = Tree::first_leaf_edge(root_);
    for (usize left = length_; left > 0; --left) {
      KVHandle kv = Tree::right_kv(pos);
      if (keep(static_cast<const K&>(kv.node.key(kv.idx)), kv.node.val(kv.idx))) {
        pos = Tree::next_leaf_edge(kv);
        continue;
      }
      remove_at(kv, &pos);
    }
  }

  // The entry for `key`: occupied when the key is present (`key` is then destroyed
  // with the entry), vacant with the place where it belongs otherwise.
  Entry entry(K key) {
    if (root_.node == nullptr) return Entry(VacantEntry(this, std::move(key), EdgeHandle{}));
    Found f = search_tree(key);
    if (f.found) return Entry(OccupiedEntry(this, KVHandle{f.node, f.idx}));
    return Entry(VacantEntry(this, std::move(key), EdgeHandle{f.node, f.idx}));
  }

  // ---- iteration ----

  Iter<K, V> iter() const { return Iter<K, V>(root_, length_); }
  IterMut<K, V> iter_mut() { return IterMut<K, V>(root_, length_); }
  Keys<K, V> keys() const { return Keys<K, V>(iter()); }
  Values<K, V> values() const { return Values<K, V>(iter()); }
  ValuesMut<K, V> values_mut() { return ValuesMut<K, V>(iter_mut()); }
  // Consumes the map into an iterator of owned pairs; the map is left empty.
  IntoIter<K, V, A> into_iter() && { return IntoIter<K, V, A>(take_tree()); }

  internal::Cursor<Iter<K, V>> begin() const { return internal::Cursor<Iter<K, V>>(iter()); }
  internal::Cursor<IterMut<K, V>> begin() { return internal::Cursor<IterMut<K, V>>(iter_mut()); }
  internal::End end() const { return {}; }

  // The pairs between two bounds (each a `Bound` from Included/Excluded, or
  // `Unbounded`), in ascending order. Panics with "range start is greater than range
  // end in an ordered map" when the start lies after the end; a range excluding the
  // same value at both ends is empty.
  template <class L, class H>
  Range<K, V> range(const L& lo, const H& hi, panic::Location loc = panic::Location::caller()) const {
    return Range<K, V>(range_edges(lo, hi, loc));
  }
  template <class L, class H>
  RangeMut<K, V> range_mut(const L& lo, const H& hi, panic::Location loc = panic::Location::caller()) {
    return RangeMut<K, V>(range_edges(lo, hi, loc));
  }

  // ---- comparison ----

  friend bool operator==(const BTreeMap& a, const BTreeMap& b)
    requires requires(const K& k, const V& v) {
      { k == k } -> std::convertible_to<bool>;
      { v == v } -> std::convertible_to<bool>;
    }
  {
    if (a.length_ != b.length_) return false;
    auto ia = a.iter();
    auto ib = b.iter();
    while (auto x = ia.next()) {
      auto y = ib.next();
      if (!(x->first == y->first) || !(x->second == y->second)) return false;
    }
    return true;
  }
  // Lexicographic over the (key, value) sequences in ascending key order.
  friend auto operator<=>(const BTreeMap& a, const BTreeMap& b)
    requires std::three_way_comparable<K> && std::three_way_comparable<V>
  {
    using R = std::common_comparison_category_t<std::compare_three_way_result_t<K>,
                                                std::compare_three_way_result_t<V>>;
    auto ia = a.iter();
    auto ib = b.iter();
    for (;;) {
      auto x = ia.next();
      auto y = ib.next();
      if (!x) return y ? R(std::strong_ordering::less) : R(std::strong_ordering::equal);
      if (!y) return R(std::strong_ordering::greater);
      if (auto c = x->first <=> y->first; c != 0) return R(c);
      if (auto c = x->second <=> y->second; c != 0) return R(c);
    }
  }

  // ---- checking (for tests) ----

  // Checks the shape of the tree: no more than 11 pairs in any node and at least 5
  // in every non-root node, an internal root with at least one pair, every child's
  // parent link and index in parent pointing back at its edge, all leaves at the
  // same depth, keys strictly ascending in order, and `len()` equal to the number of
  // pairs. Returns null when all hold, or the first fault found. `visit(node,
  // height)` is called for every node (a test may check the node's allocation).
  template <class F>
  const char* check_invariants(F&& visit) const {
    if (root_.node == nullptr) return length_ == 0 ? nullptr : "length is not 0 in a map without a root";
    if (root_.node->parent != nullptr) return "the root has a parent";
    usize count = 0;
    const K* prev = nullptr;
    if (const char* e = check_node(root_, true, count, prev, visit)) return e;
    if (count != length_) return "len() differs from the number of pairs";
    return nullptr;
  }
  const char* check_invariants() const {
    return check_invariants([](const void*, usize) {});
  }
  // The root node (null node when none was allocated), for tests.
  Ref root_node() const { return root_; }

 private:
  struct Found {
    bool found;
    Ref node;
    usize idx;
  };

  // Whether lookups by `Q` compare integers directly: integer keys in their natural
  // order, looked up by the key type itself.
  template <class Q>
  static constexpr bool INTEGER_SEARCH =
      std::is_integral_v<K> && std::is_same_v<Q, K> && std::is_same_v<Ord, DefaultOrd>;

  // Whether such a lookup may count the smaller keys of a node with vectors
  // (`internal::count_less_avx2`): integer keys of 4 or 8 bytes.
  template <class Q>
  static constexpr bool VECTOR_SEARCH = INTEGER_SEARCH<Q> && (sizeof(K) == 4 || sizeof(K) == 8);

  // Where the linear search of one node stops: at the first key not less than `key`
  // (`len` when there is none), and whether that key equals it. `Vector`: counted
  // with `internal::count_less_avx2` (only inside `get_avx2`).
  struct NodeHit {
    bool found;
    usize idx;
  };
  template <bool Vector = false, class Q>
  [[gnu::always_inline]] NodeHit search_node(const Leaf* n, const Q& key) const {
    usize len = n->len;
    const K* keys = n->keys();
    usize i = 0;
    if constexpr (Vector) {
      i = internal::count_less_avx2(keys, len, key);
      return {i < len && keys[i] == key, i};
    } else if constexpr (INTEGER_SEARCH<Q>) {
      // One comparison per key passed over, the equality tested once where the scan
      // stops. The scan keeps its early exit: a count of the smaller keys without
      // branches (one key at a time) measured slower, as its longer instruction
      // stream leaves the processor less room to run ahead into the next lookup and
      // its cache misses.
      while (i < len && keys[i] < key) ++i;
      return {i < len && keys[i] == key, i};
    } else {
      for (; i < len; ++i) {
        int c = internal::compare(ord_, key, keys[i]);
        if (c == 0) return {true, i};
        if (c < 0) break;
      }
      return {false, i};
    }
  }

  // `search_tree`: descend from the root searching each node linearly. Found: the
  // pair's node and index; otherwise the leaf edge where it goes.
  template <class Q>
  Found search_tree(const Q& key) const {
    return descend<false>(key);
  }

  // The descent of `search_tree` and `get_avx2`. The height is known, so the loop
  // over the internal levels has no leaf test.
  template <bool Vector, class Q>
  [[gnu::always_inline]] Found descend(const Q& key) const {
    Leaf* n = root_.node;
    for (usize h = root_.height; h > 0; --h) {
      // Start loading every line the search may read while the first keys arrive:
      // the end of the keys, and the edges (up to three lines), whose slot is known
      // only once the scan stops.
      Leaf* const* edges = Tree::as_internal(n)->edges;
      __builtin_prefetch(n->keys() + (CAPACITY - 1));
      __builtin_prefetch(edges);
      __builtin_prefetch(edges + B);
      __builtin_prefetch(edges + (2 * B - 1));
      NodeHit s = search_node<Vector>(n, key);
      if (s.found) return {true, {n, h}, s.idx};
      n = edges[s.idx];
    }
    // In the leaf, the values in place of the edges.
    __builtin_prefetch(n->vals());
    __builtin_prefetch(n->vals() + (CAPACITY - 1));
    NodeHit s = search_node<Vector>(n, key);
    return {s.found, {n, 0}, s.idx};
  }

  // `get`, `get_mut` and `contains_key`. Integer keys of 4 or 8 bytes take the AVX2
  // descent where the library's vector level allows AVX2 (one relaxed load; the level
  // is raised when the library loads, and tests lower it to reach the plain descent).
  // It is a call (code for AVX2 does not inline into code for any x86-64) that hands
  // back the value's address. The other operations keep the plain descent: returning
  // the whole search result from such a call measured no faster than it on large maps.
  template <class Q>
  const V* get_impl(const Q& key) const {
    if (root_.node == nullptr) return nullptr;
    if constexpr (VECTOR_SEARCH<Q>) {
      using slice::memchr::internal::vector_level;
      using slice::memchr::internal::VectorLevel;
      if (vector_level() >= VectorLevel::Avx2) return get_avx2(key);
    }
    Found f = search_tree(key);
    return f.found ? &f.node.val(f.idx) : nullptr;
  }
  [[gnu::target("avx2")]] const V* get_avx2(const K& key) const {
    Found f = descend<true>(key);
    return f.found ? &f.node.val(f.idx) : nullptr;
  }
  template <class Q>
  Option<std::pair<const K&, const V&>> get_kv_impl(const Q& key) const {
    if (root_.node == nullptr) return None;
    Found f = search_tree(key);
    if (!f.found) return None;
    return Some(std::pair<const K&, const V&>(f.node.key(f.idx), f.node.val(f.idx)));
  }
  template <class Q>
  Option<V> remove_impl(const Q& key) {
    if (root_.node == nullptr) return None;
    Found f = search_tree(key);
    if (!f.found) return None;
    return Some(std::move(remove_at({f.node, f.idx}).second));
  }
  template <class Q>
  Option<std::pair<K, V>> remove_entry_impl(const Q& key) {
    if (root_.node == nullptr) return None;
    Found f = search_tree(key);
    if (!f.found) return None;
    return Some(remove_at({f.node, f.idx}));
  }

  // Inserts a new pair at leaf edge `at` (a null node: the map has no root yet).
  Slot insert_at(EdgeHandle at, K& key, V& value) {
    Slot s;
    if (at.node.node == nullptr) {
      Leaf* leaf = Tree::new_leaf();
      root_ = {leaf, 0};
      Tree::insert_fit(leaf, 0, key, value);
      s = {leaf, 0};
    } else {
      s = Tree::insert_recursing(root_, at, key, value);
    }
    ++length_;
    return s;
  }
  // Adds a pair whose key is greater than every key in the map.
  void append_greatest(K& key, V& value) {
    insert_at(root_.node == nullptr ? EdgeHandle{} : Tree::last_leaf_edge(root_), key, value);
  }
  // Takes the pair at `kv` out of the map. With `pos`, stores there the leaf edge
  // where the pair was in order (see `Tree::remove_kv_tracking`).
  std::pair<K, V> remove_at(KVHandle kv, EdgeHandle* pos = nullptr) {
    alignas(K) unsigned char kbuf[sizeof(K)];
    alignas(V) unsigned char vbuf[sizeof(V)];
    K* k = reinterpret_cast<K*>(kbuf);
    V* v = reinterpret_cast<V*>(vbuf);
    EdgeHandle at = Tree::remove_kv_tracking(root_, kv, k, v);
    if (pos != nullptr) *pos = at;
    --length_;
    std::pair<K, V> out(std::move(*k), std::move(*v));
    k->~K();
    v->~V();
    return out;
  }

  // Gives up the tree: the map is empty afterwards.
  IntoIter<K, V, A> take_tree() {
    IntoIter<K, V, A> it(root_, length_);
    root_ = {};
    length_ = 0;
    return it;
  }

  // The leaf edge before the first key at or after `q` (`strict`: after `q`).
  template <class Q>
  EdgeHandle lower_edge(const Q& q, bool strict) const {
    Ref n = root_;
    for (;;) {
      NodeHit s = search_node(n.node, q);
      if (s.found) {
        // Equal keys are unique: the rest of the way runs along one side.
        if (strict) return Tree::first_leaf_edge_from(n, s.idx + 1);
        return Tree::last_leaf_edge_from(n, s.idx);
      }
      if (n.height == 0) return {n, s.idx};
      n = n.child(s.idx);
    }
  }

  using Edges = internal::Edges<K, V>;
  template <class L, class H>
  Edges range_edges(const L& lo, const H& hi, const panic::Location& loc) const {
    if (root_.node == nullptr) return {};
    return with_bound(lo, [&](BoundKind lk, const auto* lv) {
      return with_bound(hi, [&](BoundKind hk, const auto* hv) -> Edges {
        if (lk != BoundKind::Unbounded && hk != BoundKind::Unbounded) {
          int c = internal::compare(ord_, *lv, *hv);
          if (c > 0) internal::range_start_after_end(loc);
          if (c == 0 && lk == BoundKind::Excluded && hk == BoundKind::Excluded) return {};
        }
        EdgeHandle f = lk == BoundKind::Unbounded ? Tree::first_leaf_edge(root_)
                                                  : lower_edge(*lv, lk == BoundKind::Excluded);
        EdgeHandle b = hk == BoundKind::Unbounded ? Tree::last_leaf_edge(root_)
                                                  : lower_edge(*hv, hk == BoundKind::Included);
        return {f.node.node, f.idx, b.node.node, b.idx};
      });
    });
  }
  // Calls f(kind, pointer to the bound's value as a lookup value) for a bound;
  // a value that converts to K is converted first.
  template <class T, class F>
  decltype(auto) with_bound(const Bound<T>& b, F&& f) const {
    if constexpr (HETEROGENEOUS<T> || std::is_same_v<T, K>) {
      return f(b.kind, &b.value);
    } else {
      const K& key = b.value;
      return f(b.kind, &key);
    }
  }
  template <class F>
  decltype(auto) with_bound(UnboundedT, F&& f) const {
    return f(BoundKind::Unbounded, static_cast<const K*>(nullptr));
  }

  template <class F>
  const char* check_node(Ref n, bool is_root, usize& count, const K*& prev, F& visit) const {
    visit(static_cast<const void*>(n.node), n.height);
    usize len = n.len();
    if (len > CAPACITY) return "a node holds more than 11 pairs";
    if (!is_root && len < MIN_LEN) return "a non-root node holds fewer than 5 pairs";
    if (is_root && n.height > 0 && len == 0) return "an internal root holds no pairs";
    for (usize i = 0; i <= len; ++i) {
      if (n.height > 0) {
        Ref c = n.child(i);
        if (c.node == nullptr) return "a child edge is not set";
        if (c.node->parent != n.as_internal()) return "a child's parent link is wrong";
        if (c.node->parent_idx != i) return "a child's index in parent is wrong";
        if (const char* e = check_node(c, false, count, prev, visit)) return e;
      }
      if (i < len) {
        const K& k = n.key(i);
        if (prev != nullptr && internal::compare(ord_, *prev, k) >= 0) return "keys are not strictly ascending";
        prev = &k;
        ++count;
      }
    }
    return nullptr;
  }

  Ref root_;
  usize length_ = 0;
  [[no_unique_address]] Ord ord_;

 public:
  // ---- entries ----

  // A present key: its pair in the map.
  class OccupiedEntry {
   public:
    const K& key() const { return kv_.node.key(kv_.idx); }
    const V& get() const { return kv_.node.val(kv_.idx); }
    V& get_mut() { return kv_.node.val(kv_.idx); }
    // The value, for as long as the map is not changed.
    V& into_mut() { return kv_.node.val(kv_.idx); }
    // Replaces the value; returns the old one.
    V insert(V value) {
      V& slot = kv_.node.val(kv_.idx);
      V old(std::move(slot));
      slot.~V();
      new (&slot) V(std::move(value));
      return old;
    }
    // Takes the pair out of the map (the entry must not be used afterwards).
    std::pair<K, V> remove_entry() { return map_->remove_at(kv_); }
    V remove() { return std::move(map_->remove_at(kv_).second); }

   private:
    friend class BTreeMap;
    OccupiedEntry(BTreeMap* m, KVHandle kv) : map_(m), kv_(kv) {}
    BTreeMap* map_;
    KVHandle kv_;
  };

  // An absent key with the leaf edge where it belongs.
  class VacantEntry {
   public:
    const K& key() const { return key_; }
    // Gives the key back without inserting.
    K into_key() { return std::move(key_); }
    // Inserts the key with `value` (once); returns the stored value.
    V& insert(V value) { return map_->insert_at(at_, key_, value).val(); }

   private:
    friend class BTreeMap;
    VacantEntry(BTreeMap* m, K&& key, EdgeHandle at) : map_(m), key_(std::move(key)), at_(at) {}
    BTreeMap* map_;
    K key_;
    EdgeHandle at_;
  };

  // The result of `entry`: occupied or vacant.
  class Entry {
   public:
    Entry(Entry&& o) noexcept : occupied_(o.occupied_) {
      if (occupied_) new (&occ_) OccupiedEntry(std::move(o.occ_));
      else new (&vac_) VacantEntry(std::move(o.vac_));
    }
    Entry& operator=(Entry&&) = delete;
    ~Entry() {
      if (occupied_) occ_.~OccupiedEntry();
      else vac_.~VacantEntry();
    }

    bool is_occupied() const { return occupied_; }
    bool is_vacant() const { return !occupied_; }
    // The entry of each kind, or null when it is of the other.
    OccupiedEntry* occupied() { return occupied_ ? &occ_ : nullptr; }
    VacantEntry* vacant() { return occupied_ ? nullptr : &vac_; }
    const K& key() const { return occupied_ ? occ_.key() : vac_.key(); }

    // The value, inserting `value` first when the key is absent.
    V& or_insert(V value) { return occupied_ ? occ_.into_mut() : vac_.insert(std::move(value)); }
    // As `or_insert`, with the value made by `f()` only when needed.
    template <class F>
    V& or_insert_with(F&& f) {
      return occupied_ ? occ_.into_mut() : vac_.insert(f());
    }
    V& or_default()
      requires std::is_default_constructible_v<V>
    {
      return occupied_ ? occ_.into_mut() : vac_.insert(V());
    }
    // Runs `f(value)` when the key is present.
    template <class F>
    Entry& and_modify(F&& f) {
      if (occupied_) f(occ_.get_mut());
      return *this;
    }

   private:
    friend class BTreeMap;
    explicit Entry(OccupiedEntry&& e) : occupied_(true) { new (&occ_) OccupiedEntry(std::move(e)); }
    explicit Entry(VacantEntry&& e) : occupied_(false) { new (&vac_) VacantEntry(std::move(e)); }
    bool occupied_;
    union {
      OccupiedEntry occ_;
      VacantEntry vac_;
    };
  };
};

}  // namespace zorv::collections::btree

namespace zorv::collections {
using btree::BTreeMap;
using btree::Bound;
using btree::Excluded;
using btree::Included;
using btree::Unbounded;
}  // namespace zorv::collections

namespace zorv {
using collections::BTreeMap;
}  // namespace zorv

namespace zorv::fmt {
// {k: v, ...} in ascending key order.
template <class K, class V, class O, class A>
  requires Implements<Debug, K> && Implements<Debug, V>
struct Debug<collections::BTreeMap<K, V, O, A>> {
  static Result fmt(const collections::BTreeMap<K, V, O, A>& m, Formatter& f) {
    return f.debug_map().entries(m).finish();
  }
};
}  // namespace zorv::fmt
