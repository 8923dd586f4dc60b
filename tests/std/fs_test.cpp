/*
 * Runs the file system library against real files in a temporary directory and checks the outcome
 * through plain C and POSIX calls, so the library is not its own witness. Each test that needs
 * files creates a TempDir, builds paths with its slash operator, passes them to the library
 * through P, and prepares or inspects files with put, get and exists. Checks that depend on
 * missing permissions run in a forked child with reduced rights, which reports through its exit
 * status. Some tests change the process-wide umask and restore it directly after the call that
 * needs it.
 */
#include "zorv/std/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zorv/alloc/fmt.hpp"

using zorv::Slice;
using zorv::i64;
using zorv::u32;
using zorv::u64;
using zorv::u8;
using zorv::usize;
using zorv::fs::File;
using zorv::fs::OpenOptions;
using zorv::io::ErrorKind;
using zorv::path::Path;
using zorv::path::PathBuf;

namespace {

std::string str(const zorv::String& s) { return std::string(s.as_str()); }
template <class T>
std::string debug(const T& v) {
  // Renders with the library's own formatter, so an expected text also covers the type's debug
  // output.
  return str(zorv::format("{:?}", v));
}
template <class T>
std::string display(const T& v) {
  return str(zorv::format("{}", v));
}
// Passes pointer and length, so a NUL inside the name reaches the library instead of cutting the
// path short. Callers often pass a temporary string, which lives until the end of the full
// expression.
Path P(const std::string& s) { return Path(reinterpret_cast<const u8*>(s.data()), s.size()); }
Slice<const u8> bytes(const std::string& s) { return {reinterpret_cast<const u8*>(s.data()), s.size()}; }
// Goes by length and not by a terminator, so names with arbitrary bytes compare exactly.
std::string raw(Path p) { return std::string(reinterpret_cast<const char*>(p.as_bytes().data()), p.len()); }

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
 public:
  // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer and
  // the X's must stay at the end. An empty TMPDIR counts as unset. A constructor cannot use the
  // fatal test assertions, hence the abort.
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string t = std::string(base && *base ? base : "/tmp") + "/zorv_fs_XXXXXX";
    if (mkdtemp(t.data()) == nullptr) std::abort();
    path_ = t;
  }
  // Write and search rights are restored first, because tests leave read-only directories behind
  // that could not be emptied otherwise. The command's outcome is ignored.
  ~TempDir() {
    std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
    (void)std::system(cmd.c_str());
  }
  // Adds one slash and keeps the name's bytes as they are, embedded NULs included.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& str() const { return path_; }

 private:
  std::string path_;
};

// The fatal check returns from this helper alone; the calling test goes on. Contents are written
// by length, so they may hold NULs.
void put(const std::string& path, const std::string& contents) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
}
// Gives a marker text when the file cannot be opened, which keeps a missing file apart from an
// empty one.
std::string get(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}
// Uses lstat, so a symbolic link counts as existing even if its target is gone. Any failure reads
// as absent.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
// Errors without a system code give -1, which equals no errno value.
int os_error(const zorv::io::Error& e) { return e.raw_os_error().unwrap_or(-1); }

// Runs `body` in a child process with the user and group ids of "nobody" (root
// bypasses every permission check); the child's exit status 0 means success.
template <class F>
void as_unprivileged(F&& body) {
  // The body runs in a copy of the process, so a failed assertion there would not reach the
  // parent. That is why it returns a number: 0 for success, otherwise the number of the failed
  // check.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first: after the user id is dropped the process may no longer change its
    // groups. Status 99 marks a failed drop. Without root the ids stay as they are.
    if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) _exit(99);
    // Leaves without running destructors or exit handlers, so the child does not delete the
    // temporary directory that the parent still uses.
    _exit(body());
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // False if a signal killed the child, for example after an abort inside the body; there is no
  // exit status to read then.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check number " << WEXITSTATUS(status);
}

}  // namespace

TEST(OpenOptions, EveryCombinationFollowsTheAccessAndCreationRules) {
  TempDir tmp;
  // Six yes-or-no options give 64 combinations, one bit for each option.
  for (int bits = 0; bits < 64; ++bits) {
    const bool read = bits & 1, write = bits & 2, append = bits & 4, truncate = bits & 8, create = bits & 16,
               create_new = bits & 32;
    // The expected outcome, from the rules: access, then validity, then creation.
    bool invalid = !read && !write && !append;
    // Truncating and creating need write access. Bits 17, read with create, is therefore invalid.
    if (!write && !append && (truncate || create || create_new)) invalid = true;
    // Append and truncate contradict each other, except with create_new, where the file starts out
    // empty anyway. Bits 12 is invalid, bits 44 is valid.
    if (append && truncate && !create_new) invalid = true;
    // Append implies write access even when write is off: bits 4 gives O_WRONLY and bits 5 gives
    // O_RDWR. The value does not matter for combinations already marked invalid.
    int acc = append ? (read ? O_RDWR : O_WRONLY) : read && write ? O_RDWR : read ? O_RDONLY : O_WRONLY;

    for (bool existing : {false, true}) {
      SCOPED_TRACE("bits " + std::to_string(bits) + (existing ? " existing" : " missing"));
      // Each case gets its own name, such as "f17e" or "f17m", so no case sees a file left by
      // another.
      const std::string path = tmp / ("f" + std::to_string(bits) + (existing ? "e" : "m"));
      if (existing) put(path, "hello");
      auto f = OpenOptions()
                   .read(read)
                   .write(write)
                   .append(append)
                   .truncate(truncate)
                   .create(create)
                   .create_new(create_new)
                   .open(P(path));
      // Checked before the state of the file, because a bad combination has to fail the same way
      // whether the file exists or not.
      if (invalid) {
        ASSERT_TRUE(f.is_err());
        EXPECT_EQ(os_error(f.error()), EINVAL);
        EXPECT_EQ(f.error().kind(), ErrorKind::InvalidInput);
        EXPECT_EQ(exists(path), existing);  // nothing was opened or created
        continue;
      }
      // Exclusive creation fails on an existing file whatever create and truncate say.
      if (create_new && existing) {
        ASSERT_TRUE(f.is_err());
        EXPECT_EQ(f.error().kind(), ErrorKind::AlreadyExists);
        continue;
      }
      if (!existing && !create && !create_new) {
        ASSERT_TRUE(f.is_err());
        EXPECT_EQ(f.error().kind(), ErrorKind::NotFound);
        continue;
      }
      ASSERT_TRUE(f.is_ok()) << debug(f.error());
      // Asks the kernel what the descriptor really allows, rather than trusting the options that
      // were passed.
      const int fl = fcntl(f.value().as_raw_fd(), F_GETFL);
      EXPECT_EQ(fl & O_ACCMODE, acc);
      EXPECT_EQ((fl & O_APPEND) != 0, append);
      EXPECT_EQ(fcntl(f.value().as_raw_fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
      // create_new on an existing file has already left the loop, so here it implies a new file.
      // An existing one keeps "hello" unless truncate is set.
      const bool emptied = !existing || truncate || create_new;
      EXPECT_EQ(get(path), emptied ? "" : "hello");
    }
  }
}

TEST(OpenOptions, ModeAndCustomFlags) {
  TempDir tmp;
  // The umask would remove bits from the requested mode: under 077 the 0640 would become 0600. It
  // belongs to the whole process, so it is put back right after the open.
  const mode_t old = umask(0);
  auto f = OpenOptions().write(true).create(true).mode(0640).custom_flags(O_RDWR | O_NOFOLLOW).open(P(tmp / "m"));
  umask(old);
  ASSERT_TRUE(f.is_ok());
  EXPECT_EQ(fcntl(f.value().as_raw_fd(), F_GETFL) & O_ACCMODE, O_WRONLY);  // access bits ignored
  EXPECT_EQ(f.value().metadata().unwrap().permissions().mode() & 0777, 0640u);
  // The target is relative and is resolved in the link's own directory, so it leads to the file
  // made above.
  ASSERT_EQ(symlink("m", (tmp / "link").c_str()), 0);
  auto nofollow = OpenOptions().read(true).custom_flags(O_NOFOLLOW).open(P(tmp / "link"));
  ASSERT_TRUE(nofollow.is_err());
  // The extra flag does reach the system call: without O_NOFOLLOW this open would follow the link
  // and succeed.
  EXPECT_EQ(os_error(nofollow.error()), ELOOP);
}

TEST(Fs, InteriorNulFailsBeforeAnySystemCall) {
  TempDir tmp;
  put(tmp / "file", "x");
  // Each path names something that exists (or could be made) up to the NUL, so any
  // call that went through would change or find it.
  const std::string nul = tmp / std::string("file\0tail", 9);
  // The count spans the NUL and the byte after it: 6 letters, the NUL and 'x' make 8.
  const std::string dir_nul = tmp / std::string("newdir\0x", 8);
  // The 500 letters exceed the 255 bytes that Linux allows for a file name, yet the NUL is what
  // has to be reported.
  const std::string long_nul = tmp / (std::string(500, 'a') + std::string("\0", 1));
  // Compares the message as well as the kind, because InvalidInput alone also covers other
  // mistakes.
  auto check = [](const zorv::io::Error& e, const char* what) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput) << what;
    EXPECT_EQ(display(e), "data provided contains a nul byte") << what;
  };
  check(File::open(P(nul)).unwrap_err(), "open");
  check(File::create(P(nul)).unwrap_err(), "create");
  // Options without any access are invalid too and give the same kind, so only the message shows
  // which check came first.
  check(OpenOptions().open(P(nul)).unwrap_err(), "open without access (NUL reported first)");
  check(zorv::fs::metadata(P(nul)).unwrap_err(), "metadata");
  check(zorv::fs::symlink_metadata(P(long_nul)).unwrap_err(), "long path");
  check(zorv::fs::create_dir(P(dir_nul)).unwrap_err(), "create_dir");
  check(zorv::fs::create_dir_all(P(dir_nul)).unwrap_err(), "create_dir_all");
  check(zorv::fs::remove_file(P(nul)).unwrap_err(), "remove_file");
  check(zorv::fs::remove_dir_all(P(nul)).unwrap_err(), "remove_dir_all");
  // Calls with two paths can fail on either one; for rename both sides are tried.
  check(zorv::fs::rename(P(tmp / "file"), P(nul)).unwrap_err(), "rename to");
  check(zorv::fs::rename(P(nul), P(tmp / "other")).unwrap_err(), "rename from");
  check(zorv::fs::hard_link(P(tmp / "file"), P(nul)).unwrap_err(), "hard_link");
  check(zorv::fs::soft_link(P(nul), P(tmp / "l")).unwrap_err(), "soft_link");
  check(zorv::fs::read_link(P(nul)).unwrap_err(), "read_link");
  check(zorv::fs::canonicalize(P(nul)).unwrap_err(), "canonicalize");
  check(zorv::fs::read_dir(P(nul)).unwrap_err(), "read_dir");
  check(zorv::fs::read(P(nul)).unwrap_err(), "read");
  check(zorv::fs::write(P(nul), "y").unwrap_err(), "write");
  check(zorv::fs::copy(P(tmp / "file"), P(nul)).unwrap_err(), "copy");
  check(zorv::fs::set_permissions(P(nul), zorv::fs::Permissions::from_mode(0)).unwrap_err(), "set_permissions");
  // The yes-or-no query has no way to report an error, so a path with a NUL simply does not exist.
  EXPECT_FALSE(P(nul).exists());
  EXPECT_TRUE(exists(tmp / "file"));
  // Had a path been cut at its NUL, one of the calls above would have removed, emptied or
  // overwritten this file.
  EXPECT_EQ(get(tmp / "file"), "x");
  EXPECT_FALSE(exists(tmp / "newdir"));
  EXPECT_FALSE(exists(tmp / "other"));
  EXPECT_FALSE(exists(tmp / "l"));
}

TEST(Fs, WholeFileReadsAndWrites) {
  TempDir tmp;
  ASSERT_TRUE(zorv::fs::write(P(tmp / "a"), "hello\n").is_ok());
  EXPECT_EQ(get(tmp / "a"), "hello\n");
  ASSERT_TRUE(zorv::fs::write(P(tmp / "a"), "x").is_ok());  // truncates
  EXPECT_EQ(get(tmp / "a"), "x");
  EXPECT_EQ(str(zorv::fs::read_to_string(P(tmp / "a")).unwrap()), "x");

  put(tmp / "empty", "");
  zorv::Vec<u8> empty = zorv::fs::read(P(tmp / "empty")).unwrap();
  EXPECT_EQ(empty.len(), 0u);

  std::string big(300000, 'q');
  // A NUL in the middle shows that contents are handled by length.
  big[12345] = '\0';
  put(tmp / "big", big);
  zorv::Vec<u8> got = zorv::fs::read(P(tmp / "big")).unwrap();
  ASSERT_EQ(got.len(), big.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), got.len()), big);
  // The expected capacity is one byte more than the contents, here 300001.
  EXPECT_EQ(got.capacity(), big.size() + 1);  // sized once from the length

  // A /proc file's length reads as 0, yet all of it arrives.
  zorv::String status = zorv::fs::read_to_string("/proc/self/status").unwrap();
  // The searched text begins with a newline, so it lies beyond the first line of the file.
  EXPECT_NE(std::string(status.as_str()).find("\nPid:"), std::string::npos);

  put(tmp / "bad", "ok\xff");
  auto bad = zorv::fs::read_to_string(P(tmp / "bad"));
  ASSERT_TRUE(bad.is_err());
  // The read itself works; the failure comes from FF, which is not UTF-8.
  EXPECT_EQ(bad.error().kind(), ErrorKind::InvalidData);

  EXPECT_EQ(zorv::fs::read(P(tmp / "missing")).unwrap_err().kind(), ErrorKind::NotFound);
  // Linux lets a directory be opened for reading, so the error appears at the read and is EISDIR.
  EXPECT_EQ(zorv::fs::read_to_string(P(tmp.str())).unwrap_err().raw_os_error().unwrap(), EISDIR);
}

TEST(File, StreamsSeekLengthSyncAndSharedReferences) {
  TempDir tmp;
  File f = OpenOptions().read(true).write(true).create(true).open(P(tmp / "f")).unwrap();
  ASSERT_TRUE(f.write_all(zorv::io::as_bytes("0123456789")).is_ok());
  // From 2, reading three bytes gives "234" and leaves the position at 5. End(-1) is then 10 - 1 =
  // 9, and Current(-4) leads back to 5.
  EXPECT_EQ(f.seek(zorv::io::SeekFrom::Start(2)).unwrap(), 2u);
  u8 buf[3];
  EXPECT_EQ(f.read(Slice<u8>(buf)).unwrap(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "234");
  EXPECT_EQ(f.seek(zorv::io::SeekFrom::End(-1)).unwrap(), 9u);
  EXPECT_EQ(f.seek(zorv::io::SeekFrom::Current(-4)).unwrap(), 5u);
  // As a signed offset this value is negative and the kernel refuses it. The position stays at 5,
  // which the next read depends on.
  EXPECT_EQ(os_error(f.seek(zorv::io::SeekFrom::Start(u64(1) << 63)).unwrap_err()), EINVAL);

  // Through a shared reference: the same descriptor and position.
  const File& shared = f;
  EXPECT_EQ(shared.read(Slice<u8>(buf)).unwrap(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "567");
  zorv::fs::SharedFile s = shared.shared();
  zorv::Vec<u8> rest;
  // The read before this one ended at 8, so just "89" is left.
  ASSERT_TRUE(s.read_to_end(rest).is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest.data()), rest.len()), "89");
  // Reads and writes at a given offset do not use the current position. The two new bytes replace
  // "01", so the file then begins with "AB2".
  EXPECT_EQ(shared.write_at(zorv::io::as_bytes("AB"), 0).unwrap(), 2u);
  EXPECT_EQ(shared.read_at(Slice<u8>(buf), 0).unwrap(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "AB2");

  // A clone shares the open file description (the position) and is close-on-exec.
  File c = f.try_clone().unwrap();
  EXPECT_NE(c.as_raw_fd(), f.as_raw_fd());
  EXPECT_EQ(fcntl(c.as_raw_fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(c.seek(zorv::io::SeekFrom::Start(1)).unwrap(), 1u);
  // The seek was made on the clone, yet the original reports the new position.
  EXPECT_EQ(f.seek(zorv::io::SeekFrom::Current(0)).unwrap(), 1u);

  ASSERT_TRUE(f.set_len(4).is_ok());
  EXPECT_EQ(f.metadata().unwrap().len(), 4u);
  // Growing adds zero bytes up to the new length, and shrinking before it has cut the contents to
  // 4 bytes.
  ASSERT_TRUE(f.set_len(10000).is_ok());
  EXPECT_EQ(zorv::fs::metadata(P(tmp / "f")).unwrap().len(), 10000u);
  // 2^63 is one more than the largest signed 64-bit file length. The message is about the number
  // conversion and does not come from the system.
  auto too_big = f.set_len(u64(1) << 63);
  ASSERT_TRUE(too_big.is_err());
  EXPECT_EQ(too_big.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(display(too_big.error()), "out of range integral type conversion attempted");
  EXPECT_TRUE(f.sync_all().is_ok());
  EXPECT_TRUE(f.sync_data().is_ok());

  zorv::fs::Permissions perm = f.metadata().unwrap().permissions();
  perm.set_readonly(true);
  // Changes the mode of the file; the descriptor that is already open keeps its access.
  ASSERT_TRUE(f.set_permissions(perm).is_ok());
  EXPECT_TRUE(zorv::fs::metadata(P(tmp / "f")).unwrap().permissions().readonly());

  // Giving the descriptor up and taking it back.
  int fd = std::move(c).into_raw_fd();
  File back = File::from_raw_fd(fd);
  // Ownership has moved from c to back, which now has the same descriptor number to close.
  EXPECT_EQ(back.as_raw_fd(), fd);
}

// A SharedFile's stream operations reach the descriptor of the File it borrows,
// vectored ones included, and move that file's one position.
TEST(File, SharedReferenceVectoredStreams) {
  TempDir tmp;
  File f = OpenOptions().read(true).write(true).create(true).open(P(tmp / "v")).unwrap();
  zorv::fs::SharedFile s = f.shared();
  EXPECT_EQ(s.as_raw_fd(), f.as_raw_fd());

  // Calls go through the general writer interface here, and through the reader interface further
  // down, rather than through SharedFile directly.
  zorv::io::Write& w = s;
  const zorv::io::IoSlice parts[] = {zorv::io::IoSlice(zorv::Str("ab")), zorv::io::IoSlice(zorv::Str("cde"))};
  EXPECT_TRUE(w.is_write_vectored());
  // Both parts arrive in one call: 2 + 3 = 5 bytes.
  EXPECT_EQ(w.write_vectored(parts).unwrap(), 5u);
  EXPECT_TRUE(w.flush().is_ok());
  EXPECT_EQ(f.seek(zorv::io::SeekFrom::Current(0)).unwrap(), 5u);

  EXPECT_EQ(s.seek(zorv::io::SeekFrom::Start(1)).unwrap(), 1u);
  zorv::io::Read& r = s;
  u8 a[2], b[8];
  zorv::io::IoSliceMut dst[] = {zorv::io::IoSliceMut(a), zorv::io::IoSliceMut(b)};
  EXPECT_TRUE(r.is_read_vectored());
  EXPECT_FALSE(r.initializer().should_initialize());
  // From position 1 there are 4 bytes left. The first buffer takes "bc", the second gets "de" and
  // has 6 of its 8 bytes left over.
  EXPECT_EQ(r.read_vectored(dst).unwrap(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a), 2) + std::string(reinterpret_cast<char*>(b), 2), "bcde");
  EXPECT_EQ(f.seek(zorv::io::SeekFrom::Current(0)).unwrap(), 5u);
}

TEST(File, DebugShowsPathAndAccess) {
  TempDir tmp;
  put(tmp / "d", "");
  struct Case {
    OpenOptions opts;
    const char* access;
  } cases[] = {{OpenOptions().read(true), "read: true, write: false"},
               {OpenOptions().write(true), "read: false, write: true"},
               {OpenOptions().read(true).write(true), "read: true, write: true"}};
  for (const Case& c : cases) {
    File f = c.opts.open(P(tmp / "d")).unwrap();
    // The descriptor number varies from run to run, so the expected text is built from the open
    // file.
    EXPECT_EQ(debug(f), "File { fd: " + std::to_string(f.as_raw_fd()) + ", path: \"" + (tmp / "d") + "\", " +
                            c.access + " }");
  }
  // Numbers are printed in decimal: octal 0600 is 384.
  EXPECT_EQ(debug(OpenOptions().read(true).mode(0600)),
            "OpenOptions(OpenOptions { read: true, write: false, append: false, truncate: false, create: false, "
            "create_new: false, custom_flags: 0, mode: 384 })");
}

TEST(Metadata, AllWaysToAskAgreeAndTheRawFieldsAreStat) {
  TempDir tmp;
  put(tmp / "f", "12345");
  ASSERT_EQ(symlink("f", (tmp / "link").c_str()), 0);
  ASSERT_EQ(mkdir((tmp / "dir").c_str(), 0755), 0);
  struct stat st;
  // The expected values come straight from the system call, and the raw accessors below are
  // compared with its fields.
  ASSERT_EQ(stat((tmp / "f").c_str(), &st), 0);

  zorv::fs::Metadata m = zorv::fs::metadata(P(tmp / "f")).unwrap();
  EXPECT_TRUE(m.is_file());
  EXPECT_FALSE(m.is_dir());
  EXPECT_EQ(m.len(), 5u);
  EXPECT_EQ(m.ino(), u64(st.st_ino));
  EXPECT_EQ(m.dev(), u64(st.st_dev));
  EXPECT_EQ(m.mode(), u32(st.st_mode));
  EXPECT_EQ(m.nlink(), u64(st.st_nlink));
  EXPECT_EQ(m.uid(), u32(st.st_uid));
  EXPECT_EQ(m.blocks(), u64(st.st_blocks));
  EXPECT_EQ(m.blksize(), u64(st.st_blksize));
  EXPECT_EQ(m.mtime(), i64(st.st_mtim.tv_sec));
  EXPECT_EQ(m.mtime_nsec(), i64(st.st_mtim.tv_nsec));
  EXPECT_EQ(m.st_ctime_(), i64(st.st_ctim.tv_sec));
  EXPECT_EQ(m.as_raw_stat().st_size, 5);
  auto mod = m.modified().unwrap();
  // Compares whole seconds; the nanoseconds are checked separately above.
  EXPECT_EQ(mod.duration_since(zorv::time::UNIX_EPOCH).unwrap().as_secs(), u64(st.st_mtim.tv_sec));
  EXPECT_TRUE(m.accessed().is_ok());

  zorv::fs::Metadata viafile = File::open(P(tmp / "f")).unwrap().metadata().unwrap();
  EXPECT_EQ(viafile.ino(), m.ino());
  zorv::fs::Metadata followed = zorv::fs::metadata(P(tmp / "link")).unwrap();
  // metadata follows the link and reaches the file's inode, while symlink_metadata below describes
  // the link, which has an inode of its own.
  EXPECT_EQ(followed.ino(), m.ino());
  zorv::fs::Metadata link = zorv::fs::symlink_metadata(P(tmp / "link")).unwrap();
  EXPECT_TRUE(link.file_type().is_symlink());
  EXPECT_NE(link.ino(), m.ino());
  EXPECT_TRUE(P(tmp / "dir").is_dir());
  EXPECT_FALSE(P(tmp / "dir").is_file());
  // The path queries follow links too, so a link to a file counts as a file.
  EXPECT_TRUE(P(tmp / "link").is_file());
  EXPECT_FALSE(P(tmp / "missing").exists());
  EXPECT_EQ(zorv::fs::metadata(P(tmp / "missing")).unwrap_err().kind(), ErrorKind::NotFound);

  zorv::fs::Metadata dev = zorv::fs::metadata("/dev/null").unwrap();
  EXPECT_TRUE(dev.file_type().is_char_device());
  // On Linux the null device is character device major 1, minor 3.
  EXPECT_EQ(dev.rdev(), u64(makedev(1, 3)));

  const std::string d = debug(m);
  // Searching backwards from index 0 can match at the very start alone, so this is a prefix test.
  // It stops before the seconds of the time stamps. The mode is the whole decimal word, file type
  // bits included.
  EXPECT_EQ(d.rfind("Metadata { file_type: FileType(FileType { mode: " + std::to_string(st.st_mode) +
                        " }), is_dir: false, is_file: true, permissions: Permissions(FilePermissions { mode: " +
                        std::to_string(st.st_mode) + " }), modified: Ok(SystemTime { tv_sec: ",
                    0),
            0u)
      << d;
}

TEST(Metadata, CreatedIsTheBirthTimeOrSaysWhyNot) {
  TempDir tmp;
  put(tmp / "f", "");
  zorv::fs::Metadata m = zorv::fs::metadata(P(tmp / "f")).unwrap();
  struct statx sx;
  ASSERT_EQ(statx(AT_FDCWD, (tmp / "f").c_str(), 0, STATX_BTIME, &sx), 0);
  auto created = m.created();
  // The kernel sets this bit in the returned mask if the file system supplied a birth time. Both
  // outcomes are legitimate, so the test follows whatever the kernel says.
  if (sx.stx_mask & STATX_BTIME) {
    ASSERT_TRUE(created.is_ok()) << debug(created.error());
    EXPECT_EQ(created.value().duration_since(zorv::time::UNIX_EPOCH).unwrap().as_secs(), u64(sx.stx_btime.tv_sec));
  } else {
    EXPECT_EQ(display(std::move(created).unwrap_err()), "creation time is not available for the filesystem");
  }
  // procfs keeps no birth times.
  auto proc = zorv::fs::metadata("/proc/self/status").unwrap().created();
  ASSERT_TRUE(proc.is_err());
  EXPECT_EQ(proc.error().kind(), ErrorKind::Other);
  EXPECT_EQ(display(proc.error()), "creation time is not available for the filesystem");
}

TEST(Permissions, ReadonlyTogglesAllThreeWriteBits) {
  // The word includes the regular-file type bit 0100000, which has to survive the changes to the
  // write bits.
  zorv::fs::Permissions p = zorv::fs::Permissions::from_mode(0100644);
  EXPECT_FALSE(p.readonly());
  p.set_readonly(true);
  // Clearing the write bits of user, group and others turns 644 into 444.
  EXPECT_EQ(p.mode(), 0100444u);
  EXPECT_TRUE(p.readonly());
  p.set_readonly(false);
  // Setting them again gives 666 and not the former 644: switching readonly on and off does not
  // restore the mode.
  EXPECT_EQ(p.mode(), 0100666u);
  p.set_mode(0700);
  EXPECT_EQ(debug(p), "Permissions(FilePermissions { mode: 448 })");
  EXPECT_TRUE(zorv::fs::Permissions::from_mode(0555).readonly());
  // A single write bit, here the group's, is enough for the mode not to count as read-only.
  EXPECT_FALSE(zorv::fs::Permissions::from_mode(0020).readonly());
}

TEST(Fs, PermissionErrorsHaveTheirKind) {
  TempDir tmp;
  ASSERT_EQ(mkdir((tmp / "ro").c_str(), 0555), 0);
  put(tmp / "secret", "s");
  ASSERT_EQ(chmod((tmp / "secret").c_str(), 0), 0);
  ASSERT_EQ(chmod(tmp.str().c_str(), 0755), 0);  // mkdtemp made it 0700: let "nobody" in
  const std::string ro = tmp / "ro", secret = tmp / "secret";
  // Each check returns its own number, which as_unprivileged prints when the child fails.
  as_unprivileged([&]() -> int {
    if (zorv::fs::write(P(ro + "/new"), "x").unwrap_err().kind() != ErrorKind::PermissionDenied) return 1;
    if (zorv::fs::create_dir(P(ro + "/d")).unwrap_err().kind() != ErrorKind::PermissionDenied) return 2;
    // The missing parent "d" is what cannot be created here, so the error must come up from an
    // inner step.
    if (zorv::fs::create_dir_all(P(ro + "/d/e")).unwrap_err().kind() != ErrorKind::PermissionDenied) return 3;
    if (File::open(P(secret)).unwrap_err().kind() != ErrorKind::PermissionDenied) return 4;
    if (zorv::fs::read(P(secret)).unwrap_err().kind() != ErrorKind::PermissionDenied) return 5;
    if (zorv::fs::remove_file(P(secret)).unwrap_err().kind() != ErrorKind::PermissionDenied) return 6;
    // Metadata needs no permission on the file itself.
    if (zorv::fs::metadata(P(secret)).is_err()) return 7;
    return 0;
  });
}

TEST(ReadDir, ListsEntriesOnceWithoutDotsAndJoinsTheRootAsGiven) {
  TempDir tmp;
  const std::string d = tmp / "dir";
  ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
  put(d + "/file", "");
  ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("sub", (d + "/link").c_str()), 0);
  // Opening a FIFO for reading would wait for a writer, so its type and metadata have to be found
  // without opening it.
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0644), 0);
  // A name that is not UTF-8 must come through byte for byte.
  put(d + "/n\xff", "");

  // The same directory spelled in three ways: entry paths must keep the spelling, so "dir" gives
  // "dir/file" and "dir//" gives "dir//file".
  for (const std::string& root : {d, d + "/", d + "//"}) {
    std::set<std::string> names, paths;
    zorv::fs::ReadDir rd = zorv::fs::read_dir(P(root)).unwrap();
    // Each step yields a result of its own, since reading a directory can fail in the middle.
    for (zorv::io::Result<zorv::fs::DirEntry>& e : rd) {
      ASSERT_TRUE(e.is_ok());
      const zorv::fs::DirEntry& ent = e.value();
      zorv::ffi::OsString name = ent.file_name();
      std::string n(reinterpret_cast<const char*>(name.as_bytes().data()), name.len());
      names.insert(n);
      paths.insert(raw(ent.path().as_path()));
      zorv::fs::FileType t = ent.file_type().unwrap();
      zorv::fs::Metadata m = ent.metadata().unwrap();
      // The listing's type byte carries only the type bits of the mode word.
      EXPECT_EQ(t.as_inner().mode(), m.file_type().as_inner().mode() & S_IFMT) << n;
      EXPECT_EQ(ent.ino(), m.ino()) << n;
      if (n == "link") EXPECT_TRUE(t.is_symlink());
      if (n == "sub") EXPECT_TRUE(t.is_dir());
      if (n == "fifo") EXPECT_TRUE(t.is_fifo());
      if (n == "file") EXPECT_TRUE(t.is_file());
    }
    // The exact set also rules out "." and "..".
    EXPECT_EQ(names, (std::set<std::string>{"file", "sub", "link", "fifo", "n\xff"}));
    const std::string sep = root.back() == '/' ? "" : "/";
    EXPECT_EQ(paths.count(root + sep + "file"), 1u) << root;
    // The loop has used up the listing; asking again still gives nothing.
    EXPECT_TRUE(rd.next().is_none());
  }

  // Entries keep the stream open after the listing is gone; the stream is
  // close-on-exec.
  zorv::Option<zorv::io::Result<zorv::fs::DirEntry>> kept;
  {
    zorv::fs::ReadDir rd = zorv::fs::read_dir(P(d)).unwrap();
    kept = rd.next();
    int found = 0;
    DIR* self = opendir("/proc/self/fd");
    // Each entry in this directory is a link named after a descriptor number and pointing to the
    // open file. Those that point to d are counted.
    while (dirent* e = readdir(self)) {
      char target[4096];
      std::string link = std::string("/proc/self/fd/") + e->d_name;
      ssize_t n = readlink(link.c_str(), target, sizeof target);
      // readlink adds no terminator, so the returned length has to limit the comparison.
      if (n > 0 && std::string(target, size_t(n)) == d) {
        ++found;
        EXPECT_EQ(fcntl(atoi(e->d_name), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
      }
    }
    closedir(self);
    // The listing and the kept entry are both alive here, and one descriptor serves them both.
    EXPECT_EQ(found, 1);
  }
  ASSERT_TRUE(kept.is_some());
  // The listing has been destroyed at the end of the block, so this lookup relies on the entry
  // alone.
  EXPECT_TRUE(kept->value().metadata().is_ok());
  // Only the start is compared, because the order of a listing is not fixed and any entry may have
  // come first.
  EXPECT_EQ(debug(kept->value()).rfind("DirEntry(\"" + d + "/", 0), 0u);
  EXPECT_EQ(debug(zorv::fs::read_dir(P(d)).unwrap()), "ReadDir(\"" + d + "\")");

  EXPECT_EQ(zorv::fs::read_dir(P(d + "/file")).unwrap_err().raw_os_error().unwrap(), ENOTDIR);
  EXPECT_EQ(zorv::fs::read_dir(P(tmp / "missing")).unwrap_err().kind(), ErrorKind::NotFound);
}

TEST(DirBuilder, CreateDirAllRules) {
  TempDir tmp;
  // An empty path has nothing to create and counts as success.
  EXPECT_TRUE(zorv::fs::create_dir_all("").is_ok());
  ASSERT_TRUE(zorv::fs::create_dir_all(P(tmp / "a/b/c")).is_ok());
  EXPECT_TRUE(P(tmp / "a/b/c").is_dir());
  EXPECT_TRUE(zorv::fs::create_dir_all(P(tmp / "a/b")).is_ok());  // exists
  EXPECT_TRUE(zorv::fs::create_dir_all(P(tmp / "a/b/c/")).is_ok());
  put(tmp / "file", "");
  auto under_file = zorv::fs::create_dir_all(P(tmp / "file/x/y"));
  ASSERT_TRUE(under_file.is_err());
  // A regular file in the place of a parent gives ENOTDIR. As the final component, checked next,
  // it gives EEXIST: just an existing directory is accepted.
  EXPECT_EQ(os_error(under_file.error()), ENOTDIR);
  auto onto_file = zorv::fs::create_dir_all(P(tmp / "file"));
  EXPECT_EQ(os_error(std::move(onto_file).unwrap_err()), EEXIST);
  EXPECT_EQ(zorv::fs::create_dir(P(tmp / "a")).unwrap_err().kind(), ErrorKind::AlreadyExists);
  // Without the recursive option a missing parent is an error.
  EXPECT_EQ(zorv::fs::create_dir(P(tmp / "q/r")).unwrap_err().kind(), ErrorKind::NotFound);

  const mode_t old = umask(0);
  ASSERT_TRUE(zorv::fs::DirBuilder().recursive(true).mode(0710).create(P(tmp / "m/n")).is_ok());
  umask(old);
  // The mode applies to the parents created on the way and not just to the last directory. The
  // umask was cleared so that 0710 arrives unchanged.
  EXPECT_EQ(zorv::fs::metadata(P(tmp / "m")).unwrap().permissions().mode() & 0777, 0710u);
  EXPECT_EQ(zorv::fs::metadata(P(tmp / "m/n")).unwrap().permissions().mode() & 0777, 0710u);
  // The default mode 511 is octal 0777.
  EXPECT_EQ(debug(zorv::fs::DirBuilder()), "DirBuilder { inner: DirBuilder { mode: 511 }, recursive: false }");
}

TEST(DirBuilder, CreateDirAllRacedByThreadsAlwaysSucceeds) {
  // Every round starts in a fresh directory, so the threads compete for the whole chain of parents
  // again.
  for (int round = 0; round < 20; ++round) {
    TempDir tmp;
    const std::string deep = tmp / "x/y/z/w/v";
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // The counter and the flag are shared by reference. The thread number is copied, because the
      // loop changes it while threads are starting.
      threads.emplace_back([&, t] {
        // Spins until all threads have been created, which makes their calls overlap as much as
        // possible.
        while (!go.load()) {
        }
        // Half build the deepest path, half a sibling sharing the parents.
        std::string p = t % 2 ? deep : tmp / ("x/y/z/s" + std::to_string(t));
        // A thread that loses the race for a directory finds it already there, and that has to
        // count as success.
        if (zorv::fs::create_dir_all(P(p)).is_err()) failures.fetch_add(1);
      });
    }
    go.store(true);
    // Joining comes before the checks and before the end of the round, since the threads still use
    // the flag, the counter and the paths.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(P(deep).is_dir());
  }
}

TEST(RemoveDirAll, RemovesTreesLinksAsLinksAndStopsAtFirstError) {
  TempDir tmp;
  // Lies beside the tree and is reachable from it through links only. If the removal followed a
  // link, the file "keep" would be lost.
  const std::string outside = tmp / "outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  put(outside + "/keep", "k");

  const std::string t = tmp / "tree";
  ASSERT_TRUE(zorv::fs::create_dir_all(P(t + "/a/b/c")).is_ok());
  put(t + "/f", "");
  put(t + "/a/b/c/f", "");
  // Entry names need not be UTF-8 for the walk to remove them.
  put(t + "/a/\xfe\xff", "");
  ASSERT_EQ(symlink(outside.c_str(), (t + "/a/to_outside").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep").c_str(), (t + "/a/b/to_file").c_str()), 0);
  ASSERT_TRUE(zorv::fs::remove_dir_all(P(t)).is_ok());
  EXPECT_FALSE(exists(t));
  EXPECT_EQ(get(outside + "/keep"), "k");

  // A top-level link to a directory: only the link goes.
  ASSERT_EQ(symlink(outside.c_str(), (tmp / "top").c_str()), 0);
  ASSERT_TRUE(zorv::fs::remove_dir_all(P(tmp / "top")).is_ok());
  EXPECT_FALSE(exists(tmp / "top"));
  EXPECT_EQ(get(outside + "/keep"), "k");

  // The path given must be a directory or a link; a regular file is refused.
  EXPECT_EQ(os_error(zorv::fs::remove_dir_all(P(outside + "/keep")).unwrap_err()), ENOTDIR);
  EXPECT_EQ(zorv::fs::remove_dir_all(P(tmp / "missing")).unwrap_err().kind(), ErrorKind::NotFound);

  // An error inside ends the walk and is returned; what went before stays gone.
  const std::string t2 = tmp / "t2";
  ASSERT_TRUE(zorv::fs::create_dir_all(P(t2 + "/locked/inner")).is_ok());
  put(t2 + "/locked/inner/f", "");
  // Removing an entry needs write permission on its directory, so "inner" cannot be taken out of
  // "locked".
  ASSERT_EQ(chmod((t2 + "/locked").c_str(), 0555), 0);
  ASSERT_EQ(chmod(tmp.str().c_str(), 0755), 0);
  // Hands the top directory to the id that the child will run under; "locked" below it keeps its
  // owner. Changing an owner like this needs root.
  ASSERT_EQ(chown(t2.c_str(), 65534, 65534), 0);
  as_unprivileged([&]() -> int {
    auto r = zorv::fs::remove_dir_all(P(t2));
    if (r.is_ok() || r.error().kind() != ErrorKind::PermissionDenied) return 1;
    return 0;
  });
  EXPECT_TRUE(exists(t2 + "/locked/inner"));
}

TEST(Fs, CopyRenameLinksAndCanonicalize) {
  TempDir tmp;
  put(tmp / "src", "contents");
  // An uncommon mode, so a copy that took over the default permissions would be noticed.
  ASSERT_EQ(chmod((tmp / "src").c_str(), 0741), 0);
  EXPECT_EQ(zorv::fs::copy(P(tmp / "src"), P(tmp / "new")).unwrap(), 8u);
  EXPECT_EQ(get(tmp / "new"), "contents");
  EXPECT_EQ(zorv::fs::metadata(P(tmp / "new")).unwrap().permissions().mode() & 0777, 0741u);
  put(tmp / "old", "a much longer existing text");
  ASSERT_EQ(chmod((tmp / "old").c_str(), 0600), 0);
  // Copying onto a longer file must leave no tail of the old text, and the mode changes from 0600
  // to that of the source.
  EXPECT_EQ(zorv::fs::copy(P(tmp / "src"), P(tmp / "old")).unwrap(), 8u);
  EXPECT_EQ(get(tmp / "old"), "contents");
  EXPECT_EQ(zorv::fs::metadata(P(tmp / "old")).unwrap().permissions().mode() & 0777, 0741u);
  auto dir = zorv::fs::copy(P(tmp.str()), P(tmp / "x"));
  ASSERT_TRUE(dir.is_err());
  EXPECT_EQ(dir.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(display(dir.error()), "the source path is not an existing regular file");
  // The source is rejected before the destination is created.
  EXPECT_FALSE(exists(tmp / "x"));

  ASSERT_TRUE(zorv::fs::rename(P(tmp / "new"), P(tmp / "renamed")).is_ok());
  EXPECT_FALSE(exists(tmp / "new"));
  EXPECT_EQ(get(tmp / "renamed"), "contents");

  // A link target of exactly 256 bytes needs one growth step.
  for (usize len : {1u, 255u, 256u, 257u, 1000u}) {
    // The targets do not exist and need not: reading a link returns its stored text. The lengths
    // 255, 256 and 257 surround the growth step.
    std::string target(len, 't');
    const std::string l = tmp / ("l" + std::to_string(len));
    ASSERT_EQ(symlink(target.c_str(), l.c_str()), 0);
    EXPECT_EQ(raw(zorv::fs::read_link(P(l)).unwrap().as_path()), target);
  }
  // The path exists but is not a link, which the system reports as EINVAL.
  EXPECT_EQ(os_error(zorv::fs::read_link(P(tmp / "src")).unwrap_err()), EINVAL);

  // A hard link of a symbolic link links the link itself.
  ASSERT_TRUE(zorv::fs::soft_link("src", P(tmp / "sym")).is_ok());
  ASSERT_TRUE(zorv::fs::hard_link(P(tmp / "sym"), P(tmp / "hard")).is_ok());
  EXPECT_TRUE(zorv::fs::symlink_metadata(P(tmp / "hard")).unwrap().file_type().is_symlink());
  // "sym" and "hard" are two names of the same link inode, so its link count is 2.
  EXPECT_EQ(zorv::fs::symlink_metadata(P(tmp / "sym")).unwrap().nlink(), 2u);

  char real[PATH_MAX];
  // The temporary directory may itself be reached through links, so the expected prefix has to be
  // resolved as well.
  ASSERT_NE(realpath(tmp.str().c_str(), real), nullptr);
  // "sym" leads to a file: ".." under it is no directory.
  EXPECT_EQ(os_error(zorv::fs::canonicalize(P(tmp / "./sym/../renamed")).unwrap_err()), ENOTDIR);
  // "hard" is a link too, holding the relative target "src", so the result names the file and not
  // the link.
  EXPECT_EQ(raw(zorv::fs::canonicalize(P(tmp / "./hard")).unwrap().as_path()), std::string(real) + "/src");
  EXPECT_EQ(raw(P(tmp / "sym").canonicalize().unwrap().as_path()), std::string(real) + "/src");

  ASSERT_TRUE(zorv::fs::set_permissions(P(tmp / "src"), zorv::fs::Permissions::from_mode(0604)).is_ok());
  EXPECT_EQ(zorv::fs::metadata(P(tmp / "src")).unwrap().permissions().mode() & 0777, 0604u);
  ASSERT_TRUE(zorv::fs::remove_file(P(tmp / "src")).is_ok());
  // Removing a second time must report the missing file rather than succeed quietly.
  EXPECT_EQ(zorv::fs::remove_file(P(tmp / "src")).unwrap_err().kind(), ErrorKind::NotFound);
  ASSERT_EQ(mkdir((tmp / "e").c_str(), 0755), 0);
  ASSERT_TRUE(zorv::fs::remove_dir(P(tmp / "e")).is_ok());
  EXPECT_FALSE(exists(tmp / "e"));
}
