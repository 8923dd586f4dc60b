// generic_copy: copies, retries on interruption and stops on an error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <optional>
#include <variant>

#include "tests/std/io/stream_test_util.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/fs.hpp"
#include "zorv/std/io/adapters.hpp"
#include "zorv/std/io/buffered.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/io/cursor.hpp"
#include "zorv/std/io/stdio.hpp"
#include "zorv/std/net/tcp.hpp"
#include "zorv/std/os/unix/net/net.hpp"
#include "zorv/std/process.hpp"

using namespace zorv_test;
using io::ErrorKind;
using io::SeekFrom;
using zorv::String;
using zorv::Vec;

TEST(GenericCopy, CopiesRetriesAndStopsOnError) {
  ScriptReader src({std::string(10000, 'q'), ErrorKind::Interrupted, std::string("end")});
  ScriptWriter dst(3000);
  EXPECT_EQ(io::generic_copy(src, dst).value(), 10003u);
  EXPECT_EQ(dst.out, std::string(10000, 'q') + "end");
  for (usize n : src.read_sizes) EXPECT_EQ(n, io::DEFAULT_BUF_SIZE);

  ScriptReader bad({std::string("abc"), ErrorKind::ConnectionReset});
  ScriptWriter out;
  EXPECT_EQ(io::generic_copy(bad, out).unwrap_err().kind(), ErrorKind::ConnectionReset);
  EXPECT_EQ(out.out, "abc");

  ScriptReader ok({std::string("abc")});
  ScriptWriter refusing(0);
  EXPECT_EQ(io::generic_copy(ok, refusing).unwrap_err().kind(), ErrorKind::WriteZero);
}
