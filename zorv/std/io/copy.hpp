// Copying a reader into a writer:
//
//   io::Result<u64> n = io::generic_copy(reader, writer);
//
// `generic_copy` moves the bytes through one 8192-byte buffer (DEFAULT_BUF_SIZE):
// `read` into it until end of stream, `write_all` of each piece. Interrupted reads
// are retried; any other error is returned, and what was written before it stays
// written.
#pragma once

#include "zorv/std/io/traits.hpp"

namespace zorv::io {

// The number of bytes copied until the reader's end of stream.
ZORV_API Result<u64> generic_copy(Read& reader, Write& writer);

}  // namespace zorv::io
