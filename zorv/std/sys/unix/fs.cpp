/*
 * Implements file-system operations on Linux system calls, with failures returned as `io::Result`.
 * Paths pass through `run_with_cstr` to become C strings before a call sees them. Attribute
 * queries try statx first and use the stat64 family when a probe, remembered process-wide, finds
 * it unusable; both routes end in a `FileAttr`. Opening turns `OpenOptions` into flags, rejecting
 * contradictory options before any system call. Directory listings share one stream between the
 * reader and its entries, while recursive removal works downwards through directory descriptors,
 * so that a path swapped for a link is not followed.
 */
#include "zorv/std/sys/unix/fs.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/num/int_convert.hpp"
#include "zorv/std/sys/unix/cvt.hpp"
#include "zorv/std/sys/unix/weak.hpp"

namespace zorv::sys::unix_::fs {

namespace {

io::Result<Unit> unit(io::Result<int> r) {
  if (r.is_err()) return Err(std::move(r.error()));
  return Ok();
}

// Makes one attempt, without a retry on EINTR; for calls that take a single path and return 0 or
// -1.
io::Result<Unit> with_path(OsStr path, int (*call)(const char*)) {
  return run_with_cstr(path.as_bytes(), [&](CStr c) { return unit(cvt(call(c.as_ptr()))); });
}

// Both paths made NUL-terminated, then `f(a, b)`.
template <class F>
auto with_two_paths(OsStr a, OsStr b, F&& f) -> decltype(f(CStr(), CStr())) {
  // The second conversion is nested in the first so that both C strings are still alive while `f`
  // runs.
  return run_with_cstr(a.as_bytes(), [&](CStr ca) { return run_with_cstr(b.as_bytes(), [&](CStr cb) { return f(ca, cb); }); });
}

// ---- statx: probed once, remembered ------------------------------------------------

// 0 = not probed yet, 1 = not available, 2 = available. Relaxed: two threads that
// probe at once both store the same answer.
std::atomic<u8> STATX_STATE{0};

using StatxFn = int (*)(int, const char*, int, unsigned, struct statx*);

// `syscall` reports failure as -1 with errno, just as the C library's statx does, so `try_statx`
// can treat both functions alike.
int raw_statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* buf) {
  return int(::syscall(SYS_statx, dirfd, path, flags, mask, buf));
}

// The C library's statx when it has one (looked up by name once), else the raw
// system call.
constinit weak::Weak STATX_SYM("statx");

StatxFn statx_fn() {
  Option<StatxFn> f = STATX_SYM.get_as<StatxFn>();
  return f ? *f : &raw_statx;
}

constexpr unsigned STATX_ALL_MASK = 0xfff;

// makedev as the kernel packs it for user space.
u64 make_dev(u32 major, u32 minor) {
  // The low 12 bits of the major number sit at bit 8, and the minor number is split around them.
  // Major 259 (0x103) with minor 300 (0x12c) gives 0x10300 | 0x2c | 0x100000 = 0x11032c.
  return (u64(major & 0xfffu) << 8) | (u64(major & 0xfffff000u) << 32) | u64(minor & 0xffu) |
         (u64(minor & 0xffffff00u) << 12);
}

// `st` is a reference, so callers can pass the system call and its buffer in one argument list:
// the buffer is read only in this body, after the call has filled it. On failure it is not read at
// all.
io::Result<FileAttr> fallback(int r, const struct stat64& st) {
  if (r == -1) return Err(io::Error::last_os_error());
  return Ok(FileAttr(st));
}

}  // namespace

// None means that statx is unusable and the caller must make its older call. Some holds the final
// answer, including real errors: a missing file gives Some(Err(ENOENT)), which must not lead to a
// second attempt.
Option<io::Result<FileAttr>> try_statx(int dirfd, const char* path, int flags) {
  u8 state = STATX_STATE.load(std::memory_order_relaxed);
  if (state == 1) return None;
  StatxFn call = statx_fn();
  if (state == 0) {
    // A null buffer makes a working statx fail with EFAULT; every other outcome
    // (ENOSYS, EPERM from a sandbox, even success) means it cannot be relied on.
    const bool works = call(0, nullptr, 0, STATX_ALL_MASK, nullptr) == -1 && errno == EFAULT;
    STATX_STATE.store(works ? 2 : 1, std::memory_order_relaxed);
    if (!works) return None;
  }
  struct statx buf;
  // A file system may leave out fields it does not support; zeroing first gives those a defined
  // value.
  std::memset(&buf, 0, sizeof buf);
  if (call(dirfd, path, flags, STATX_ALL_MASK, &buf) == -1) return Some(Err(io::Error::last_os_error()));

  // The answer is rewritten as a `stat64`, so `FileAttr` has the same base whichever call supplied
  // it. The creation time has no field there and travels separately in `extra`.
  struct stat64 st;
  std::memset(&st, 0, sizeof st);
  st.st_dev = make_dev(buf.stx_dev_major, buf.stx_dev_minor);
  st.st_ino = buf.stx_ino;
  st.st_nlink = buf.stx_nlink;
  st.st_mode = buf.stx_mode;
  st.st_uid = buf.stx_uid;
  st.st_gid = buf.stx_gid;
  st.st_rdev = make_dev(buf.stx_rdev_major, buf.stx_rdev_minor);
  st.st_size = i64(buf.stx_size);
  st.st_blksize = i64(buf.stx_blksize);
  st.st_blocks = i64(buf.stx_blocks);
  st.st_atim.tv_sec = buf.stx_atime.tv_sec;
  st.st_atim.tv_nsec = buf.stx_atime.tv_nsec;
  st.st_mtim.tv_sec = buf.stx_mtime.tv_sec;
  st.st_mtim.tv_nsec = buf.stx_mtime.tv_nsec;
  st.st_ctim.tv_sec = buf.stx_ctime.tv_sec;
  st.st_ctim.tv_nsec = buf.stx_ctime.tv_nsec;
  // The mask goes along because a zero creation time alone would not show whether the file system
  // supplied one; `created` tests its STATX_BTIME bit.
  StatxExtraFields extra{buf.stx_mask, Timespec{i64(buf.stx_btime.tv_sec), i64(buf.stx_btime.tv_nsec)}};
  return Some(Ok(FileAttr(st, extra)));
}

io::Result<FileAttr> stat(OsStr path) {
  return run_with_cstr(path.as_bytes(), [](CStr c) -> io::Result<FileAttr> {
    if (Option<io::Result<FileAttr>> r = try_statx(AT_FDCWD, c.as_ptr(), 0)) return std::move(*r);
    struct stat64 st;
    return fallback(::stat64(c.as_ptr(), &st), st);
  });
}

io::Result<FileAttr> lstat(OsStr path) {
  return run_with_cstr(path.as_bytes(), [](CStr c) -> io::Result<FileAttr> {
    // With this flag a final symbolic link is described itself; `stat` passes 0 and describes its
    // target.
    if (Option<io::Result<FileAttr>> r = try_statx(AT_FDCWD, c.as_ptr(), AT_SYMLINK_NOFOLLOW)) return std::move(*r);
    struct stat64 st;
    return fallback(::lstat64(c.as_ptr(), &st), st);
  });
}

// ---- attributes ---------------------------------------------------------------------

io::Result<Timespec> FileAttr::created() const {
  // The extra fields exist only when statx answered. The first error therefore means that this
  // file's file system gave no creation time, the second that the attributes came from the stat64
  // family.
  if (extra_.is_some()) {
    if ((extra_->stx_mask & STATX_BTIME) != 0) return Ok(extra_->stx_btime);
    return Err(io::Error(io::ErrorKind::Other, "creation time is not available for the filesystem"));
  }
  return Err(io::Error(io::ErrorKind::Other, "creation time is not available on this platform currently"));
}

fmt::Result FilePermissions::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("FilePermissions").field("mode", mode_).finish();
}

fmt::Result FileType::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("FileType").field("mode", mode_).finish();
}

// ---- opening ------------------------------------------------------------------------

io::Result<int> OpenOptions::get_access_mode() const {
  // Append implies writing and is tested first, so `write_` makes no difference here: append alone
  // and append with write both give O_WRONLY | O_APPEND.
  if (append_) return Ok(read_ ? O_RDWR | O_APPEND : O_WRONLY | O_APPEND);
  if (read_ && write_) return Ok(int(O_RDWR));
  if (read_) return Ok(int(O_RDONLY));
  if (write_) return Ok(int(O_WRONLY));
  return Err(io::Error::from_raw_os_error(EINVAL));
}

io::Result<int> OpenOptions::get_creation_mode() const {
  // Creating or truncating needs write access, so a read-only request with any of these options is
  // refused with EINVAL.
  if (!write_ && !append_) {
    if (truncate_ || create_ || create_new_) return Err(io::Error::from_raw_os_error(EINVAL));
  } else if (append_ && truncate_ && !create_new_) {
    // Truncating contradicts appending to existing content. With `create_new_` the combination is
    // accepted, because the file has to be new and there is nothing to cut off.
    return Err(io::Error::from_raw_os_error(EINVAL));
  }
  // Tested first because it overrides the other two: O_EXCL makes an existing file an error, and a
  // newly created file is empty, so O_TRUNC would add nothing.
  if (create_new_) return Ok(O_CREAT | O_EXCL);
  if (create_ && truncate_) return Ok(O_CREAT | O_TRUNC);
  if (create_) return Ok(int(O_CREAT));
  if (truncate_) return Ok(int(O_TRUNC));
  return Ok(0);
}

fmt::Result OpenOptions::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("OpenOptions")
      .field("read", read_)
      .field("write", write_)
      .field("append", append_)
      .field("truncate", truncate_)
      .field("create", create_)
      .field("create_new", create_new_)
      .field("custom_flags", custom_flags_)
      .field("mode", mode_)
      .finish();
}

io::Result<File> File::open(OsStr path, const OpenOptions& opts) {
  return run_with_cstr(path.as_bytes(), [&](CStr c) { return open_c(c, opts); });
}

io::Result<File> File::open_c(CStr path, const OpenOptions& opts) {
  io::Result<int> access = opts.get_access_mode();
  if (access.is_err()) return Err(std::move(access.error()));
  io::Result<int> creation = opts.get_creation_mode();
  if (creation.is_err()) return Err(std::move(creation.error()));
  // Custom flags are stripped of their access bits, so they cannot change the mode chosen through
  // the options: O_RDWR | O_NOFOLLOW added to a read-only open contributes just O_NOFOLLOW.
  const int flags = O_CLOEXEC | access.value() | creation.value() | (opts.custom_flags() & ~O_ACCMODE);
  // The mode only matters when the flags create a file, and the process umask is applied to it.
  io::Result<int> fd = cvt_r([&] { return ::open64(path.as_ptr(), flags, unsigned(opts.mode())); });
  if (fd.is_err()) return Err(std::move(fd.error()));
  return Ok(File(FileDesc(fd.value())));
}

io::Result<FileAttr> File::file_attr() const {
  // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so the answer holds even
  // after the file was renamed or unlinked.
  if (Option<io::Result<FileAttr>> r = try_statx(fd_.raw(), "", AT_EMPTY_PATH)) return std::move(*r);
  struct stat64 st;
  return fallback(::fstat64(fd_.raw(), &st), st);
}

io::Result<Unit> File::fsync() const { return unit(cvt_r([&] { return ::fsync(fd_.raw()); })); }

io::Result<Unit> File::datasync() const { return unit(cvt_r([&] { return ::fdatasync(fd_.raw()); })); }

io::Result<Unit> File::truncate(u64 size) const {
  // The system call takes a signed length. A size above 2^63 - 1 is reported as InvalidInput here
  // instead of reaching the kernel as a negative number.
  zorv::Result<i64, num::TryFromIntError> len = num::try_from<i64>(size);
  if (len.is_err()) return Err(io::Error(io::ErrorKind::InvalidInput, len.error()));
  return unit(cvt_r([&] { return ::ftruncate64(fd_.raw(), len.value()); }));
}

io::Result<Unit> File::set_permissions(FilePermissions perm) const {
  return unit(cvt_r([&] { return ::fchmod(fd_.raw(), perm.mode()); }));
}

io::Result<u64> File::seek(io::SeekFrom pos) const {
  int whence = SEEK_SET;
  i64 off = 0;
  switch (pos.tag()) {
    case io::SeekFrom::Tag::Start:
      // An offset above 2^63 - 1 becomes negative, and the kernel refuses it.
      off = i64(pos.start_offset());
      break;
    case io::SeekFrom::Tag::End:
      whence = SEEK_END;
      off = pos.relative_offset();
      break;
    case io::SeekFrom::Tag::Current:
      whence = SEEK_CUR;
      off = pos.relative_offset();
      break;
  }
  // The result is the new position counted from the start, whatever `whence` was: End with -10 on
  // a 100-byte file returns 90.
  const off64_t n = ::lseek64(fd_.raw(), off, whence);
  if (n == -1) return Err(io::Error::last_os_error());
  return Ok(u64(n));
}

io::Result<File> File::duplicate() const {
  // The copy shares the open file description, so seeking or reading through one `File` moves the
  // position of the other.
  io::Result<FileDesc> d = fd_.duplicate();
  if (d.is_err()) return Err(std::move(d.error()));
  return Ok(File(std::move(d.value())));
}

namespace {
// The target of /proc/self/fd/<fd>.
Option<OsString> fd_path(int fd) {
  // The prefix has 14 characters and a 32-bit number at most 10 digits, so 25 bytes with the
  // terminator fit. Digits come out lowest first and are copied back reversed: 42 is collected as
  // '2', '4' and written as "42".
  char name[32] = "/proc/self/fd/";
  usize n = std::strlen(name);
  char digits[16];
  usize k = 0;
  unsigned v = unsigned(fd);
  do {
    digits[k++] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (k != 0) name[n++] = digits[--k];
  name[n] = 0;
  io::Result<OsString> r = readlink(OsStr(reinterpret_cast<const u8*>(name), n));
  if (r.is_err()) return None;
  return Some(std::move(r.value()));
}
}  // namespace

fmt::Result File::fmt_debug(fmt::Formatter& f) const {
  const int fd = fd_.raw();
  fmt::DebugStruct b = f.debug_struct("File");
  b.field("fd", fd);
  // The path is a best effort: if the link under /proc cannot be read, the field is left out and
  // formatting goes on.
  Option<OsString> path = fd_path(fd);
  if (path.is_some()) b.field("path", *path);
  const int mode = ::fcntl(fd, F_GETFL);
  if (mode != -1) {
    switch (mode & O_ACCMODE) {
      case O_RDONLY: b.field("read", true).field("write", false); break;
      case O_WRONLY: b.field("read", false).field("write", true); break;
      case O_RDWR: b.field("read", true).field("write", true); break;
      default: break;
    }
  }
  return b.finish();
}

// ---- directories --------------------------------------------------------------------

InnerReadDir::~InnerReadDir() {
  // Runs when the last `Arc` holder goes, which may be a `DirEntry` that outlived its `ReadDir`.
  if (dirp != nullptr) (void)::closedir(dirp);
}

DirEntry::DirEntry(Arc<InnerReadDir> dir, const struct dirent64& ent)
    : dir_(std::move(dir)), ino_(u64(ent.d_ino)), type_(ent.d_type) {
  // The name is copied because the record belongs to the stream and a later read may overwrite it.
  // A Linux entry name has at most 255 bytes, so its length fits in 16 bits; the extra byte copied
  // is the terminator that `metadata` relies on.
  const usize n = std::strlen(ent.d_name);
  name_len_ = u16(n);
  std::memcpy(name_, ent.d_name, n + 1);
}

io::Result<FileAttr> DirEntry::metadata() const {
  // The lookup is relative to the open directory, so it still works after that directory was
  // renamed; the entry holds a share of the stream, which keeps the descriptor open.
  const int dfd = ::dirfd(dir_->dirp);
  if (dfd == -1) return Err(io::Error::last_os_error());
  const char* name = reinterpret_cast<const char*>(name_);
  if (Option<io::Result<FileAttr>> r = try_statx(dfd, name, AT_SYMLINK_NOFOLLOW)) return std::move(*r);
  struct stat64 st;
  return fallback(::fstatat64(dfd, name, &st, AT_SYMLINK_NOFOLLOW), st);
}

io::Result<FileType> DirEntry::file_type() const {
  // A type known from the listing costs no system call, but it dates from when the record was
  // read.
  switch (type_) {
    case DT_FIFO: return Ok(FileType(S_IFIFO));
    case DT_CHR: return Ok(FileType(S_IFCHR));
    case DT_DIR: return Ok(FileType(S_IFDIR));
    case DT_BLK: return Ok(FileType(S_IFBLK));
    case DT_REG: return Ok(FileType(S_IFREG));
    case DT_LNK: return Ok(FileType(S_IFLNK));
    case DT_SOCK: return Ok(FileType(S_IFSOCK));
    default: {
      // The file system gives no type in its records: ask, relative to the open
      // directory and without following a link.
      io::Result<FileAttr> a = metadata();
      if (a.is_err()) return Err(std::move(a.error()));
      return Ok(a.value().file_type());
    }
  }
}

Option<io::Result<DirEntry>> ReadDir::next() {
  if (end_of_stream_) return None;
  for (;;) {
    // The stream belongs to this listing alone, which one thread uses at a time, so
    // readdir64 (whose record lives in the stream) is safe here; errno tells an
    // error from the end.
    errno = 0;
    const struct dirent64* ent = ::readdir64(inner_->dirp);
    if (ent == nullptr) {
      // Set for an error as well as for the end, so an error is returned once and later calls give
      // None.
      end_of_stream_ = true;
      if (errno != 0) return Some(Err(io::Error::last_os_error()));
      return None;
    }
    const char* n = ent->d_name;
    // Only the exact names "." and ".." are skipped; ".a" and "..." fail the terminator tests and
    // are returned.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    return Some(Ok(DirEntry(inner_.clone(), *ent)));
  }
}

io::Result<ReadDir> readdir(OsStr path) {
  return run_with_cstr(path.as_bytes(), [&](CStr c) -> io::Result<ReadDir> {
    // opendir opens its descriptor with O_CLOEXEC.
    DIR* d = ::opendir(c.as_ptr());
    if (d == nullptr) return Err(io::Error::last_os_error());
    return Ok(ReadDir(Arc<InnerReadDir>(InnerReadDir(d, path.to_os_string()))));
  });
}

io::Result<Unit> DirBuilder::mkdir(OsStr path) const {
  return run_with_cstr(path.as_bytes(), [&](CStr c) { return unit(cvt(::mkdir(c.as_ptr(), mode_))); });
}

fmt::Result DirBuilder::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("DirBuilder").field("mode", mode_).finish();
}

// ---- names and links ----------------------------------------------------------------

io::Result<Unit> unlink(OsStr path) { return with_path(path, ::unlink); }

io::Result<Unit> rmdir(OsStr path) { return with_path(path, ::rmdir); }

io::Result<Unit> rename(OsStr from, OsStr to) {
  return with_two_paths(from, to, [](CStr a, CStr b) { return unit(cvt(::rename(a.as_ptr(), b.as_ptr()))); });
}

io::Result<Unit> set_perm(OsStr path, FilePermissions perm) {
  return run_with_cstr(path.as_bytes(),
                       [&](CStr c) { return unit(cvt_r([&] { return ::chmod(c.as_ptr(), perm.mode()); })); });
}

io::Result<Unit> link(OsStr src, OsStr dst) {
  return with_two_paths(src, dst, [](CStr a, CStr b) {
    // Flag 0 means that a symbolic link given as `src` is not followed: the new name refers to the
    // link itself.
    return unit(cvt(::linkat(AT_FDCWD, a.as_ptr(), AT_FDCWD, b.as_ptr(), 0)));
  });
}

io::Result<Unit> symlink(OsStr target, OsStr link_path) {
  // The target is stored as given, without checking that it exists; a relative one is later
  // resolved from the link's own directory.
  return with_two_paths(target, link_path,
                        [](CStr a, CStr b) { return unit(cvt(::symlink(a.as_ptr(), b.as_ptr()))); });
}

io::Result<OsString> readlink(OsStr path) {
  return run_with_cstr(path.as_bytes(), [](CStr c) -> io::Result<OsString> {
    Vec<u8> buf = Vec<u8>::with_capacity(256);
    for (;;) {
      const usize cap = buf.capacity();
      const isize n = ::readlink(c.as_ptr(), reinterpret_cast<char*>(buf.data()), cap);
      if (n == -1) return Err(io::Error::last_os_error());
      // readlink cuts a long target silently and adds no terminator, so a completely filled buffer
      // proves nothing. With a capacity of 256, a target of 255 bytes is accepted at once, while
      // one of 256 takes another round.
      if (usize(n) < cap) {
        buf.set_len(usize(n));
        buf.shrink_to_fit();
        return Ok(OsString::from_vec(std::move(buf)));
      }
      // The target may be longer than the buffer: grow (at least doubling) and ask
      // again.
      buf.set_len(cap);
      // `reserve` counts from the current length, so the vector must look full for one more byte
      // to force growth. Its length then returns to 0, since the next readlink writes from the
      // beginning.
      buf.reserve(1);
      buf.set_len(0);
    }
  });
}

io::Result<OsString> canonicalize(OsStr path) {
  return run_with_cstr(path.as_bytes(), [](CStr c) -> io::Result<OsString> {
    // Given a null buffer, realpath allocates the result with malloc; it is copied into `out` and
    // must then be released with `free`.
    char* r = ::realpath(c.as_ptr(), nullptr);
    if (r == nullptr) return Err(io::Error::last_os_error());
    OsString out = OsStr(reinterpret_cast<const u8*>(r), std::strlen(r)).to_os_string();
    ::free(r);
    return Ok(std::move(out));
  });
}

// ---- recursive removal on directory descriptors -------------------------------------

namespace {

// These flags make the open itself verify that the name is a real directory, leaving no gap
// between a check and its use.
constexpr int DIR_OPEN_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Declared ahead because it and `remove_entry` call each other, one level deeper each time.
io::Result<Unit> remove_dir_contents(int dfd);

// Removes the entry `name` of the open directory `parent`; `is_dir` is what the
// listing said. A directory is opened without following links: when it has turned
// into something else since it was listed (ENOTDIR, ELOOP: a link or a file now
// stands there), that thing is unlinked as a plain entry.
io::Result<Unit> remove_entry(int parent, const char* name, bool is_dir) {
  if (is_dir) {
    const int child = ::openat(parent, name, DIR_OPEN_FLAGS);
    if (child != -1) {
      // `child` is handed over and closed by this call on success and failure alike. The directory
      // has to be empty before AT_REMOVEDIR can succeed, so an error inside leaves it standing.
      ZORV_TRY(remove_dir_contents(child));
      return unit(cvt(::unlinkat(parent, name, AT_REMOVEDIR)));
    }
    // Other errors, such as EACCES, are returned, because the entry may still be a directory and
    // unlinking it would hide the real cause.
    const int e = errno;
    if (e != ENOTDIR && e != ELOOP) return Err(io::Error::from_raw_os_error(e));
  }
  return unit(cvt(::unlinkat(parent, name, 0)));
}

// Empties the directory open as `dfd` (the descriptor is taken and closed).
io::Result<Unit> remove_dir_contents(int dfd) {
  DIR* d = ::fdopendir(dfd);
  if (d == nullptr) {
    // The error is taken before `close`, which may overwrite errno. A failed fdopendir does not
    // take over the descriptor, so it has to be closed here.
    io::Error e = io::Error::last_os_error();
    (void)::close(dfd);
    return Err(std::move(e));
  }
  // Closes the stream, and `dfd` with it, on each way out of the loop, including the early return
  // in ZORV_TRY. `dfd` must therefore not be closed separately from here on.
  struct Closer {
    DIR* d;
    ~Closer() { (void)::closedir(d); }
  } closer{d};
  for (;;) {
    // A null record means either the end or an error, and only errno tells them apart. It is
    // cleared in each round because removing the previous entry may have left a value in it.
    errno = 0;
    const struct dirent64* ent = ::readdir64(d);
    if (ent == nullptr) {
      if (errno != 0) return Err(io::Error::last_os_error());
      return Ok();
    }
    const char* n = ent->d_name;
    // Following these two entries would recurse into the directory itself or climb into its
    // parent.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    bool is_dir;
    if (ent->d_type == DT_DIR) {
      is_dir = true;
    } else if (ent->d_type != DT_UNKNOWN) {
      is_dir = false;
    } else {
      // Some file systems report no type, so the entry is queried without following links; a link
      // to a directory thus counts as a plain entry and is unlinked.
      struct stat64 st;
      if (::fstatat64(dfd, n, &st, AT_SYMLINK_NOFOLLOW) == -1) return Err(io::Error::last_os_error());
      is_dir = S_ISDIR(st.st_mode);
    }
    // The first failure ends the whole removal, and entries already removed stay removed. Each
    // nesting level keeps its directory open meanwhile, so a tree ten levels deep holds about ten
    // descriptors.
    ZORV_TRY(remove_entry(dfd, n, is_dir));
  }
}

}  // namespace

io::Result<Unit> remove_dir_all(OsStr path) {
  return run_with_cstr(path.as_bytes(), [](CStr c) -> io::Result<Unit> {
    // Only the final component is protected from being followed; links earlier in the path are
    // resolved as usual.
    io::Result<FileAttr> attr = lstat(OsStr(c.to_bytes().data(), c.count_bytes()));
    if (attr.is_err()) return Err(std::move(attr.error()));
    // A symbolic link is removed itself, never followed.
    if (attr.value().file_type().is(S_IFLNK)) return unit(cvt(::unlink(c.as_ptr())));
    // O_NOFOLLOW: a link put in its place since the lstat is refused (ELOOP), and a
    // file gives ENOTDIR, both returned.
    const int dfd = ::openat(AT_FDCWD, c.as_ptr(), DIR_OPEN_FLAGS);
    if (dfd == -1) return Err(io::Error::last_os_error());
    // The contents go first, since rmdir accepts only an empty directory. `dfd` is already closed
    // afterwards, so the directory itself is removed by its path.
    ZORV_TRY(remove_dir_contents(dfd));
    return unit(cvt(::rmdir(c.as_ptr())));
  });
}

}  // namespace zorv::sys::unix_::fs
