// `Shutdown`: which halves of a connection `shutdown` closes (TCP and Unix-domain
// streams). Debug: "Read", "Write", "Both".
#pragma once

#include <sys/socket.h>

#include "zorv/core/fmt/traits.hpp"

namespace zorv::net {

// The values are the C library's SHUT_RD, SHUT_WR and SHUT_RDWR.
enum class Shutdown : u8 {
  Read = SHUT_RD,
  Write = SHUT_WR,
  Both = SHUT_RDWR,
};

}  // namespace zorv::net

namespace zorv::fmt {
template <>
struct Debug<net::Shutdown> {
  static Result fmt(net::Shutdown s, Formatter& f) {
    return f.write_str(s == net::Shutdown::Read ? "Read" : s == net::Shutdown::Write ? "Write" : "Both");
  }
};
}  // namespace zorv::fmt
