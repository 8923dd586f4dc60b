#include "zorv/core/str/slicing.hpp"

#include "zorv/core/fmt/num.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/core/str/internal_fmt.hpp"

namespace zorv::str {

namespace internal {
// A byte range in its debug form, "start..end". (Format arguments get external
// linkage: the format machinery's tables of a type with internal linkage would be
// emitted whole.)
struct ByteRange {
  usize start, end;
  fmt::Result fmt_debug(fmt::Formatter& f) const { return write_to(f, "{:?}..{:?}", start, end); }
};
}  // namespace internal

namespace {
constexpr usize MAX_DISPLAY_LENGTH = 256;
}  // namespace

void slice_error_fail(Str s, usize begin, usize end, const panic::Location& loc) {
  validations::Truncated t = validations::truncate_to_char_boundary(s, MAX_DISPLAY_LENGTH);
  Str shown = t.shown;
  Str ellipsis = t.truncated ? "[...]" : "";

  if (begin > s.len() || end > s.len()) {
    usize oob = begin > s.len() ? begin : end;
    panicking::panic_at(loc, "byte index {} is out of bounds of `{}`{}", oob, shown, ellipsis);
  }
  if (begin > end)
    panicking::panic_at(loc, "begin <= end ({} <= {}) when slicing `{}`{}", begin, end, shown, ellipsis);

  usize index = !is_char_boundary(s, begin) ? begin : end;
  if (is_char_boundary(s, index)) ZORV_UNREACHABLE();  // the range was valid after all
  usize char_start = index;
  while (!is_char_boundary(s, char_start)) --char_start;
  usize pos = char_start;
  char32_t c = next_code_point(s.bytes(), &pos);
  internal::ByteRange range{char_start, pos};
  panicking::panic_at(loc, "byte index {} is not a char boundary; it is inside {:?} (bytes {:?}) of `{}`{}", index,
                      c, range, shown, ellipsis);
}

void str_index_overflow_fail(const panic::Location& loc) {
  panicking::panic("attempted to index str up to maximum usize", loc);
}

}  // namespace zorv::str
