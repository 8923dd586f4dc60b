#include "zorv/core/str/str_ops.hpp"

#include "zorv/core/slice/memchr.hpp"

namespace zorv::str::internal {

Option<usize> find_str(Str haystack, Str needle) {
  const usize n = needle.len();
  if (n == 0) return Some(usize(0));
  if (n > haystack.len()) return None;
  if (n == 1) return slice::memchr::memchr(needle.bytes()[0], {haystack.bytes(), haystack.len()});
  pattern::TwoWaySearcher s = pattern::TwoWaySearcher::new_({needle.bytes(), n}, haystack.len());
  pattern::SearchStep step = s.next({haystack.bytes(), haystack.len()}, {needle.bytes(), n}, false);
  if (step.is_match()) return Some(step.start);
  return None;
}

Option<usize> rfind_str(Str haystack, Str needle) {
  const usize n = needle.len();
  if (n == 0) return Some(haystack.len());
  if (n > haystack.len()) return None;
  if (n == 1) return slice::memchr::memrchr(needle.bytes()[0], {haystack.bytes(), haystack.len()});
  pattern::TwoWaySearcher s = pattern::TwoWaySearcher::new_({needle.bytes(), n}, haystack.len());
  pattern::SearchStep step = s.next_back({haystack.bytes(), haystack.len()}, {needle.bytes(), n}, false);
  if (step.is_match()) return Some(step.start);
  return None;
}

}  // namespace zorv::str::internal
