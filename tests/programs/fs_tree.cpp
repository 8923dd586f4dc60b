// The file-system module seen from a whole program, by mode (first argument):
//   remove-race DIR ROUNDS   removes a tree under DIR while another thread keeps
//                            swapping a directory inside it for a symbolic link to
//                            DIR/outside, ROUNDS times; then reports whether every
//                            file of DIR/outside survived
//   statx-blocked DIR        installs a seccomp filter that fails statx with EPERM
//                            (as container sandboxes do), then asks for metadata
//                            every way the library can
//   statx DIR                the same without the filter
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "zorv/prelude.hpp"
#include "zorv/std/fs.hpp"

namespace {

using zorv::path::Path;

Path P(const std::string& s) { return Path(reinterpret_cast<const zorv::u8*>(s.data()), s.size()); }

constexpr int OUTSIDE_FILES = 20;

void make_tree(const std::string& root) {
  for (int i = 0; i < 4; ++i) {
    std::string d = root + "/d" + std::to_string(i);
    zorv::fs::create_dir_all(P(d + "/deeper")).unwrap();
    for (int j = 0; j < 30; ++j) {
      zorv::fs::write(P(d + "/f" + std::to_string(j)), "x").unwrap();
      zorv::fs::write(P(d + "/deeper/g" + std::to_string(j)), "x").unwrap();
    }
  }
}

int remove_race(const std::string& dir, int rounds) {
  const std::string outside = dir + "/outside";
  zorv::fs::create_dir_all(P(outside + "/sub")).unwrap();
  for (int i = 0; i < OUTSIDE_FILES; ++i) {
    zorv::fs::write(P(outside + "/keep" + std::to_string(i)), "keep").unwrap();
    zorv::fs::write(P(outside + "/sub/keep" + std::to_string(i)), "keep").unwrap();
  }
  int removed_ok = 0, removed_err = 0;
  for (int round = 0; round < rounds; ++round) {
    const std::string tree = dir + "/tree";
    make_tree(tree);
    std::atomic<bool> stop{false};
    // The attacker: each directory dN is moved aside and a link to "outside" put in
    // its place, then the directory is put back, over and over.
    std::thread swapper([&] {
      int i = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        std::string d = tree + "/d" + std::to_string(i++ % 4);
        std::string aside = d + ".aside";
        if (::rename(d.c_str(), aside.c_str()) == 0) {
          (void)::symlink(outside.c_str(), d.c_str());
          (void)::unlink(d.c_str());
          (void)::rename(aside.c_str(), d.c_str());
        }
        std::string deeper = d + "/deeper";
        std::string deeper_aside = d + ".deeper";
        if (::rename(deeper.c_str(), deeper_aside.c_str()) == 0) {
          (void)::symlink(outside.c_str(), deeper.c_str());
          std::this_thread::yield();
          (void)::unlink(deeper.c_str());
          (void)::rename(deeper_aside.c_str(), deeper.c_str());
        }
      }
    });
    // Errors (a directory that vanished for a moment) are fine; touching
    // "outside" is not.
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (zorv::fs::remove_dir_all(P(tree)).is_ok()) {
        ++removed_ok;
        break;
      }
      ++removed_err;
    }
    stop.store(true);
    swapper.join();
    // Whatever is left (the attacker's set-aside copies) goes without the library;
    // rm does not follow links.
    (void)::system(("rm -rf '" + tree + "'").c_str());
  }
  int missing = 0;
  for (int i = 0; i < OUTSIDE_FILES; ++i) {
    if (!P(outside + "/keep" + std::to_string(i)).is_file()) ++missing;
    if (!P(outside + "/sub/keep" + std::to_string(i)).is_file()) ++missing;
  }
  if (!P(outside + "/sub").is_dir()) ++missing;
  zorv::println("rounds: {}, removed: {}, failed attempts: {}", rounds, removed_ok, removed_err);
  zorv::println("missing outside: {}", missing);
  return missing == 0 ? 0 : 1;
}

bool block_statx() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

void show(const char* what, const zorv::io::Result<zorv::fs::Metadata>& m) {
  if (m.is_err()) {
    zorv::println("{}: error {}", what, m.error());
    return;
  }
  zorv::io::Result<zorv::time::SystemTime> c = m.value().created();
  if (c.is_ok()) zorv::println("{}: len {}, created: yes", what, m.value().len());
  else zorv::println("{}: len {}, created: {}", what, m.value().len(), c.error());
}

int statx_modes(const std::string& dir, bool blocked) {
  if (blocked && !block_statx()) {
    zorv::println("seccomp unavailable");
    return 2;
  }
  const std::string f = dir + "/file";
  zorv::fs::write(P(f), "12345").unwrap();
  ::symlink("file", (dir + "/link").c_str());
  show("metadata", zorv::fs::metadata(P(dir + "/link")));
  show("symlink_metadata", zorv::fs::symlink_metadata(P(dir + "/link")));
  show("file", zorv::fs::File::open(P(f)).unwrap().metadata());
  for (zorv::io::Result<zorv::fs::DirEntry>& e : zorv::fs::read_dir(P(dir)).unwrap()) {
    if (e.value().file_name() == "file") show("entry", e.value().metadata());
  }
  show("missing", zorv::fs::metadata(P(dir + "/missing")));
  return 0;
}

}  // namespace

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  std::string mode(args.next().unwrap().as_str());
  std::string dir(args.next().unwrap().as_str());
  if (mode == "remove-race") return remove_race(dir, std::stoi(std::string(args.next().unwrap().as_str())));
  if (mode == "statx-blocked") return statx_modes(dir, true);
  if (mode == "statx") return statx_modes(dir, false);
  return 3;
}

ZORV_MAIN(run)
