// Copying a large file into another file on the same file system:
//
//   io_copy:          zorv::io::copy(File, File), which goes through the kernel
//                     (copy_file_range) after classifying both descriptors
//   fs_copy:          zorv::fs::copy(path, path)
//   copy_file_range:  a copy_file_range(2) loop called directly (the floor)
//   std_copy_file:    std::filesystem::copy_file with overwrite_existing
//
// Each iteration opens the source, truncates the destination and copies the whole
// file. The source is 1 GiB, made under $ZORV_BENCH_DIR (or the current directory)
// in zorv_copy_bench_* and removed at exit; 256 MiB when the disk has less than
// 4 GiB free (the size is printed as the counter `bytes`).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "zorv/std/fs.hpp"
#include "zorv/std/io/copy.hpp"

namespace {

using zorv::u64;
using zorv::usize;

struct Files {
  std::string dir, src, dst;
  u64 size = 0;

  Files() {
    const char* base = std::getenv("ZORV_BENCH_DIR");
    std::string t = std::string(base && *base ? base : ".") + "/zorv_copy_bench_XXXXXX";
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    dir = t;
    src = dir + "/src";
    dst = dir + "/dst";
    struct statvfs vfs;
    const u64 free_bytes = ::statvfs(dir.c_str(), &vfs) == 0 ? u64(vfs.f_bavail) * vfs.f_frsize : 0;
    size = free_bytes >= (u64(4) << 30) ? u64(1) << 30 : u64(256) << 20;

    // Random contents, so nothing along the way can shortcut zeros.
    int fd = ::open(src.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd == -1) std::abort();
    std::vector<char> block(1 << 20);
    std::mt19937_64 rng(42);
    for (u64 done = 0; done < size; done += block.size()) {
      for (char& c : block) c = char(rng());
      if (::write(fd, block.data(), block.size()) != ssize_t(block.size())) std::abort();
    }
    ::close(fd);
  }
  ~Files() { std::filesystem::remove_all(dir); }
};

Files& files() {
  static Files f;
  return f;
}

void report(benchmark::State& state, u64 copied) {
  if (copied != files().size) state.SkipWithError("short copy");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files().size));
  state.counters["bytes"] = double(files().size);
}

void BM_io_copy(benchmark::State& state) {
  Files& f = files();
  u64 copied = 0;
  for (auto _ : state) {
    zorv::fs::File in = zorv::fs::File::open(f.src.c_str()).unwrap();
    zorv::fs::File out = zorv::fs::File::create(f.dst.c_str()).unwrap();
    copied = zorv::io::copy(in, out).unwrap();
  }
  report(state, copied);
}

void BM_fs_copy(benchmark::State& state) {
  Files& f = files();
  u64 copied = 0;
  for (auto _ : state) copied = zorv::fs::copy(f.src.c_str(), f.dst.c_str()).unwrap();
  report(state, copied);
}

void BM_copy_file_range(benchmark::State& state) {
  Files& f = files();
  u64 copied = 0;
  for (auto _ : state) {
    int in = ::open(f.src.c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::open(f.dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    copied = 0;
    for (;;) {
      ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1u << 30, 0);
      if (n <= 0) break;
      copied += u64(n);
    }
    ::close(out);
    ::close(in);
  }
  report(state, copied);
}

void BM_std_copy_file(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state)
    std::filesystem::copy_file(f.src, f.dst, std::filesystem::copy_options::overwrite_existing);
  report(state, u64(std::filesystem::file_size(f.dst)));
}

}  // namespace

BENCHMARK(BM_io_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_fs_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_copy_file_range)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_std_copy_file)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
