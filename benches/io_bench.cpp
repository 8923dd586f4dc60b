// Byte streams against the C library's stdio and plain read(2):
//
//   small writes:  BufWriter<FileDesc>::write_all of 16 bytes x 10^7 to /dev/null
//                  vs fwrite on a fully buffered FILE* (8192-byte buffer)
//   lines:         BufReader<FileDesc>::read_line over 100 MB of short lines
//                  vs getline on a FILE* (8192-byte buffer)
//   whole file:    FileDesc::read_to_end of a 256 MB file (page cache warm) into a
//                  new vector vs a read(2) loop into a malloc'ed buffer of the file's
//                  size; and both again into a buffer kept from the last round
//
// The input files are made once in /tmp (zorv_io_bench_*) and reused.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "zorv/std/io/buffered.hpp"
#include "zorv/std/sys/unix/fd.hpp"

namespace {

using zorv::u8;
using zorv::usize;
using zorv::sys::unix_::fd::FileDesc;

constexpr usize SMALL_WRITES = 10'000'000;
constexpr usize LINES_BYTES = 100u << 20;
constexpr usize BIG_BYTES = 256u << 20;

const u8 RECORD[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', '\n'};

FileDesc open_fd(const char* path, int flags) {
  int fd = ::open(path, flags | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path);
    std::abort();
  }
  return FileDesc(fd);
}

// Makes `path` of `size` bytes with `fill` unless it already has that size, then
// reads it once so that it sits in the page cache.
const char* make_file(const char* path, usize size, void (*fill)(std::string&, usize)) {
  struct stat st;
  if (::stat(path, &st) != 0 || usize(st.st_size) != size) {
    std::string data;
    fill(data, size);
    FILE* f = std::fopen(path, "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  static char sink[1 << 16];
  int fd = ::open(path, O_RDONLY);
  while (::read(fd, sink, sizeof sink) > 0) {
  }
  ::close(fd);
  return path;
}

// Lines of 8 to 72 printable ASCII characters.
void fill_lines(std::string& out, usize size) {
  std::mt19937_64 rng(7);
  out.reserve(size);
  while (out.size() < size) {
    usize len = 8 + rng() % 65;
    for (usize i = 0; i < len && out.size() + 1 < size; ++i) out.push_back(char('a' + rng() % 26));
    out.push_back('\n');
  }
  out.resize(size);
  out.back() = '\n';
}

void fill_random(std::string& out, usize size) {
  std::mt19937_64 rng(11);
  out.resize(size);
  for (usize i = 0; i + 8 <= size; i += 8) {
    std::uint64_t v = rng();
    std::memcpy(&out[i], &v, 8);
  }
}

const char* lines_file() {
  static const char* p = make_file("/tmp/zorv_io_bench_lines.txt", LINES_BYTES, fill_lines);
  return p;
}
const char* big_file() {
  static const char* p = make_file("/tmp/zorv_io_bench_big.bin", BIG_BYTES, fill_random);
  return p;
}

// ---- small writes ---------------------------------------------------------------

void BM_small_writes_zorv_BufWriter(benchmark::State& state) {
  zorv::io::BufWriter<FileDesc> w(open_fd("/dev/null", O_WRONLY));
  for (auto _ : state) {
    for (usize i = 0; i < SMALL_WRITES; ++i) {
      auto r = w.write_all(zorv::Slice<const u8>(RECORD, 16));
      benchmark::DoNotOptimize(r.is_ok());
    }
    (void)w.flush();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SMALL_WRITES * 16));
}

// The same through a reference to the interface (one virtual call per write).
void BM_small_writes_zorv_dyn_Write(benchmark::State& state) {
  zorv::io::BufWriter<FileDesc> bw(open_fd("/dev/null", O_WRONLY));
  zorv::io::Write& w = bw;
  benchmark::DoNotOptimize(&w);
  for (auto _ : state) {
    for (usize i = 0; i < SMALL_WRITES; ++i) {
      auto r = w.write_all(zorv::Slice<const u8>(RECORD, 16));
      benchmark::DoNotOptimize(r.is_ok());
    }
    (void)w.flush();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SMALL_WRITES * 16));
}

void BM_small_writes_fwrite(benchmark::State& state) {
  FILE* f = std::fopen("/dev/null", "w");
  static char buf[8192];
  std::setvbuf(f, buf, _IOFBF, sizeof buf);
  for (auto _ : state) {
    for (usize i = 0; i < SMALL_WRITES; ++i) benchmark::DoNotOptimize(std::fwrite(RECORD, 1, 16, f));
    std::fflush(f);
  }
  std::fclose(f);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SMALL_WRITES * 16));
}

BENCHMARK(BM_small_writes_zorv_BufWriter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_small_writes_zorv_dyn_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_small_writes_fwrite)->Unit(benchmark::kMillisecond);

// ---- lines --------------------------------------------------------------------------

void BM_read_line_zorv_BufReader(benchmark::State& state) {
  const char* path = lines_file();
  usize lines = 0;
  for (auto _ : state) {
    zorv::io::BufReader<FileDesc> r(open_fd(path, O_RDONLY));
    zorv::String line;
    for (;;) {
      line.clear();
      auto n = r.read_line(line);
      if (!n.is_ok() || n.value() == 0) break;
      ++lines;
    }
    benchmark::DoNotOptimize(line.len());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LINES_BYTES));
  state.counters["lines"] = double(lines) / double(state.iterations());
}

void BM_read_line_getline(benchmark::State& state) {
  const char* path = lines_file();
  usize lines = 0;
  char* line = nullptr;
  size_t cap = 0;
  static char buf[8192];
  for (auto _ : state) {
    FILE* f = std::fopen(path, "r");
    std::setvbuf(f, buf, _IOFBF, sizeof buf);
    ssize_t n;
    while ((n = ::getline(&line, &cap, f)) > 0) ++lines;
    benchmark::DoNotOptimize(line);
    std::fclose(f);
  }
  std::free(line);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LINES_BYTES));
  state.counters["lines"] = double(lines) / double(state.iterations());
}

// The same lines through read_until: no UTF-8 check of each line.
void BM_read_until_zorv_BufReader(benchmark::State& state) {
  const char* path = lines_file();
  usize lines = 0;
  for (auto _ : state) {
    zorv::io::BufReader<FileDesc> r(open_fd(path, O_RDONLY));
    zorv::Vec<zorv::u8> line;
    for (;;) {
      line.clear();
      auto n = r.read_until(zorv::u8('\n'), line);
      if (!n.is_ok() || n.value() == 0) break;
      ++lines;
    }
    benchmark::DoNotOptimize(line.len());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LINES_BYTES));
  state.counters["lines"] = double(lines) / double(state.iterations());
}

BENCHMARK(BM_read_line_zorv_BufReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_until_zorv_BufReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_line_getline)->Unit(benchmark::kMillisecond);

// ---- whole file ---------------------------------------------------------------------

void BM_read_to_end_zorv_new_vec(benchmark::State& state) {
  const char* path = big_file();
  for (auto _ : state) {
    FileDesc f = open_fd(path, O_RDONLY);
    zorv::Vec<u8> v;
    auto n = f.read_to_end(v);
    if (!n.is_ok() || n.value() != BIG_BYTES) std::abort();
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG_BYTES));
}

usize read_loop(int fd, char* p, usize cap) {
  usize len = 0;
  for (;;) {
    ssize_t n = ::read(fd, p + len, cap - len);
    if (n <= 0) return len;
    len += usize(n);
  }
}

void BM_read_to_end_read_loop_malloc(benchmark::State& state) {
  const char* path = big_file();
  for (auto _ : state) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    ::fstat(fd, &st);
    // One byte more than the file, so that the final read sees end of file.
    usize cap = usize(st.st_size) + 1;
    char* p = static_cast<char*>(std::malloc(cap));
    if (read_loop(fd, p, cap) != BIG_BYTES) std::abort();
    benchmark::DoNotOptimize(p);
    std::free(p);
    ::close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG_BYTES));
}

void BM_read_to_end_zorv_reused_vec(benchmark::State& state) {
  const char* path = big_file();
  zorv::Vec<u8> v;
  // Grown once before timing, as the peer's buffer is allocated and touched before.
  (void)open_fd(path, O_RDONLY).read_to_end(v);
  for (auto _ : state) {
    FileDesc f = open_fd(path, O_RDONLY);
    v.clear();
    auto n = f.read_to_end(v);
    if (!n.is_ok() || n.value() != BIG_BYTES) std::abort();
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG_BYTES));
}

void BM_read_to_end_read_loop_reused(benchmark::State& state) {
  const char* path = big_file();
  usize cap = BIG_BYTES + 1;
  char* p = static_cast<char*>(std::malloc(cap));
  std::memset(p, 0, cap);
  for (auto _ : state) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (read_loop(fd, p, cap) != BIG_BYTES) std::abort();
    benchmark::DoNotOptimize(p);
    ::close(fd);
  }
  std::free(p);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BIG_BYTES));
}

BENCHMARK(BM_read_to_end_zorv_new_vec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_to_end_read_loop_malloc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_to_end_zorv_reused_vec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_read_to_end_read_loop_reused)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
