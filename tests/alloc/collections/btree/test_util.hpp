// Helpers shared by the ordered-map tests: reading a tree's shape and checking its
// invariants, including that every node was allocated with the size its height
// implies (a leaf where a leaf is expected, an internal node elsewhere).
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "zorv/alloc/collections/btree/map.hpp"

namespace btree_test {

namespace node = zorv::collections::btree::node;

// The checker of the map plus the allocation size of each node.
template <class M>
::testing::AssertionResult Valid(const M& m) {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  const char* wrong_kind = nullptr;
  const char* e = m.check_invariants([&](const void* n, zorv::usize height) {
    size_t usable = malloc_usable_size(const_cast<void*>(n));
    bool leaf_sized = usable < sizeof(node::InternalNode<K, V>);
    if (leaf_sized != (height == 0)) wrong_kind = "a node's allocation does not match its height";
  });
  if (e == nullptr) e = wrong_kind;
  if (e == nullptr) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << e;
}

// The keys of one node, in slot order.
template <class K, class V>
std::vector<K> NodeKeys(node::NodeRef<K, V> n) {
  std::vector<K> out;
  for (zorv::usize i = 0; i < n.len(); ++i) out.push_back(n.key(i));
  return out;
}

// The keys of each child of the root, left to right.
template <class K, class V>
std::vector<std::vector<K>> ChildKeys(node::NodeRef<K, V> root) {
  std::vector<std::vector<K>> out;
  if (root.height == 0) return out;
  for (zorv::usize i = 0; i <= root.len(); ++i) out.push_back(NodeKeys(root.child(i)));
  return out;
}

// The lengths of the children of the root.
template <class K, class V>
std::vector<zorv::usize> ChildLens(node::NodeRef<K, V> root) {
  std::vector<zorv::usize> out;
  if (root.height == 0) return out;
  for (zorv::usize i = 0; i <= root.len(); ++i) out.push_back(root.child(i).len());
  return out;
}

// Heap bytes in use (glibc's count; zero under a sanitizer's allocator).
inline size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace btree_test
