// Files, metadata and directories.
//
//   zorv::io::Result<zorv::String> text = zorv::fs::read_to_string("notes.txt");
//   ZORV_TRY(zorv::fs::write("out.txt", zorv::io::as_bytes("hello\n")));
//   zorv::io::Result<zorv::fs::File> f =
//       zorv::fs::OpenOptions().read(true).write(true).create(true).open("data.bin");
//   for (zorv::io::Result<zorv::fs::DirEntry>& e : zorv::fs::read_dir(".").unwrap())
//     zorv::println("{}", e.unwrap().path().display());
//   ZORV_TRY(zorv::fs::create_dir_all("a/b/c"));
//   ZORV_TRY(zorv::fs::remove_dir_all("a"));
//
// Every operation is one or a few system calls and returns `io::Result`: a failure
// is the OS error of the failing call (its kind: NotFound, PermissionDenied,
// AlreadyExists, ...). Every path is made NUL-terminated first; one holding a NUL
// byte fails with InvalidInput "data provided contains a nul byte" before any
// system call. Every descriptor the library opens is close-on-exec.
//
// Metadata comes from statx when the kernel has it (probed once per process and
// remembered), otherwise from stat64; only statx reports a birth time (`created`).
// `remove_dir_all` walks the tree on directory descriptors and never follows a
// symbolic link, even one swapped in for a directory while it runs.
#pragma once

#include "zorv/std/io/copy.hpp"
#include "zorv/std/io/traits.hpp"
#include "zorv/std/path.hpp"
#include "zorv/std/sys/unix/fs.hpp"
#include "zorv/std/time.hpp"

namespace zorv::fs {

using path::Path;
using path::PathBuf;
using time::SystemTime;

class File;

// The type of a file. Debug: FileType(FileType { mode: 33188 }).
class ZORV_API FileType {
 public:
  explicit FileType(sys::unix_::fs::FileType inner) : inner_(inner) {}
  bool is_dir() const { return inner_.is(S_IFDIR); }
  bool is_file() const { return inner_.is(S_IFREG); }
  bool is_symlink() const { return inner_.is(S_IFLNK); }
  bool is_block_device() const { return inner_.is(S_IFBLK); }
  bool is_char_device() const { return inner_.is(S_IFCHR); }
  bool is_fifo() const { return inner_.is(S_IFIFO); }
  bool is_socket() const { return inner_.is(S_IFSOCK); }
  // Whether the type bits (S_IFMT) equal `kind`.
  bool is(u32 kind) const { return inner_.is(kind); }
  const sys::unix_::fs::FileType& as_inner() const { return inner_; }
  friend bool operator==(FileType a, FileType b) { return a.inner_ == b.inner_; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("FileType").field(inner_).finish(); }

 private:
  sys::unix_::fs::FileType inner_;
};

// The permission bits (the whole mode word). Debug: Permissions(FilePermissions { mode: 33188 }).
class ZORV_API Permissions {
 public:
  explicit Permissions(sys::unix_::fs::FilePermissions inner) : inner_(inner) {}
  static Permissions from_mode(u32 mode) { return Permissions(sys::unix_::fs::FilePermissions(mode)); }
  // No write bit (0o222) set.
  bool readonly() const { return inner_.readonly(); }
  // true clears the three write bits; false sets all three (owner, group, others).
  void set_readonly(bool readonly) { inner_.set_readonly(readonly); }
  u32 mode() const { return inner_.mode(); }
  void set_mode(u32 mode) { inner_.set_mode(mode); }
  const sys::unix_::fs::FilePermissions& as_inner() const { return inner_; }
  friend bool operator==(Permissions a, Permissions b) { return a.inner_ == b.inner_; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("Permissions").field(inner_).finish(); }

 private:
  sys::unix_::fs::FilePermissions inner_;
};

// What the file system knows about a file. The raw accessors return the stat64
// fields unchanged; `st_atime_`, `st_mtime_` and `st_ctime_` carry a trailing
// underscore because the C library defines the plain names as macros. Debug: Metadata { file_type: .., is_dir: .., is_file: ..,
// permissions: .., modified: Ok(..), accessed: Ok(..), created: Ok(..) or Err(..) }.
class ZORV_API Metadata {
 public:
  explicit Metadata(sys::unix_::fs::FileAttr inner) : inner_(inner) {}

  FileType file_type() const { return FileType(inner_.file_type()); }
  bool is_dir() const { return file_type().is_dir(); }
  bool is_file() const { return file_type().is_file(); }
  // st_size.
  u64 len() const { return inner_.size(); }
  Permissions permissions() const { return Permissions(inner_.perm()); }
  // st_mtime / st_atime with their nanoseconds; always succeed.
  io::Result<SystemTime> modified() const { return Ok(to_system_time(inner_.modified())); }
  io::Result<SystemTime> accessed() const { return Ok(to_system_time(inner_.accessed())); }
  // The birth time. Fails with Other "creation time is not available for the
  // filesystem" when the file system keeps none, and with Other "creation time is
  // not available on this platform currently" when statx is unavailable.
  io::Result<SystemTime> created() const;

  u64 dev() const { return u64(st().st_dev); }
  u64 ino() const { return u64(st().st_ino); }
  u32 mode() const { return u32(st().st_mode); }
  u64 nlink() const { return u64(st().st_nlink); }
  u32 uid() const { return u32(st().st_uid); }
  u32 gid() const { return u32(st().st_gid); }
  u64 rdev() const { return u64(st().st_rdev); }
  u64 size() const { return u64(st().st_size); }
  i64 atime() const { return i64(st().st_atim.tv_sec); }
  i64 atime_nsec() const { return i64(st().st_atim.tv_nsec); }
  i64 mtime() const { return i64(st().st_mtim.tv_sec); }
  i64 mtime_nsec() const { return i64(st().st_mtim.tv_nsec); }
  i64 ctime() const { return i64(st().st_ctim.tv_sec); }
  i64 ctime_nsec() const { return i64(st().st_ctim.tv_nsec); }
  u64 blksize() const { return u64(st().st_blksize); }
  u64 blocks() const { return u64(st().st_blocks); }
  u64 st_dev() const { return dev(); }
  u64 st_ino() const { return ino(); }
  u32 st_mode() const { return mode(); }
  u64 st_nlink() const { return nlink(); }
  u32 st_uid() const { return uid(); }
  u32 st_gid() const { return gid(); }
  u64 st_rdev() const { return rdev(); }
  u64 st_size() const { return size(); }
  i64 st_atime_() const { return atime(); }
  i64 st_atime_nsec() const { return atime_nsec(); }
  i64 st_mtime_() const { return mtime(); }
  i64 st_mtime_nsec() const { return mtime_nsec(); }
  i64 st_ctime_() const { return ctime(); }
  i64 st_ctime_nsec() const { return ctime_nsec(); }
  u64 st_blksize() const { return blksize(); }
  u64 st_blocks() const { return blocks(); }
  const struct stat64& as_raw_stat() const { return st(); }
  const sys::unix_::fs::FileAttr& as_inner() const { return inner_; }

  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  const struct stat64& st() const { return inner_.stat(); }
  static SystemTime to_system_time(sys::unix_::time::Timespec t) {
    return SystemTime::from_inner(sys::unix_::time::inner::SystemTime::from_timespec(t));
  }
  sys::unix_::fs::FileAttr inner_;
};

// How to open a file. Nothing is set by default; access comes from `read`, `write`
// and `append`, creation from `create`, `truncate` and `create_new`:
//   - no access at all fails with OS error 22 (EINVAL);
//   - `truncate`, `create` or `create_new` without `write` or `append` fails with 22;
//   - `append` with `truncate` (and no `create_new`) fails with 22;
//   - `create_new` creates or fails with AlreadyExists, whatever the other two say.
// `mode` (default 0o666, before the umask) is the mode of a created file;
// `custom_flags` are extra open(2) flags (the access bits are ignored).
// Debug: OpenOptions(OpenOptions { read: .., ..., mode: 438 }).
class ZORV_API OpenOptions {
 public:
  OpenOptions() = default;
  OpenOptions& read(bool v) { inner_.set_read(v); return *this; }
  OpenOptions& write(bool v) { inner_.set_write(v); return *this; }
  OpenOptions& append(bool v) { inner_.set_append(v); return *this; }
  OpenOptions& truncate(bool v) { inner_.set_truncate(v); return *this; }
  OpenOptions& create(bool v) { inner_.set_create(v); return *this; }
  OpenOptions& create_new(bool v) { inner_.set_create_new(v); return *this; }
  OpenOptions& mode(u32 m) { inner_.set_mode(m); return *this; }
  OpenOptions& custom_flags(i32 flags) { inner_.set_custom_flags(flags); return *this; }
  // The path is checked for NUL first, then the options, then open(2) runs.
  io::Result<File> open(Path path) const;
  const sys::unix_::fs::OpenOptions& as_inner() const { return inner_; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return f.debug_tuple("OpenOptions").field(inner_).finish(); }

 private:
  sys::unix_::fs::OpenOptions inner_;
};

// The stream operations of a `File` through a shared reference (`File::shared()`):
// the same descriptor, so reads and writes move the one file position.
class ZORV_API SharedFile final : public io::internal::FdStream<const sys::unix_::fs::File*>, public io::Seek {
 public:
  explicit SharedFile(const File& f);
  io::Result<u64> seek(io::SeekFrom pos) override { return inner_->seek(pos); }
  int as_raw_fd() const { return inner_->fd().raw(); }
};

// An open file; the descriptor is closed by the destructor. Reading, writing and
// seeking are one system call each (`flush` does nothing); the same operations work
// on a `const File&`, directly or through `shared()` for the stream algorithms.
// Debug: File { fd: 3, path: "/tmp/a", read: true, write: false }.
class ZORV_API File final : public io::internal::FdStream<sys::unix_::fs::File>, public io::Seek {
 public:
  explicit File(sys::unix_::fs::File&& inner) : FdStream(std::move(inner)) {}
  File(File&&) noexcept = default;
  File& operator=(File&&) noexcept = default;

  // Read-only.
  static io::Result<File> open(Path path);
  // Write-only; created (mode 0o666 before the umask) or truncated.
  static io::Result<File> create(Path path);
  static OpenOptions options() { return OpenOptions(); }
  // Takes ownership of `fd` (not -1).
  static File from_raw_fd(int fd) { return File(sys::unix_::fs::File(sys::unix_::fd::FileDesc(fd))); }

  // fsync(2) / fdatasync(2), retried on EINTR.
  io::Result<Unit> sync_all() const { return inner_.fsync(); }
  io::Result<Unit> sync_data() const { return inner_.datasync(); }
  // Truncates or extends to `size` bytes; above 2^63 - 1 fails with InvalidInput.
  io::Result<Unit> set_len(u64 size) const { return inner_.truncate(size); }
  io::Result<Metadata> metadata() const;
  // A second handle on the same open file (close-on-exec, lowest free number).
  io::Result<File> try_clone() const;
  io::Result<Unit> set_permissions(Permissions perm) const { return inner_.set_permissions(perm.as_inner()); }

  io::Result<u64> seek(io::SeekFrom pos) override { return inner_.seek(pos); }

  using FdStream::read;
  using FdStream::write;
  io::Result<usize> read(Slice<u8> buf) const { return inner_.read(buf); }
  io::Result<usize> write(Slice<const u8> buf) const { return inner_.write(buf); }
  io::Result<u64> seek(io::SeekFrom pos) const { return inner_.seek(pos); }
  // pread64 / pwrite64 at `offset`; the file position does not move.
  io::Result<usize> read_at(Slice<u8> buf, u64 offset) const { return inner_.read_at(buf, offset); }
  io::Result<usize> write_at(Slice<const u8> buf, u64 offset) const { return inner_.write_at(buf, offset); }
  // The stream interfaces over this shared reference.
  SharedFile shared() const { return SharedFile(*this); }

  int as_raw_fd() const { return inner_.fd().raw(); }
  // Gives up the descriptor without closing it.
  int into_raw_fd() && { return std::move(inner_).into_fd().into_raw(); }
  const sys::unix_::fs::File& as_inner() const { return inner_; }

  fmt::Result fmt_debug(fmt::Formatter& f) const { return inner_.fmt_debug(f); }
};

inline SharedFile::SharedFile(const File& f) : FdStream(&f.as_inner()) {}

// One entry of a directory listing; it keeps the listing's stream open.
// Debug: DirEntry("dir/name").
class ZORV_API DirEntry {
 public:
  explicit DirEntry(sys::unix_::fs::DirEntry&& inner) : inner_(std::move(inner)) {}
  // The path given to `read_dir` joined with the name (`PathBuf::push`): "dir/"
  // and "dir" both give "dir/name".
  PathBuf path() const;
  ffi::OsString file_name() const { return inner_.file_name().to_os_string(); }
  // The entry's own attributes; a symbolic link is not followed.
  io::Result<Metadata> metadata() const;
  // From the listing when it tells (no system call); a link reports as a link.
  io::Result<FileType> file_type() const;
  u64 ino() const { return inner_.ino(); }
  const sys::unix_::fs::DirEntry& as_inner() const { return inner_; }
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  sys::unix_::fs::DirEntry inner_;
};

// A directory listing, an iterator of `io::Result<DirEntry>`: "." and ".." are
// never yielded, the order is the file system's. An error is yielded once and ends
// the listing. One thread at a time uses a listing; its entries may go anywhere.
// Range-for consumes the listing itself. Debug: ReadDir("dir").
class ZORV_API ReadDir {
 public:
  explicit ReadDir(sys::unix_::fs::ReadDir&& inner) : inner_(std::move(inner)) {}
  Option<io::Result<DirEntry>> next();

  struct Sentinel {};
  class Iterator {
   public:
    explicit Iterator(ReadDir* rd) : rd_(rd), cur_(rd->next()) {}
    io::Result<DirEntry>& operator*() { return *cur_; }
    Iterator& operator++() {
      cur_ = rd_->next();
      return *this;
    }
    friend bool operator==(const Iterator& it, Sentinel) { return it.cur_.is_none(); }

   private:
    ReadDir* rd_;
    Option<io::Result<DirEntry>> cur_;
  };
  Iterator begin() { return Iterator(this); }
  Sentinel end() { return {}; }

  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  sys::unix_::fs::ReadDir inner_;
};

// Creates directories. Mode 0o777 (before the umask) unless set; with
// `recursive(true)` the missing parents too, and a directory that already exists (or
// that another thread or process creates meanwhile) is no error.
// Debug: DirBuilder { inner: DirBuilder { mode: 511 }, recursive: false }.
class ZORV_API DirBuilder {
 public:
  DirBuilder() = default;
  DirBuilder& recursive(bool v) {
    recursive_ = v;
    return *this;
  }
  DirBuilder& mode(u32 m) {
    inner_.set_mode(m);
    return *this;
  }
  io::Result<Unit> create(Path path) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  io::Result<Unit> create_dir_all(Path path) const;
  sys::unix_::fs::DirBuilder inner_;
  bool recursive_ = false;
};

// The whole file. The buffer is sized from the file's length first (plus one, so
// the end is seen without growing); files whose length reads as 0 (/proc) are
// still read completely.
ZORV_API io::Result<Vec<u8>> read(Path path);
// The whole file as text; InvalidData "stream did not contain valid UTF-8" when it
// is not UTF-8.
ZORV_API io::Result<String> read_to_string(Path path);
// `File::create`, then all of `contents`.
ZORV_API io::Result<Unit> write(Path path, Slice<const u8> contents);
inline io::Result<Unit> write(Path path, Str contents) { return write(path, io::as_bytes(contents)); }

// Follows symbolic links.
ZORV_API io::Result<Metadata> metadata(Path path);
// Describes a final symbolic link itself.
ZORV_API io::Result<Metadata> symlink_metadata(Path path);
ZORV_API io::Result<ReadDir> read_dir(Path path);

ZORV_API io::Result<Unit> create_dir(Path path);
// The directory and every missing parent; an existing directory is no error.
ZORV_API io::Result<Unit> create_dir_all(Path path);
ZORV_API io::Result<Unit> remove_file(Path path);
// An empty directory.
ZORV_API io::Result<Unit> remove_dir(Path path);
// A directory with everything in it. A symbolic link is removed itself (never its
// target), a regular file fails (not a directory). The walk runs on directory
// descriptors and never follows a link, even one swapped in for a directory while
// it runs. The first error ends it and is returned; what was removed stays removed.
ZORV_API io::Result<Unit> remove_dir_all(Path path);

ZORV_API io::Result<Unit> rename(Path from, Path to);
// Copies the contents and the permission bits of a regular file onto `to` (created
// or truncated); returns the number of bytes copied. The kernel copies the bytes
// (copy_file_range) where it can; what it cannot (another file system on current
// kernels, a pipe or device as `to`, files such as those in /proc) goes through a
// buffer. A source that is not a regular file fails with InvalidInput "the source
// path is not an existing regular file".
ZORV_API io::Result<u64> copy(Path from, Path to);
// A new name `dst` for `src`; a symbolic link `src` is linked itself.
ZORV_API io::Result<Unit> hard_link(Path src, Path dst);
// A symbolic link `dst` that points to `src`; `symlink` is the same.
ZORV_API io::Result<Unit> soft_link(Path src, Path dst);
inline io::Result<Unit> symlink(Path src, Path dst) { return soft_link(src, dst); }
// The target of a symbolic link, of any length.
ZORV_API io::Result<PathBuf> read_link(Path path);
// The absolute path with every link, "." and ".." resolved (realpath).
ZORV_API io::Result<PathBuf> canonicalize(Path path);
ZORV_API io::Result<Unit> set_permissions(Path path, Permissions perm);

}  // namespace zorv::fs

namespace zorv::io {

// Files in `io::copy`: as a source, the attributes of the descriptor (one statx per
// copy; NoneObtained when it fails); as a destination, nothing is queried.
template <>
struct CopyRead<fs::File> : CopyReadFd {
  static CopyParams properties(fs::File& f) { return CopyParams{FdMeta::of_fd(f.as_raw_fd()), Some(f.as_raw_fd())}; }
};
template <>
struct CopyWrite<fs::File> {
  static CopyParams properties(fs::File& f) { return CopyParams{FdMeta::none_obtained(), Some(f.as_raw_fd())}; }
};
template <>
struct CopyRead<fs::SharedFile> : CopyReadFd {
  static CopyParams properties(fs::SharedFile& f) {
    return CopyParams{FdMeta::of_fd(f.as_raw_fd()), Some(f.as_raw_fd())};
  }
};
template <>
struct CopyWrite<fs::SharedFile> {
  static CopyParams properties(fs::SharedFile& f) { return CopyParams{FdMeta::none_obtained(), Some(f.as_raw_fd())}; }
};

}  // namespace zorv::io
