// Replacing the matches of a pattern in a text, into a new `String`:
//
//   zorv::String s = zorv::str::replace("a-b-c", U'-', "+");      // "a+b+c"
//   zorv::String t = zorv::str::replacen("aaaa", "a", "b", 2);    // "bbaa"
//
// The pattern is any pattern of zorv/core/str/str_ops.hpp. Matches are found from the
// front and never overlap; an empty pattern matches at every character boundary
// (replace("ab", "", "-") is "-a-b-"). The text itself is not changed.
#pragma once

#include "zorv/alloc/string.hpp"
#include "zorv/core/str/str_ops.hpp"

namespace zorv::str {

// `haystack` with the first `count` matches of `from` replaced by `to`. The new
// string starts with the capacity of `haystack` and grows as needed.
template <pattern::Pattern P>
String replacen(Str haystack, const P& from, Str to, usize count) {
  String out = String::with_capacity(haystack.len());
  usize last_end = 0;
  auto s = pattern::into_searcher(haystack, from);
  for (usize done = 0; done < count; ++done) {
    Option<pattern::ByteRange> m = s.seek_match();
    if (m.is_none()) break;
    out.push_str(internal::sub(haystack, last_end, m->start));
    out.push_str(to);
    last_end = m->end;
  }
  out.push_str(internal::sub(haystack, last_end, haystack.len()));
  return out;
}

// `haystack` with every match of `from` replaced by `to`.
template <pattern::Pattern P>
String replace(Str haystack, const P& from, Str to) {
  return replacen(haystack, from, to, ~usize(0));
}

}  // namespace zorv::str
