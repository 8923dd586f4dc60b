// Files and paths against what a C++ user would call instead:
//
//   metadata:       fs::metadata of an existing file vs a direct statx(2) call
//   read_dir:       listing 10^5 entries (names touched) vs
//                   std::filesystem::directory_iterator
//   read:           fs::read of a 100 MB file (page cache warm) into a new vector vs
//                   a read(2) loop into a new buffer of the file's size
//   remove_dir_all: removing a tree of 10^5 files (100 directories of 1000) vs
//                   std::filesystem::remove_all; the tree is rebuilt untimed
//   components:     Path::components over 10^6 typical paths vs iterating
//                   std::filesystem::path (each element's length summed), prebuilt
//                   and built from the text in the timed loop
//
// The input files are made under $TMPDIR (or /tmp) in zorv_fs_bench_* and removed
// at exit.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zorv/std/fs.hpp"

namespace {

using zorv::i64;
using zorv::u8;
using zorv::usize;
using zorv::path::Path;

constexpr usize DIR_ENTRIES = 100'000;
constexpr usize BIG_BYTES = 100u << 20;
constexpr usize TREE_DIRS = 100;
constexpr usize TREE_FILES_PER_DIR = 1000;
constexpr usize PATHS = 1'000'000;

Path P(const std::string& s) { return Path(reinterpret_cast<const u8*>(s.data()), s.size()); }

struct Workdir {
  std::string root;
  Workdir() {
    const char* base = std::getenv("TMPDIR");
    root = std::string(base && *base ? base : "/tmp") + "/zorv_fs_bench_XXXXXX";
    if (mkdtemp(root.data()) == nullptr) std::abort();
  }
  ~Workdir() { std::filesystem::remove_all(root); }
};

Workdir& work() {
  static Workdir w;
  return w;
}

void touch(const std::string& p) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  ::close(fd);
}

const std::string& small_file() {
  static std::string p = [] {
    std::string f = work().root + "/small";
    touch(f);
    return f;
  }();
  return p;
}

const std::string& big_dir() {
  static std::string p = [] {
    std::string d = work().root + "/many";
    ::mkdir(d.c_str(), 0755);
    for (usize i = 0; i < DIR_ENTRIES; ++i) touch(d + "/entry_" + std::to_string(i));
    return d;
  }();
  return p;
}

const std::string& big_file() {
  static std::string p = [] {
    std::string f = work().root + "/big";
    int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    std::vector<char> chunk(1 << 20, 'z');
    for (usize i = 0; i < BIG_BYTES / chunk.size(); ++i)
      if (::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) std::abort();
    ::close(fd);
    return f;
  }();
  return p;
}

void make_tree(const std::string& root) {
  ::mkdir(root.c_str(), 0755);
  for (usize d = 0; d < TREE_DIRS; ++d) {
    std::string dir = root + "/d" + std::to_string(d);
    ::mkdir(dir.c_str(), 0755);
    for (usize f = 0; f < TREE_FILES_PER_DIR; ++f) touch(dir + "/f" + std::to_string(f));
  }
}

const std::vector<std::string>& typical_paths() {
  static std::vector<std::string> paths = [] {
    const char* dirs[] = {"usr", "lib", "x86_64-linux-gnu", "home", "user", "src", "project", "include",
                          "zorv", "std", "..", "share", "doc", "build", "tests"};
    const char* names[] = {"main.cpp", "libc.so.6", "README.md", "fs.hpp", "config.toml", "a", "data.bin"};
    std::mt19937 rng(42);
    std::vector<std::string> out;
    out.reserve(PATHS);
    for (usize i = 0; i < PATHS; ++i) {
      std::string s = rng() % 2 ? "/" : "";
      usize depth = 1 + rng() % 6;
      for (usize k = 0; k < depth; ++k) s += std::string(dirs[rng() % 15]) + "/";
      s += names[rng() % 7];
      out.push_back(std::move(s));
    }
    return out;
  }();
  return paths;
}

void BM_metadata_zorv(benchmark::State& state) {
  Path p = P(small_file());
  for (auto _ : state) {
    zorv::io::Result<zorv::fs::Metadata> m = zorv::fs::metadata(p);
    benchmark::DoNotOptimize(m.value().len());
  }
}
BENCHMARK(BM_metadata_zorv);

void BM_metadata_statx(benchmark::State& state) {
  const char* p = small_file().c_str();
  for (auto _ : state) {
    struct statx sx;
    if (::statx(AT_FDCWD, p, 0, STATX_ALL, &sx) != 0) std::abort();
    benchmark::DoNotOptimize(sx.stx_size);
  }
}
BENCHMARK(BM_metadata_statx);

void BM_read_dir_zorv(benchmark::State& state) {
  Path d = P(big_dir());
  for (auto _ : state) {
    usize n = 0;
    for (zorv::io::Result<zorv::fs::DirEntry>& e : zorv::fs::read_dir(d).unwrap()) n += e.value().file_name().len();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_read_dir_zorv)->Unit(benchmark::kMillisecond);

void BM_read_dir_std_filesystem(benchmark::State& state) {
  std::filesystem::path d = big_dir();
  for (auto _ : state) {
    usize n = 0;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(d))
      n += e.path().filename().native().size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_read_dir_std_filesystem)->Unit(benchmark::kMillisecond);

void BM_read_zorv(benchmark::State& state) {
  Path f = P(big_file());
  for (auto _ : state) {
    zorv::Vec<u8> v = zorv::fs::read(f).unwrap();
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(i64(state.iterations() * BIG_BYTES));
}
BENCHMARK(BM_read_zorv)->Unit(benchmark::kMillisecond);

void BM_read_loop_preallocated(benchmark::State& state) {
  const char* f = big_file().c_str();
  for (auto _ : state) {
    int fd = ::open(f, O_RDONLY | O_CLOEXEC);
    struct stat st;
    ::fstat(fd, &st);
    std::unique_ptr<char[]> buf(new char[usize(st.st_size)]);
    usize got = 0;
    for (;;) {
      ssize_t n = ::read(fd, buf.get() + got, usize(st.st_size) - got);
      if (n <= 0) break;
      got += usize(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buf.get());
  }
  state.SetBytesProcessed(i64(state.iterations() * BIG_BYTES));
}
BENCHMARK(BM_read_loop_preallocated)->Unit(benchmark::kMillisecond);

void BM_remove_dir_all_zorv(benchmark::State& state) {
  const std::string t = work().root + "/tree_zorv";
  for (auto _ : state) {
    state.PauseTiming();
    make_tree(t);
    state.ResumeTiming();
    if (zorv::fs::remove_dir_all(P(t)).is_err()) std::abort();
  }
}
BENCHMARK(BM_remove_dir_all_zorv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_remove_all_std_filesystem(benchmark::State& state) {
  const std::string t = work().root + "/tree_std";
  for (auto _ : state) {
    state.PauseTiming();
    make_tree(t);
    state.ResumeTiming();
    std::filesystem::remove_all(t);
  }
}
BENCHMARK(BM_remove_all_std_filesystem)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_components_zorv(benchmark::State& state) {
  const std::vector<std::string>& paths = typical_paths();
  for (auto _ : state) {
    usize n = 0;
    for (const std::string& s : paths)
      for (zorv::path::Component c : P(s).components()) n += c.as_os_str().len();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_components_zorv)->Unit(benchmark::kMillisecond);

void BM_components_std_filesystem(benchmark::State& state) {
  const std::vector<std::string>& strings = typical_paths();
  // The paths are built before timing, as the zorv side gets its views for free.
  std::vector<std::filesystem::path> paths(strings.begin(), strings.end());
  for (auto _ : state) {
    usize n = 0;
    for (const std::filesystem::path& p : paths)
      for (const std::filesystem::path& e : p) n += e.native().size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_components_std_filesystem)->Unit(benchmark::kMillisecond);

// The same with each path built from its text inside the timed loop: what a program
// pays that holds paths as strings, since a std::filesystem::path splits itself into
// its elements when it is built.
void BM_components_std_filesystem_built(benchmark::State& state) {
  const std::vector<std::string>& strings = typical_paths();
  for (auto _ : state) {
    usize n = 0;
    for (const std::string& s : strings)
      for (const std::filesystem::path& e : std::filesystem::path(s)) n += e.native().size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_components_std_filesystem_built)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
