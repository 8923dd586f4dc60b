// The out-of-line failure sites of the ordered map.
#include "zorv/alloc/collections/btree/node.hpp"

#include "zorv/alloc/collections/btree/map.hpp"
#include "zorv/core/panicking.hpp"

namespace zorv::collections::btree {

void node::edge_height_mismatch() {
  panicking::panic("assertion failed: edge.height == self.node.height - 1", panic::Location::caller());
}

void internal::range_start_after_end(const panic::Location& loc) {
  panicking::panic("range start is greater than range end in an ordered map", loc);
}

}  // namespace zorv::collections::btree
