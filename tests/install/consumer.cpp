/*
 * Formats one line with the library and prints "installed-  42".
 */
#include "zorv/alloc/fmt.hpp"
#include <cstdio>

int main() {
  zorv::String s = zorv::format("{}-{:>4}", "installed", 42);
  std::fwrite(s.data(), 1, s.len(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
