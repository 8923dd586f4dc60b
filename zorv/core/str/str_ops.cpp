// The one-shot substring searches behind `str::find` / `str::rfind`: the filter of
// zorv/core/str/find_filter.hpp, finished with Two-Way where the filter gives up.
#include "zorv/core/str/str_ops.hpp"

#include "zorv/core/char/convert.hpp"
#include "zorv/core/str/find_filter.hpp"

namespace zorv::str::internal {

Option<usize> find_str(Str haystack, Str needle) {
  const usize n = needle.len(), hn = haystack.len();
  // An empty needle is answered here, so the filter and Two-Way only ever get n >= 1.
  if (n == 0) return Some(usize(0));
  isize credit = FILTER_CREDIT;
  FilterResult r = filter_first(haystack.bytes(), 0, hn, needle.bytes(), n, &credit);
  if (r.kind == FilterResult::Kind::Found) return Some(r.at);
  if (r.kind == FilterResult::Kind::Absent) return None;
  pattern::TwoWaySearcher s({needle.bytes(), n}, hn);
  // Resumes where the filter stopped instead of at 0; starts below r.at are not tried again, so
  // the filter must have ruled them out.
  s.position = r.at;
  pattern::SearchStep step = s.next({haystack.bytes(), hn}, {needle.bytes(), n}, false);
  // One step decides: a Reject would also end as None.
  if (step.is_match()) return Some(step.start);
  return None;
}

Option<usize> rfind_str(Str haystack, Str needle) {
  const usize n = needle.len(), hn = haystack.len();
  if (n == 0) return Some(hn);
  isize credit = FILTER_CREDIT;
  FilterResult r = filter_last(haystack.bytes(), 0, hn, needle.bytes(), n, &credit);
  if (r.kind == FilterResult::Kind::Found) return Some(r.at);
  if (r.kind == FilterResult::Kind::Absent) return None;
  // Here r.at takes the place of the haystack length as the upper bound of the backward search,
  // while next_back still gets the whole haystack, so step.start needs no adjusting.
  pattern::TwoWaySearcher s({needle.bytes(), n}, r.at);
  pattern::SearchStep step = s.next_back({haystack.bytes(), hn}, {needle.bytes(), n}, false);
  if (step.is_match()) return Some(step.start);
  return None;
}

Option<usize> find_char(Str haystack, char32_t c) {
  // Without this check a surrogate such as U+D800 would be encoded as ED A0 80 and searched for.
  if (!char_::is_scalar_value(c)) return None;
  char buf[4];
  return find_str(haystack, Str(buf, str::encode_utf8(c, buf)));
}

Option<usize> rfind_char(Str haystack, char32_t c) {
  if (!char_::is_scalar_value(c)) return None;
  char buf[4];
  // The needle borrows the local buf, which is fine because only an index is returned.
  return rfind_str(haystack, Str(buf, str::encode_utf8(c, buf)));
}

}  // namespace zorv::str::internal
