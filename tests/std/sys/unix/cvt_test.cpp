// cvt, cvt_r and cvt_nz: the C convention of -1 and errno (or a returned error
// number) as io::Result, and the retry of interrupted calls.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "zorv/std/sys/unix/cvt.hpp"

using zorv::io::ErrorKind;
using zorv::sys::unix_::cvt;
using zorv::sys::unix_::cvt_nz;
using zorv::sys::unix_::cvt_r;

TEST(Cvt, MinusOneIsTheErrnoError) {
  errno = EBADF;
  auto r = cvt(-1);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().raw_os_error(), zorv::Option<int>(zorv::Some(EBADF)));
  EXPECT_EQ(cvt(0).unwrap(), 0);
  EXPECT_EQ(cvt(-2).unwrap(), -2);  // only -1 means failure
  EXPECT_EQ(cvt(long(1) << 40).unwrap(), long(1) << 40);
  auto w = cvt(::write(-1, "", 0));
  ASSERT_TRUE(w.is_err());
  EXPECT_EQ(w.error().raw_os_error(), zorv::Option<int>(zorv::Some(EBADF)));
}

TEST(Cvt, NonZeroErrorNumberIgnoresErrno) {
  EXPECT_TRUE(cvt_nz(0).is_ok());
  errno = ENOENT;
  auto r = cvt_nz(16);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().raw_os_error(), zorv::Option<int>(zorv::Some(16)));
  EXPECT_EQ(r.error().kind(), ErrorKind::Other);
}

TEST(Cvt, RetriesUntilTheFirstOtherOutcome) {
  int calls = 0;
  auto r = cvt_r([&] {
    ++calls;
    if (calls < 4) {
      errno = EINTR;
      return -1;
    }
    errno = EPIPE;
    return -1;
  });
  EXPECT_EQ(calls, 4);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), ErrorKind::BrokenPipe);
}

namespace {
std::atomic<int> g_signals{0};
void on_signal(int) { g_signals.fetch_add(1); }
}  // namespace

// A real signal (handler without SA_RESTART) interrupts a blocking read: plain `cvt`
// reports Interrupted, `cvt_r` retries and returns the data that arrives later.
TEST(Cvt, InterruptedBlockingReadIsRetried) {
  struct sigaction sa = {}, old = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pthread_t reader = pthread_self();
  char c = 0;

  // Signals keep coming until the read has returned.
  std::atomic<bool> done{false};
  std::thread pest([&] {
    while (!done.load()) {
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  auto once = cvt(::read(fds[0], &c, 1));
  done = true;
  pest.join();
  ASSERT_TRUE(once.is_err());
  EXPECT_EQ(once.error().kind(), ErrorKind::Interrupted);

  // Now the data is written only after the reader has been interrupted at least once.
  std::atomic<int> calls{0};
  std::thread writer([&] {
    for (int i = 0; i < 500 && calls.load() < 2; ++i) {
      pthread_kill(reader, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
  });
  auto r = cvt_r([&] {
    calls.fetch_add(1);
    return ::read(fds[0], &c, 1);
  });
  writer.join();
  ASSERT_TRUE(r.is_ok());
  EXPECT_EQ(r.value(), 1);
  EXPECT_EQ(c, 'x');
  EXPECT_GE(calls.load(), 2);

  close(fds[0]);
  close(fds[1]);
  sigaction(SIGUSR1, &old, nullptr);
}
