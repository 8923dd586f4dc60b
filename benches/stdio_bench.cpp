// Printing a short formatted line to /dev/null: `zorv::println` against printf and
// fmt::print. Standard output is redirected to /dev/null for the whole run (the
// report goes to standard error).
//
// zorv's standard output is line-buffered whatever it is connected to (one write
// per line); the C library's is fully buffered when it is not a terminal. The C
// peers therefore run twice: as they are, and line-buffered (setvbuf _IOLBF), which
// is the same contract.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "zorv/prelude.hpp"

#if __has_include(<fmt/core.h>)
#include <fmt/core.h>
#define HAVE_FMT 1
#endif

namespace {

void redirect_stdout_to_dev_null() {
  int fd = open("/dev/null", O_WRONLY);
  dup2(fd, 1);
  close(fd);
}

void BM_println_zorv(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) zorv::println("item {} of {}: {}", ++i, 1000000, "ok");
}
void BM_printf_full_buffer(benchmark::State& state) {
  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
  int i = 0;
  for (auto _ : state) printf("item %d of %d: %s\n", ++i, 1000000, "ok");
  fflush(stdout);
}
void BM_printf_line_buffer(benchmark::State& state) {
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  int i = 0;
  for (auto _ : state) printf("item %d of %d: %s\n", ++i, 1000000, "ok");
  fflush(stdout);
}
// Bulk output: standard output locked once and wrapped in a BufWriter, so that a
// write reaches the descriptor per 8 KiB instead of per line.
void BM_println_zorv_locked_bufwriter(benchmark::State& state) {
  int i = 0;
  using Lock = decltype(zorv::io::stdout().lock());
  zorv::io::BufWriter<Lock> out(zorv::io::stdout().lock());
  for (auto _ : state) (void)zorv::writeln(out, "item {} of {}: {}", ++i, 1000000, "ok");
  (void)out.flush();
}
// Locked only: still one write per line (the stream is line-buffered).
void BM_println_zorv_locked(benchmark::State& state) {
  int i = 0;
  auto lock = zorv::io::stdout().lock();
  for (auto _ : state) (void)zorv::writeln(lock, "item {} of {}: {}", ++i, 1000000, "ok");
}
BENCHMARK(BM_println_zorv);
BENCHMARK(BM_println_zorv_locked);
BENCHMARK(BM_println_zorv_locked_bufwriter);
BENCHMARK(BM_printf_full_buffer);
BENCHMARK(BM_printf_line_buffer);

#ifdef HAVE_FMT
void BM_fmt_print_full_buffer(benchmark::State& state) {
  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
  int i = 0;
  for (auto _ : state) fmt::print("item {} of {}: {}\n", ++i, 1000000, "ok");
  fflush(stdout);
}
void BM_fmt_print_line_buffer(benchmark::State& state) {
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  int i = 0;
  for (auto _ : state) fmt::print("item {} of {}: {}\n", ++i, 1000000, "ok");
  fflush(stdout);
}
BENCHMARK(BM_fmt_print_full_buffer);
BENCHMARK(BM_fmt_print_line_buffer);
#endif

}  // namespace

int main(int argc, char** argv) {
  redirect_stdout_to_dev_null();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
