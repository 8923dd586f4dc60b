// Pipes and the two-pipe reader.
#include "zorv/std/sys/unix/pipe.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace pipe_ = zorv::sys::unix_::pipe;

TEST(AnonPipe, BothEndsAreCloseOnExec) {
  pipe_::Pipes p = pipe_::anon_pipe().unwrap();
  EXPECT_TRUE(p.read.fd().get_cloexec().unwrap());
  EXPECT_TRUE(p.write.fd().get_cloexec().unwrap());
  const zorv::u8 msg[] = {'h', 'i'};
  EXPECT_EQ(p.write.write(zorv::Slice<const zorv::u8>(msg, 2)).unwrap(), 2u);
  zorv::u8 buf[4];
  // The write end is still open here, so the read has to return the 2 bytes present instead of
  // waiting to fill all 4.
  EXPECT_EQ(p.read.read(zorv::Slice<zorv::u8>(buf, 4)).unwrap(), 2u);
}

// Two writers that each fill far more than a pipe holds, alternating between the
// pipes: a reader that drained one pipe to its end first would deadlock.
TEST(Read2, ReadsBothPipesWithoutDeadlock) {
  struct Case {
    size_t first, second;
  };
  // The uneven rows leave one pipe silent but open until the other's data is written, as both ends
  // are closed only after the loop. With {0, 0} the reader meets two immediate ends.
  const Case cases[] = {{1 << 20, 1 << 20}, {0, 300000}, {300000, 0}, {0, 0}, {5, 1 << 19}};
  for (const Case& c : cases) {
    pipe_::Pipes a = pipe_::anon_pipe().unwrap();
    pipe_::Pipes b = pipe_::anon_pipe().unwrap();
    // The raw descriptors pass to the writer thread, whose closes give the reader its end of
    // input.
    int wa = std::move(a.write).into_fd().into_raw();
    int wb = std::move(b.write).into_fd().into_raw();
    std::thread writer([&] {
      const std::string chunk(4096, 'x');
      size_t left_a = c.first, left_b = c.second;
      while (left_a || left_b) {
        if (left_a) {
          // The last chunk may be short: 300000 bytes go out as 73 chunks of 4096 and one of 992.
          size_t n = std::min(left_a, chunk.size());
          ASSERT_EQ(::write(wa, chunk.data(), n), ssize_t(n));
          left_a -= n;
        }
        if (left_b) {
          size_t n = std::min(left_b, chunk.size());
          ASSERT_EQ(::write(wb, chunk.data(), n), ssize_t(n));
          left_b -= n;
        }
      }
      ::close(wa);
      ::close(wb);
    });
    zorv::Vec<zorv::u8> out, err;
    out.push(zorv::u8('>'));  // appended to, not replaced
    // This must run before the join: the writer blocks on a full pipe until someone reads.
    pipe_::read2(std::move(a.read), out, std::move(b.read), err).unwrap();
    writer.join();
    EXPECT_EQ(out.len(), c.first + 1);
    EXPECT_EQ(err.len(), c.second);
    EXPECT_EQ(out[0], zorv::u8('>'));
  }
}
