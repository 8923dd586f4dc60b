// The file-system calls of this platform, behind the public `fs` module
// (zorv/std/fs.hpp): opening, attributes through statx with a stat64 fallback,
// directory streams, links, names and the recursive removal on directory
// descriptors.
//
//   auto f = File::open(OsStr::from_str("a.txt"), OpenOptions().set_read(true));
//   io::Result<FileAttr> a = stat(OsStr::from_str("a.txt"));
//
// Every path is made NUL-terminated first (on the stack when shorter than
// `MAX_STACK_PATH`); a path with a NUL byte fails with the InvalidInput error "data
// provided contains a nul byte" before any system call. Every descriptor opened here
// is close-on-exec. Failures are the OS error of the failing call.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "zorv/alloc/sync.hpp"
#include "zorv/std/ffi/c_str.hpp"
#include "zorv/std/ffi/os_str.hpp"
#include "zorv/std/sys/unix/fd.hpp"
#include "zorv/std/sys/unix/time.hpp"

namespace zorv::sys::unix_::fs {

using ffi::CStr;
using ffi::OsStr;
using ffi::OsString;
using fd::FileDesc;
using time::Timespec;

// Paths shorter than this are made NUL-terminated in a stack buffer; longer ones in
// a heap `CString`.
inline constexpr usize MAX_STACK_PATH = 384;

// Calls `f(CStr)` with `bytes` made NUL-terminated, or fails with the interior-NUL
// error without calling it.
template <class F>
auto run_with_cstr(Slice<const u8> bytes, F&& f) -> decltype(f(CStr())) {
  if (bytes.len() < MAX_STACK_PATH) {
    char buf[MAX_STACK_PATH];
    if (bytes.len() != 0) std::memcpy(buf, bytes.data(), bytes.len());
    buf[bytes.len()] = 0;
    if (bytes.len() != 0 && std::memchr(buf, 0, bytes.len()) != nullptr) return Err(io::Error::interior_nul());
    return f(CStr::from_bytes_with_nul_unchecked(Slice<const u8>(reinterpret_cast<const u8*>(buf), bytes.len() + 1)));
  }
  zorv::Result<ffi::CString, ffi::NulError> c = ffi::CString::new_(bytes);
  if (c.is_err()) return Err(io::Error::interior_nul());
  return f(c.value().as_c_str());
}

// The permission bits and file type, as the whole `st_mode` word.
// Debug: FilePermissions { mode: 33188 }.
class ZORV_API FilePermissions {
 public:
  constexpr explicit FilePermissions(u32 mode) : mode_(mode) {}
  // None of the three write bits (0o222) is set.
  constexpr bool readonly() const { return (mode_ & 0222) == 0; }
  // true clears all three write bits; false sets all three.
  constexpr void set_readonly(bool readonly) {
    if (readonly) mode_ &= ~u32(0222);
    else mode_ |= 0222;
  }
  constexpr u32 mode() const { return mode_; }
  constexpr void set_mode(u32 mode) { mode_ = mode; }
  friend constexpr bool operator==(FilePermissions, FilePermissions) = default;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  u32 mode_;
};

// The type bits of a mode word. Debug: FileType { mode: 16877 }.
class ZORV_API FileType {
 public:
  constexpr explicit FileType(u32 mode) : mode_(mode) {}
  // Whether the type bits (S_IFMT) equal `kind` (S_IFDIR, S_IFREG, ...).
  constexpr bool is(u32 kind) const { return (mode_ & S_IFMT) == kind; }
  constexpr u32 mode() const { return mode_; }
  friend constexpr bool operator==(FileType, FileType) = default;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  u32 mode_;
};

// What only statx reports: which fields it filled and the birth time.
struct StatxExtraFields {
  u32 stx_mask;
  Timespec stx_btime;
};

// The attributes of a file: the kernel's stat64 record, plus the statx extras when
// the attributes came from statx.
class ZORV_API FileAttr {
 public:
  explicit FileAttr(const struct stat64& st) : stat_(st) {}
  FileAttr(const struct stat64& st, StatxExtraFields extra) : stat_(st), extra_(Some(extra)) {}

  const struct stat64& stat() const { return stat_; }
  const Option<StatxExtraFields>& statx_extra_fields() const { return extra_; }
  u64 size() const { return u64(stat_.st_size); }
  FilePermissions perm() const { return FilePermissions(u32(stat_.st_mode)); }
  FileType file_type() const { return FileType(u32(stat_.st_mode)); }
  Timespec modified() const { return Timespec{i64(stat_.st_mtim.tv_sec), i64(stat_.st_mtim.tv_nsec)}; }
  Timespec accessed() const { return Timespec{i64(stat_.st_atim.tv_sec), i64(stat_.st_atim.tv_nsec)}; }
  // The birth time when statx reported one; Other "creation time is not available
  // for the filesystem" when statx ran without it, Other "creation time is not
  // available on this platform currently" when the attributes came from stat64.
  io::Result<Timespec> created() const;

 private:
  struct stat64 stat_;
  Option<StatxExtraFields> extra_;
};

// How to open a file: access (read, write, append), creation (truncate, create,
// create_new), extra `open` flags and the mode of a created file (default 0o666).
class ZORV_API OpenOptions {
 public:
  OpenOptions() = default;
  OpenOptions& set_read(bool v) { read_ = v; return *this; }
  OpenOptions& set_write(bool v) { write_ = v; return *this; }
  OpenOptions& set_append(bool v) { append_ = v; return *this; }
  OpenOptions& set_truncate(bool v) { truncate_ = v; return *this; }
  OpenOptions& set_create(bool v) { create_ = v; return *this; }
  OpenOptions& set_create_new(bool v) { create_new_ = v; return *this; }
  OpenOptions& set_custom_flags(i32 flags) { custom_flags_ = flags; return *this; }
  OpenOptions& set_mode(u32 mode) { mode_ = mode; return *this; }

  // O_RDONLY, O_WRONLY, O_RDWR, with O_APPEND for append; EINVAL without any access.
  io::Result<int> get_access_mode() const;
  // O_CREAT, O_TRUNC, O_EXCL as asked; EINVAL for creation without write access and
  // for append with truncate (unless create_new).
  io::Result<int> get_creation_mode() const;
  i32 custom_flags() const { return custom_flags_; }
  u32 mode() const { return mode_; }

  // OpenOptions { read: true, write: false, ..., custom_flags: 0, mode: 438 }
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  bool read_ = false;
  bool write_ = false;
  bool append_ = false;
  bool truncate_ = false;
  bool create_ = false;
  bool create_new_ = false;
  i32 custom_flags_ = 0;
  u32 mode_ = 0666;
};

// An open file: one owned descriptor.
class ZORV_API File {
 public:
  explicit File(FileDesc&& fd) : fd_(std::move(fd)) {}
  // open64 with O_CLOEXEC and the options' flags, retried on EINTR.
  static io::Result<File> open(OsStr path, const OpenOptions& opts);
  static io::Result<File> open_c(CStr path, const OpenOptions& opts);

  // statx(fd, "", AT_EMPTY_PATH), else fstat64.
  io::Result<FileAttr> file_attr() const;
  io::Result<Unit> fsync() const;
  io::Result<Unit> datasync() const;
  // ftruncate64; a size above 2^63 - 1 fails with InvalidInput "out of range
  // integral type conversion attempted".
  io::Result<Unit> truncate(u64 size) const;
  io::Result<Unit> set_permissions(FilePermissions perm) const;
  // lseek64; returns the new position.
  io::Result<u64> seek(io::SeekFrom pos) const;
  io::Result<File> duplicate() const;

  io::Result<usize> read(Slice<u8> buf) const { return mut_fd().read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) const { return mut_fd().read_vectored(bufs); }
  io::Result<usize> read_at(Slice<u8> buf, u64 offset) const { return fd_.read_at(buf, offset); }
  io::Result<usize> write(Slice<const u8> buf) const { return mut_fd().write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) const { return mut_fd().write_vectored(bufs); }
  io::Result<usize> write_at(Slice<const u8> buf, u64 offset) const { return fd_.write_at(buf, offset); }

  const FileDesc& fd() const { return fd_; }
  FileDesc& fd() { return fd_; }
  FileDesc into_fd() && { return std::move(fd_); }

  // File { fd: 3, path: "/tmp/a", read: true, write: false }: the path from
  // /proc/self/fd (left out when unreadable), read/write from the access mode
  // (left out when it cannot be read).
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  // The descriptor's operations are one system call each and change nothing in the
  // object, so they are allowed through a shared reference.
  FileDesc& mut_fd() const { return const_cast<FileDesc&>(fd_); }
  FileDesc fd_;
};

// The directory stream shared by a listing and its entries; closed with the last
// of them.
struct ZORV_API InnerReadDir {
  InnerReadDir(DIR* d, OsString&& r) : dirp(d), root(std::move(r)) {}
  InnerReadDir(InnerReadDir&& o) noexcept : dirp(o.dirp), root(std::move(o.root)) { o.dirp = nullptr; }
  InnerReadDir(const InnerReadDir&) = delete;
  ~InnerReadDir();
  DIR* dirp;
  OsString root;  // the path given to `readdir`, unchanged
};

// One directory entry: the inode number, the type byte and the name, with a
// reference that keeps the stream (and its descriptor) open.
class ZORV_API DirEntry {
 public:
  DirEntry(Arc<InnerReadDir> dir, const struct dirent64& ent);
  DirEntry(DirEntry&&) noexcept = default;
  DirEntry& operator=(DirEntry&&) noexcept = default;

  OsStr file_name() const { return OsStr(name_, name_len_); }
  // The path given to `readdir`.
  OsStr root() const { return dir_->root.as_os_str(); }
  u64 ino() const { return ino_; }
  u8 d_type() const { return type_; }
  // statx(dirfd, name, AT_SYMLINK_NOFOLLOW), else fstatat64: never follows a link.
  io::Result<FileAttr> metadata() const;
  // From the type byte without a system call; DT_UNKNOWN (and anything else) asks
  // fstatat64 relative to the stream, without following a link.
  io::Result<FileType> file_type() const;

 private:
  Arc<InnerReadDir> dir_;
  u64 ino_;
  u16 name_len_;
  u8 type_;
  u8 name_[256];
};

// A directory listing; "." and ".." are skipped, nothing is sorted. After an error
// the listing ends.
class ZORV_API ReadDir {
 public:
  explicit ReadDir(Arc<InnerReadDir> inner) : inner_(std::move(inner)) {}
  Option<io::Result<DirEntry>> next();
  OsStr root() const { return inner_->root.as_os_str(); }

 private:
  Arc<InnerReadDir> inner_;
  bool end_of_stream_ = false;
};

// mkdir with a mode (default 0o777). Debug: DirBuilder { mode: 511 }.
class ZORV_API DirBuilder {
 public:
  DirBuilder() = default;
  void set_mode(u32 mode) { mode_ = mode; }
  io::Result<Unit> mkdir(OsStr path) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  u32 mode_ = 0777;
};

// Follows links: statx(AT_FDCWD, path, 0), else stat64.
ZORV_API io::Result<FileAttr> stat(OsStr path);
// Does not follow a final link: statx with AT_SYMLINK_NOFOLLOW, else lstat64.
io::Result<FileAttr> lstat(OsStr path);
// The statx attempt shared by the calls above: none when statx is not available
// (probed once per process and remembered), else its outcome, without fallback.
Option<io::Result<FileAttr>> try_statx(int dirfd, const char* path, int flags);

ZORV_API io::Result<ReadDir> readdir(OsStr path);
io::Result<Unit> unlink(OsStr path);
io::Result<Unit> rmdir(OsStr path);
ZORV_API io::Result<Unit> rename(OsStr from, OsStr to);
io::Result<Unit> set_perm(OsStr path, FilePermissions perm);
// linkat(AT_FDCWD, src, AT_FDCWD, dst, 0): a symbolic link is linked itself.
ZORV_API io::Result<Unit> link(OsStr src, OsStr dst);
ZORV_API io::Result<Unit> symlink(OsStr target, OsStr link);
// The target of a symbolic link; the buffer starts at 256 bytes and doubles while
// the target fills it.
io::Result<OsString> readlink(OsStr path);
// realpath(path, NULL), copied.
ZORV_API io::Result<OsString> canonicalize(OsStr path);
// Removes a directory tree, never leaving it: the tree is walked on directory
// descriptors (openat with O_NOFOLLOW | O_DIRECTORY, unlinkat relative to the open
// directory), so a directory swapped for a symbolic link during the walk is removed
// as a link or reported, never followed. A top-level symbolic link is unlinked. The
// first error ends the removal and is returned.
ZORV_API io::Result<Unit> remove_dir_all(OsStr path);

}  // namespace zorv::sys::unix_::fs
