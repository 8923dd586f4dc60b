// The nodes of the ordered map and the algorithms that reshape them.
//
// A tree of order B = 6: every node holds up to CAPACITY = 11 key-value pairs in
// sorted order, every node but the root at least MIN_LEN = 5 after a removal has been
// rebalanced, and an internal node has one more child edge than it has pairs. All
// leaves sit at the same depth. Nodes know their parent and which edge of the parent
// points at them, so navigation needs no stack.
//
// This header is the machinery under `BTreeMap` (zorv/alloc/collections/btree/map.hpp);
// users include that one. Nothing here compares keys: searching lives in the map, so
// every function below runs without calling user code except the move constructors
// of keys and values, which must be noexcept, and the destructors of moved-from keys
// and values, which must not unwind. (The destructors of live pairs may unwind: the
// map's clear and destruction paths take care of them.)
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "zorv/alloc/alloc.hpp"

namespace zorv::collections::btree {

inline constexpr usize B = 6;
// Pairs per node.
inline constexpr usize CAPACITY = 2 * B - 1;
// The fewest pairs a non-root node keeps once a removal has been rebalanced.
inline constexpr usize MIN_LEN = B - 1;

namespace node {

// Reports a child edge of the wrong height handed to an internal node (an internal
// fault of the map): "assertion failed: edge.height == self.node.height - 1".
[[noreturn]] ZORV_API void edge_height_mismatch();

template <class K, class V>
struct InternalNode;

// A leaf. Only the first `len` key and value slots hold objects.
template <class K, class V>
struct LeafNode {
  InternalNode<K, V>* parent;
  // Which edge of `parent` points here; meaningful only while `parent` is set.
  u16 parent_idx;
  u16 len;
  alignas(K) unsigned char key_slots[sizeof(K) * CAPACITY];
  alignas(V) unsigned char val_slots[sizeof(V) * CAPACITY];

  K* keys() { return reinterpret_cast<K*>(key_slots); }
  V* vals() { return reinterpret_cast<V*>(val_slots); }
  const K* keys() const { return reinterpret_cast<const K*>(key_slots); }
  const V* vals() const { return reinterpret_cast<const V*>(val_slots); }
};

// An internal node: the leaf fields first, then `len + 1` child edges.
template <class K, class V>
struct InternalNode : LeafNode<K, V> {
  LeafNode<K, V>* edges[2 * B];
};

// A node pointer with the height of the node (0 for a leaf). A null `node` stands
// for "no node" (the root of a map that never allocated).
template <class K, class V>
struct NodeRef {
  LeafNode<K, V>* node = nullptr;
  usize height = 0;

  usize len() const { return node->len; }
  bool is_leaf() const { return height == 0; }
  InternalNode<K, V>* as_internal() const { return static_cast<InternalNode<K, V>*>(node); }
  K& key(usize i) const { return node->keys()[i]; }
  V& val(usize i) const { return node->vals()[i]; }
  // Child `i` of an internal node.
  NodeRef child(usize i) const { return {as_internal()->edges[i], height - 1}; }
  NodeRef parent() const { return {node->parent, height + 1}; }
};

namespace marker {
struct KV {};
struct Edge {};
}  // namespace marker

// A position in a node: a key-value slot (`marker::KV`, 0 <= idx < len) or an edge
// between slots (`marker::Edge`, 0 <= idx <= len).
template <class K, class V, class Type>
struct Handle {
  NodeRef<K, V> node;
  usize idx;
  friend bool operator==(const Handle& a, const Handle& b) {
    return a.node.node == b.node.node && a.idx == b.idx;
  }
};

// Where a full node splits for an insertion at edge `edge_idx`: the index of the
// pair that moves up, and the half and index where the new pair goes. Each half
// ends with at least MIN_LEN pairs once the new pair is placed.
struct SplitPoint {
  usize middle;
  bool insert_left;
  usize insert_idx;
};
constexpr SplitPoint splitpoint(usize edge_idx) {
  if (edge_idx < B - 1) return {B - 2, true, edge_idx};   // 0-4: middle 4, left
  if (edge_idx == B - 1) return {B - 1, true, edge_idx};  // 5: middle 5, left at 5
  if (edge_idx == B) return {B - 1, false, 0};            // 6: middle 5, right at 0
  return {B, false, edge_idx - (B + 1)};                  // 7-11: middle 6, right
}

// Moves `n` objects from `src` to `dst` (the ranges may overlap), ending the lives
// of the sources: a bitwise copy for trivially copyable types, otherwise a move
// construction and destruction per object in an order safe for overlap.
template <class T>
inline void relocate(T* dst, T* src, usize n) {
  if (n == 0) return;
  if constexpr (std::is_trivially_copyable_v<T>) {
    std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
  } else if (reinterpret_cast<uintptr_t>(dst) < reinterpret_cast<uintptr_t>(src)) {
    for (usize i = 0; i < n; ++i) {
      new (dst + i) T(std::move(src[i]));
      src[i].~T();
    }
  } else {
    for (usize i = n; i-- > 0;) {
      new (dst + i) T(std::move(src[i]));
      src[i].~T();
    }
  }
}

// The reshaping operations, for one key and value type. Nodes come from the
// allocator `A` (static `alloc(Layout)` / `dealloc(ptr, Layout)`; `alloc::Global`,
// the library's entry points, by default); a null block ends the process through
// `handle_alloc_error`.
// Whether a T's move constructor itself is noexcept. Unlike
// `std::is_nothrow_move_constructible`, this does not ask about the destructor, so
// keys and values whose destructors may unwind (`noexcept(false)`) qualify: the
// tree only moves them with placement new and destroys moved-from objects, whose
// destructors must not unwind.
template <class T>
inline constexpr bool NOTHROW_MOVE_CONSTRUCT =
    std::is_constructible_v<T, T&&> && noexcept(::new (static_cast<void*>(nullptr)) T(std::declval<T&&>()));

template <class K, class V, class A = alloc::Global>
struct Tree {
  static_assert(NOTHROW_MOVE_CONSTRUCT<K>, "map keys must have a noexcept move constructor");
  static_assert(NOTHROW_MOVE_CONSTRUCT<V>, "map values must have a noexcept move constructor");

  using Leaf = LeafNode<K, V>;
  using Internal = InternalNode<K, V>;
  using Ref = NodeRef<K, V>;
  using KVHandle = Handle<K, V, marker::KV>;
  using EdgeHandle = Handle<K, V, marker::Edge>;

  // A key-value slot of some node (height not needed to read it).
  struct Slot {
    Leaf* node;
    usize idx;
    K& key() const { return node->keys()[idx]; }
    V& val() const { return node->vals()[idx]; }
  };

  static Internal* as_internal(Leaf* n) { return static_cast<Internal*>(n); }

  // ---- allocation -------------------------------------------------------------

  static Leaf* new_leaf() {
    void* p = A::alloc(alloc::Layout::new_<Leaf>());
    if (p == nullptr) alloc::handle_alloc_error(alloc::Layout::new_<Leaf>());
    Leaf* n = new (p) Leaf;
    n->parent = nullptr;
    n->parent_idx = 0;
    n->len = 0;
    return n;
  }
  static Internal* new_internal() {
    void* p = A::alloc(alloc::Layout::new_<Internal>());
    if (p == nullptr) alloc::handle_alloc_error(alloc::Layout::new_<Internal>());
    Internal* n = new (p) Internal;
    n->parent = nullptr;
    n->parent_idx = 0;
    n->len = 0;
    return n;
  }
  // Frees a node whose slots are all empty.
  static void free_node(Leaf* n, usize height) {
    if (height == 0) {
      A::dealloc(n, alloc::Layout::new_<Leaf>());
    } else {
      A::dealloc(as_internal(n), alloc::Layout::new_<Internal>());
    }
  }

  // Points children [from, to] of `p` back at their slots.
  static void correct_parent_links(Internal* p, usize from, usize to) {
    for (usize i = from; i <= to; ++i) {
      Leaf* c = p->edges[i];
      c->parent = p;
      c->parent_idx = static_cast<u16>(i);
    }
  }

  // ---- descending ---------------------------------------------------------------

  static EdgeHandle first_leaf_edge(Ref n) {
    while (n.height > 0) n = n.child(0);
    return {n, 0};
  }
  static EdgeHandle last_leaf_edge(Ref n) {
    while (n.height > 0) n = n.child(n.len());
    return {n, n.len()};
  }
  // The leaf edge nearest to edge `i` of `n` on its right / left: the edge itself in
  // a leaf, else the first leaf edge below child i / the last one below child i.
  static EdgeHandle first_leaf_edge_from(Ref n, usize i) {
    if (n.height == 0) return {n, i};
    return first_leaf_edge(n.child(i));
  }
  static EdgeHandle last_leaf_edge_from(Ref n, usize i) {
    if (n.height == 0) return {n, i};
    return last_leaf_edge(n.child(i));
  }

  // ---- insertion ----------------------------------------------------------------

  // Stores (k, v) at `idx` of a node with room, shifting the later pairs up.
  static void insert_fit(Leaf* n, usize idx, K& k, V& v) {
    usize len = n->len;
    relocate(n->keys() + idx + 1, n->keys() + idx, len - idx);
    relocate(n->vals() + idx + 1, n->vals() + idx, len - idx);
    new (n->keys() + idx) K(std::move(k));
    new (n->vals() + idx) V(std::move(v));
    n->len = static_cast<u16>(len + 1);
  }
  // Stores (k, v) at `idx` of an internal node with room, with `edge` as the pair's
  // right child.
  static void insert_fit_internal(Ref node, usize idx, K& k, V& v, Ref edge) {
    if (edge.height != node.height - 1) edge_height_mismatch();
    Internal* n = node.as_internal();
    usize len = n->len;
    insert_fit(n, idx, k, v);
    std::memmove(&n->edges[idx + 2], &n->edges[idx + 1], (len - idx) * sizeof(Leaf*));
    n->edges[idx + 1] = edge.node;
    correct_parent_links(n, idx + 1, len + 1);
  }

  // Moves the pairs after `middle` (and for internal nodes the edges after it) into
  // the empty node `right`, and the middle pair into (mk, mv) storage. `n` keeps the
  // pairs before the middle.
  static void split(Leaf* n, usize height, usize middle, Leaf* right, K* mk, V* mv) {
    usize len = n->len;
    usize moved = len - middle - 1;
    relocate(right->keys(), n->keys() + middle + 1, moved);
    relocate(right->vals(), n->vals() + middle + 1, moved);
    relocate(mk, n->keys() + middle, 1);
    relocate(mv, n->vals() + middle, 1);
    n->len = static_cast<u16>(middle);
    right->len = static_cast<u16>(moved);
    if (height > 0) {
      Internal* ri = as_internal(right);
      std::memcpy(ri->edges, &as_internal(n)->edges[middle + 1], (moved + 1) * sizeof(Leaf*));
      correct_parent_links(ri, 0, moved);
    }
  }

  // Inserts (k, v) at the leaf edge `at`, splitting full nodes on the way up and
  // adding a level (`push_internal_level`) when the root splits. Returns the new
  // pair's slot. (k, v) are moved from.
  static Slot insert_recursing(Ref& root, EdgeHandle at, K& k, V& v) {
    Leaf* leaf = at.node.node;
    if (leaf->len < CAPACITY) {
      insert_fit(leaf, at.idx, k, v);
      return {leaf, at.idx};
    }
    SplitPoint sp = splitpoint(at.idx);
    Leaf* right = new_leaf();
    alignas(K) unsigned char kbuf[sizeof(K)];
    alignas(V) unsigned char vbuf[sizeof(V)];
    K* mk = reinterpret_cast<K*>(kbuf);
    V* mv = reinterpret_cast<V*>(vbuf);
    split(leaf, 0, sp.middle, right, mk, mv);
    Leaf* target = sp.insert_left ? leaf : right;
    insert_fit(target, sp.insert_idx, k, v);
    Slot out{target, sp.insert_idx};

    // (mk, mv) with `right` as its right edge now goes into the parent of `node`.
    Ref node{leaf, 0};
    Ref right_ref{right, 0};
    for (;;) {
      Internal* parent = node.node->parent;
      if (parent == nullptr) {
        push_internal_level(root);
        insert_fit_internal(root, 0, *mk, *mv, right_ref);
        mk->~K();
        mv->~V();
        return out;
      }
      Ref pref{parent, node.height + 1};
      usize pidx = node.node->parent_idx;
      if (parent->len < CAPACITY) {
        insert_fit_internal(pref, pidx, *mk, *mv, right_ref);
        mk->~K();
        mv->~V();
        return out;
      }
      sp = splitpoint(pidx);
      Internal* pright = new_internal();
      alignas(K) unsigned char kbuf2[sizeof(K)];
      alignas(V) unsigned char vbuf2[sizeof(V)];
      K* mk2 = reinterpret_cast<K*>(kbuf2);
      V* mv2 = reinterpret_cast<V*>(vbuf2);
      split(parent, pref.height, sp.middle, pright, mk2, mv2);
      Ref half = sp.insert_left ? pref : Ref{pright, pref.height};
      insert_fit_internal(half, sp.insert_idx, *mk, *mv, right_ref);
      mk->~K();
      mv->~V();
      relocate(mk, mk2, 1);
      relocate(mv, mv2, 1);
      node = pref;
      right_ref = {pright, pref.height};
    }
  }

  // Puts a new internal root above the root, with the old root as its edge 0.
  static void push_internal_level(Ref& root) {
    Internal* r = new_internal();
    r->edges[0] = root.node;
    root.node->parent = r;
    root.node->parent_idx = 0;
    root = {r, root.height + 1};
  }
  // Replaces an internal root without pairs by its only child.
  static void pop_internal_level(Ref& root) {
    Internal* top = root.as_internal();
    Leaf* child = top->edges[0];
    child->parent = nullptr;
    child->parent_idx = 0;
    free_node(top, root.height);
    root = {child, root.height - 1};
  }

  // ---- removal ------------------------------------------------------------------

  // Appends the parent pair `i` of `parent` and all of child i + 1 to child i, removes
  // that pair and edge from the parent and frees child i + 1. `child_height` is the
  // height of the children.
  static void merge(Internal* parent, usize i, usize child_height) {
    Leaf* left = parent->edges[i];
    Leaf* right = parent->edges[i + 1];
    usize ll = left->len, rl = right->len, pl = parent->len;
    relocate(left->keys() + ll, parent->keys() + i, 1);
    relocate(left->vals() + ll, parent->vals() + i, 1);
    relocate(parent->keys() + i, parent->keys() + i + 1, pl - i - 1);
    relocate(parent->vals() + i, parent->vals() + i + 1, pl - i - 1);
    relocate(left->keys() + ll + 1, right->keys(), rl);
    relocate(left->vals() + ll + 1, right->vals(), rl);
    std::memmove(&parent->edges[i + 1], &parent->edges[i + 2], (pl - i - 1) * sizeof(Leaf*));
    parent->len = static_cast<u16>(pl - 1);
    if (pl - 1 >= i + 1) correct_parent_links(parent, i + 1, pl - 1);
    if (child_height > 0) {
      Internal* li = as_internal(left);
      std::memcpy(&li->edges[ll + 1], as_internal(right)->edges, (rl + 1) * sizeof(Leaf*));
      correct_parent_links(li, ll + 1, ll + 1 + rl);
    }
    left->len = static_cast<u16>(ll + 1 + rl);
    free_node(right, child_height);
  }

  // Moves the last pair of child i up into parent pair i and that pair down to the
  // front of child i + 1 (with child i's last edge).
  static void steal_left(Internal* parent, usize i, usize child_height) {
    Leaf* left = parent->edges[i];
    Leaf* right = parent->edges[i + 1];
    usize ll = left->len, rl = right->len;
    relocate(right->keys() + 1, right->keys(), rl);
    relocate(right->vals() + 1, right->vals(), rl);
    relocate(right->keys(), parent->keys() + i, 1);
    relocate(right->vals(), parent->vals() + i, 1);
    relocate(parent->keys() + i, left->keys() + ll - 1, 1);
    relocate(parent->vals() + i, left->vals() + ll - 1, 1);
    if (child_height > 0) {
      Internal* ri = as_internal(right);
      std::memmove(&ri->edges[1], &ri->edges[0], (rl + 1) * sizeof(Leaf*));
      ri->edges[0] = as_internal(left)->edges[ll];
      correct_parent_links(ri, 0, rl + 1);
    }
    left->len = static_cast<u16>(ll - 1);
    right->len = static_cast<u16>(rl + 1);
  }

  // Mirror of `steal_left`: the first pair of child i + 1 goes up, parent pair i down
  // to the end of child i (with child i + 1's first edge).
  static void steal_right(Internal* parent, usize i, usize child_height) {
    Leaf* left = parent->edges[i];
    Leaf* right = parent->edges[i + 1];
    usize ll = left->len, rl = right->len;
    relocate(left->keys() + ll, parent->keys() + i, 1);
    relocate(left->vals() + ll, parent->vals() + i, 1);
    relocate(parent->keys() + i, right->keys(), 1);
    relocate(parent->vals() + i, right->vals(), 1);
    relocate(right->keys(), right->keys() + 1, rl - 1);
    relocate(right->vals(), right->vals() + 1, rl - 1);
    if (child_height > 0) {
      Internal* li = as_internal(left);
      Internal* ri = as_internal(right);
      li->edges[ll + 1] = ri->edges[0];
      correct_parent_links(li, ll + 1, ll + 1);
      std::memmove(&ri->edges[0], &ri->edges[1], rl * sizeof(Leaf*));
      correct_parent_links(ri, 0, rl - 1);
    }
    left->len = static_cast<u16>(ll + 1);
    right->len = static_cast<u16>(rl - 1);
  }

  // Brings the non-root node `n` (at `height`) with fewer than MIN_LEN pairs back to
  // MIN_LEN through its left sibling, or its right one when it is the first child:
  // merge when both fit in one node, otherwise steal one pair. `tracked`, an edge of
  // `n`, is moved to where that position ends up. Returns whether it merged.
  static bool rebalance(Leaf* n, usize height, EdgeHandle* tracked) {
    Internal* parent = n->parent;
    usize pidx = n->parent_idx;
    if (pidx > 0) {
      Leaf* left = parent->edges[pidx - 1];
      if (usize(left->len) + 1 + n->len <= CAPACITY) {
        if (tracked) *tracked = {{left, height}, left->len + 1 + tracked->idx};
        merge(parent, pidx - 1, height);
        return true;
      }
      steal_left(parent, pidx - 1, height);
      if (tracked) tracked->idx += 1;
      return false;
    }
    Leaf* right = parent->edges[1];
    if (usize(n->len) + 1 + right->len <= CAPACITY) {
      merge(parent, 0, height);
      return true;
    }
    steal_right(parent, 0, height);
    return false;
  }

  // After a merge took a pair from internal node `n` (at `height`): remove an
  // emptied root level, or rebalance an underfull node and continue upward while
  // the rebalancing merges.
  static void fix_after_merge(Ref& root, Leaf* n, usize height) {
    for (;;) {
      Internal* parent = n->parent;
      if (parent == nullptr) {
        if (n->len == 0) pop_internal_level(root);
        return;
      }
      if (n->len >= MIN_LEN) return;
      if (!rebalance(n, height, nullptr)) return;
      n = parent;
      ++height;
    }
  }

  // Takes pair `idx` out of `leaf` into (ok, ov) storage, shifting the later pairs
  // down, and rebalances. Returns the leaf edge where the removed pair was, moved
  // along with the rebalancing.
  static EdgeHandle remove_leaf_kv(Ref& root, Leaf* leaf, usize idx, K* ok, V* ov) {
    usize len = leaf->len;
    relocate(ok, leaf->keys() + idx, 1);
    relocate(ov, leaf->vals() + idx, 1);
    relocate(leaf->keys() + idx, leaf->keys() + idx + 1, len - idx - 1);
    relocate(leaf->vals() + idx, leaf->vals() + idx + 1, len - idx - 1);
    leaf->len = static_cast<u16>(len - 1);
    EdgeHandle pos{{leaf, 0}, idx};
    if (leaf->len >= MIN_LEN || leaf->parent == nullptr) return pos;
    Internal* parent = leaf->parent;
    if (rebalance(leaf, 0, &pos)) fix_after_merge(root, parent, 1);
    return pos;
  }

  // Takes the pair at `kv` out of the tree into (ok, ov) storage. A pair in an
  // internal node is replaced by its in-order predecessor, taken from its leaf.
  // Returns the leaf edge where the removed pair was in order (between its
  // predecessor and its successor), wherever rebalancing moved that place.
  static EdgeHandle remove_kv_tracking(Ref& root, KVHandle kv, K* ok, V* ov) {
    if (kv.node.height == 0) return remove_leaf_kv(root, kv.node.node, kv.idx, ok, ov);
    EdgeHandle last = last_leaf_edge(kv.node.child(kv.idx));
    alignas(K) unsigned char kbuf[sizeof(K)];
    alignas(V) unsigned char vbuf[sizeof(V)];
    K* pk = reinterpret_cast<K*>(kbuf);
    V* pv = reinterpret_cast<V*>(vbuf);
    EdgeHandle pos = remove_leaf_kv(root, last.node.node, last.idx - 1, pk, pv);
    // The pair to remove follows the predecessor's old place in order; rebalancing
    // may have moved it, so find it again from there.
    KVHandle at = right_kv(pos);
    Ref n = at.node;
    usize i = at.idx;
    relocate(ok, n.node->keys() + i, 1);
    relocate(ov, n.node->vals() + i, 1);
    relocate(n.node->keys() + i, pk, 1);
    relocate(n.node->vals() + i, pv, 1);
    return first_leaf_edge_from(n, i + 1);
  }

  // ---- navigation ----------------------------------------------------------------

  // Starts loading leaves `from` to `to` (edges of `p`, at height 1) for a walk: their
  // header, first and last keys and first and last values. A walk over a large map
  // misses the cache at every leaf, as the leaves of a map filled in random order lie
  // scattered in memory; the walk steps call this when they enter a leaf by the first
  // (last) edge of its parent, so the misses for the other leaves of that parent
  // overlap instead of coming one after the other. (Always inlined: GCC takes a
  // function that only prefetches for one without effects and drops its calls.)
  [[gnu::always_inline]] static void prefetch_leaves(const Internal* p, usize from, usize to) {
    for (usize e = from; e <= to; ++e) {
      const Leaf* c = p->edges[e];
      __builtin_prefetch(c);
      __builtin_prefetch(c->keys() + (CAPACITY - 1));
      __builtin_prefetch(c->vals());
      __builtin_prefetch(c->vals() + (CAPACITY - 1));
    }
  }

  // One forward step from the leaf edge (node, idx): climbs to the pair right of it,
  // then descends to the leaf edge right of that pair. With `Free`, every node the
  // climb leaves is freed.
  template <bool Free>
  static Slot step_next(Leaf*& node, usize& idx) {
    Leaf* n = node;
    usize i = idx;
    usize h = 0;
    while (i >= n->len) {
      Leaf* up = n->parent;
      i = n->parent_idx;
      if constexpr (Free) free_node(n, h);
      n = up;
      ++h;
    }
    Slot kv{n, i};
    if (h == 0) {
      node = n;
      idx = i + 1;
    } else {
      // Down to the leaf right of the pair, keeping its parent at hand.
      Internal* p = as_internal(n);
      usize j = i + 1;
      while (--h > 0) {
        p = as_internal(p->edges[j]);
        j = 0;
      }
      node = p->edges[j];
      idx = 0;
      if (j == 0) prefetch_leaves(p, 1, p->len);
    }
    return kv;
  }
  // Mirror of `step_next`: the pair left of the edge, then the leaf edge left of it.
  template <bool Free>
  static Slot step_back(Leaf*& node, usize& idx) {
    Leaf* n = node;
    usize i = idx;
    usize h = 0;
    while (i == 0) {
      Leaf* up = n->parent;
      i = n->parent_idx;
      if constexpr (Free) free_node(n, h);
      n = up;
      ++h;
    }
    Slot kv{n, i - 1};
    if (h == 0) {
      node = n;
      idx = i - 1;
    } else {
      Internal* p = as_internal(n);
      usize j = i - 1;
      while (--h > 0) {
        p = as_internal(p->edges[j]);
        j = p->len;
      }
      Leaf* c = p->edges[j];
      node = c;
      idx = c->len;
      if (j == p->len) prefetch_leaves(p, 0, j - 1);
    }
    return kv;
  }

  // The pair right of the leaf edge (node, idx), which moves to the leaf edge right
  // of that pair. There must be such a pair.
  static Slot next_unchecked(Leaf*& node, usize& idx) { return step_next<false>(node, idx); }
  // Mirror of `next_unchecked`: the pair left of the edge.
  static Slot next_back_unchecked(Leaf*& node, usize& idx) { return step_back<false>(node, idx); }

  // The pair right of a leaf edge, with its node's height. There must be one.
  static KVHandle right_kv(EdgeHandle e) {
    Ref n = e.node;
    usize i = e.idx;
    while (i >= n.len()) {
      i = n.node->parent_idx;
      n = n.parent();
    }
    return {n, i};
  }
  // The leaf edge just after a pair in order.
  static EdgeHandle next_leaf_edge(KVHandle kv) { return first_leaf_edge_from(kv.node, kv.idx + 1); }

  // As `next_unchecked` over a tree being consumed: every node the walk ascends out
  // of has given up all its pairs and is freed (`next_kv_unchecked_dealloc`).
  static Slot next_kv_unchecked_dealloc(Leaf*& node, usize& idx) { return step_next<true>(node, idx); }
  static Slot next_back_kv_unchecked_dealloc(Leaf*& node, usize& idx) { return step_back<true>(node, idx); }
  // Frees `leaf` and all its ancestors (`deallocate_and_ascend`).
  static void deallocate_and_ascend(Leaf* leaf) {
    usize h = 0;
    while (leaf != nullptr) {
      Leaf* up = leaf->parent;
      free_node(leaf, h);
      leaf = up;
      ++h;
    }
  }
};

}  // namespace node
}  // namespace zorv::collections::btree
