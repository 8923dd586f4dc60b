// The out-of-line halves of the formatted panic macros.
#include "zorv/core/panic/panic.hpp"

namespace zorv::panicking::internal {

// Raises a panic from the plain scalars a call site passes, after rebuilding the Location from
// them; one entry takes a compiled format with its arguments, the other finished text.
void panic_compiled(const char* format, const fmt::internal::ArgFns* fns, const void* const* argv,
                    const char* file, usize file_len, u64 line_col) {
  const panic::Location loc =
      panic::Location::internal_constructor(Str(file, file_len), u32(line_col), u32(line_col >> 32));
  const fmt::Arguments args = fmt::Arguments::compiled(format, fns, argv);
  panic_fmt(args, loc);
}

void panic_literal(const char* text, usize len, const char* file, usize file_len, u64 line_col) {
  const panic::Location loc =
      panic::Location::internal_constructor(Str(file, file_len), u32(line_col), u32(line_col >> 32));
  panic(Str(text, len), loc);
}

}  // namespace zorv::panicking::internal
