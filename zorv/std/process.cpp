#include "zorv/std/process.hpp"

#include <cstdlib>

namespace zorv::process {

void abort() { std::abort(); }

}  // namespace zorv::process
