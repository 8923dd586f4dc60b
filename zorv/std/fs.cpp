/*
 * Adapts the platform layer's files, attributes and directory streams to the public file-system
 * interface, and builds whole-file reads and writes, recursive directory creation and copying on
 * top of it. Most calls hand the path down and wrap a successful value in its public type, while
 * an error passes through unchanged. The path queries at the end forward to the free functions,
 * and recursive creation in turn asks `Path::is_dir`, so the two halves rely on each other. No
 * state outlives a call: the whole-file operations and `copy` hold their descriptors in locals,
 * which close on every return.
 */
#include "zorv/std/fs.hpp"

#include "zorv/core/fmt/builders.hpp"
#include "zorv/std/io/copy.hpp"
#include "zorv/std/sys/unix/kernel_copy.hpp"

namespace zorv::fs {

namespace sysfs = sys::unix_::fs;

namespace {
// `T` appears only in the return type, so callers name it and the other two are deduced. `f` runs
// only on success and receives an rvalue, so move-only values such as an open file can pass
// through.
template <class T, class U, class F>
io::Result<T> map_ok(io::Result<U>&& r, F&& f) {
  if (r.is_err()) return Err(std::move(r.error()));
  return Ok(f(std::move(r.value())));
}

io::Result<Metadata> to_metadata(io::Result<sysfs::FileAttr>&& r) {
  return map_ok<Metadata>(std::move(r), [](sysfs::FileAttr&& a) { return Metadata(a); });
}

io::Result<PathBuf> to_path_buf(io::Result<ffi::OsString>&& r) {
  return map_ok<PathBuf>(std::move(r), [](ffi::OsString&& s) { return PathBuf(std::move(s)); });
}
}  // namespace

// ---- metadata -----------------------------------------------------------------------

io::Result<SystemTime> Metadata::created() const {
  io::Result<sys::unix_::time::Timespec> t = inner_.created();
  if (t.is_err()) return Err(std::move(t.error()));
  return Ok(to_system_time(t.value()));
}

// A failed `created()` is printed as a field value and does not make the formatting fail.
fmt::Result Metadata::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Metadata")
      .field("file_type", file_type())
      .field("is_dir", is_dir())
      .field("is_file", is_file())
      .field("permissions", permissions())
      .field("modified", modified())
      .field("accessed", accessed())
      .field("created", created())
      .finish();
}

io::Result<Metadata> metadata(Path path) { return to_metadata(sysfs::stat(path.as_os_str())); }
io::Result<Metadata> symlink_metadata(Path path) { return to_metadata(sysfs::lstat(path.as_os_str())); }

// ---- files --------------------------------------------------------------------------

io::Result<File> OpenOptions::open(Path path) const {
  return map_ok<File>(sysfs::File::open(path.as_os_str(), inner_), [](sysfs::File&& f) { return File(std::move(f)); });
}

io::Result<File> File::open(Path path) { return OpenOptions().read(true).open(path); }

io::Result<File> File::create(Path path) { return OpenOptions().write(true).create(true).truncate(true).open(path); }

io::Result<Metadata> File::metadata() const { return to_metadata(inner_.file_attr()); }

io::Result<File> File::try_clone() const {
  return map_ok<File>(inner_.duplicate(), [](sysfs::File&& f) { return File(std::move(f)); });
}

// ---- whole files --------------------------------------------------------------------

namespace {
// Opens read-only and reads to the end into `buf`, sized from the file's length
// (+ 1 so the end of file is seen without growing; a failed query sizes it 0).
io::Result<Unit> read_whole(Path path, Vec<u8>& buf) {
  // The file is a local, so the descriptor closes whether the read succeeds or fails.
  io::Result<File> f = File::open(path);
  if (f.is_err()) return Err(std::move(f.error()));
  File& file = f.value();
  io::Result<Metadata> m = file.metadata();
  // A 4096-byte file gives 4097; a /proc file reporting 0 gives 1. The hint never limits the read,
  // so a file that grows after this query is still read to its end.
  const usize hint = m.is_ok() ? usize(m.value().len() + 1) : 0;  // 2^64 - 1 wraps to 0
  // A length no allocation can hold (/proc/kcore) is only a hint: read as it comes.
  (void)buf.try_reserve_exact(hint);
  ZORV_TRY(file.read_to_end(buf));
  return Ok();
}
}  // namespace

io::Result<Vec<u8>> read(Path path) {
  Vec<u8> buf;
  // On failure this returns early and whatever was read so far is dropped with `buf`.
  ZORV_TRY(read_whole(path, buf));
  return Ok(std::move(buf));
}

io::Result<String> read_to_string(Path path) {
  String s;
  // The callback below captures nothing and receives its state as a `void*`, so the path travels
  // in this small struct.
  struct Ctx {
    Path path;
  } ctx{path};
  io::Result<usize> r = io::append_to_string(
      s,
      [](void* c, Vec<u8>& bytes) -> io::Result<usize> {
        // `bytes.len()` can serve as the count of bytes read because `s` starts out empty.
        ZORV_TRY(read_whole(static_cast<Ctx*>(c)->path, bytes));
        return Ok(bytes.len());
      },
      &ctx);
  if (r.is_err()) return Err(std::move(r.error()));
  return Ok(std::move(s));
}

io::Result<Unit> write(Path path, Slice<const u8> contents) {
  // The old contents are gone once this succeeds, so a later error from `write_all` can leave the
  // file empty or partly written.
  io::Result<File> f = File::create(path);
  if (f.is_err()) return Err(std::move(f.error()));
  return f.value().write_all(contents);
}

// ---- directories --------------------------------------------------------------------

PathBuf DirEntry::path() const {
  // Joined anew on each call. A listing of a relative path gives relative paths, which depend on
  // the working directory at the time they are used.
  PathBuf p(Path(inner_.root()));
  p.push(Path(inner_.file_name()));
  return p;
}

io::Result<Metadata> DirEntry::metadata() const { return to_metadata(inner_.metadata()); }

io::Result<FileType> DirEntry::file_type() const {
  return map_ok<FileType>(inner_.file_type(), [](sysfs::FileType&& t) { return FileType(t); });
}

fmt::Result DirEntry::fmt_debug(fmt::Formatter& f) const {
  PathBuf p = path();
  return f.debug_tuple("DirEntry").field(p).finish();
}

// None means the listing has ended; a failed step is Some holding an error, so a caller must check
// both layers.
Option<io::Result<DirEntry>> ReadDir::next() {
  Option<io::Result<sysfs::DirEntry>> e = inner_.next();
  if (e.is_none()) return None;
  if (e->is_err()) return Some(io::Result<DirEntry>(Err(std::move(e->error()))));
  return Some(io::Result<DirEntry>(Ok(DirEntry(std::move(e->value())))));
}

fmt::Result ReadDir::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("ReadDir").field(Path(inner_.root())).finish();
}

io::Result<ReadDir> read_dir(Path path) {
  return map_ok<ReadDir>(sysfs::readdir(path.as_os_str()), [](sysfs::ReadDir&& r) { return ReadDir(std::move(r)); });
}

io::Result<Unit> DirBuilder::create(Path path) const {
  if (recursive_) return create_dir_all(path);
  return inner_.mkdir(path.as_os_str());
}

// Tries the full path first, so only missing parents cost extra calls. With none of "a/b/c"
// present, mkdir fails for "a/b/c" and "a/b", succeeds for "a", then succeeds for "a/b" and
// "a/b/c" as the recursion unwinds.
io::Result<Unit> DirBuilder::create_dir_all(Path path) const {
  // Succeeds without a system call, so a recursion that reaches an empty parent ends here.
  if (path == Path()) return Ok();
  // Whether a failed mkdir still left a directory there (made by someone else).
  auto settled = [&](io::Result<Unit>&& r) -> io::Result<Unit> {
    // `is_dir` follows links, so a link to a directory counts too. If a regular file has the name,
    // the mkdir error is what the caller sees.
    if (r.is_ok() || path.is_dir()) return Ok();
    return r;
  };
  io::Result<Unit> first = inner_.mkdir(path.as_os_str());
  if (first.is_ok()) return Ok();
  // Creating parents can only cure NotFound; for other errors the one question left is whether the
  // directory exists anyway.
  if (first.error().kind() != io::ErrorKind::NotFound) return settled(std::move(first));
  Option<Path> parent = path.parent();
  if (parent.is_none()) return Err(io::Error(io::ErrorKind::Other, "failed to create whole tree"));
  ZORV_TRY(create_dir_all(*parent));
  // Someone else may create the directory between the two attempts, so this result is settled as
  // well.
  return settled(inner_.mkdir(path.as_os_str()));
}

fmt::Result DirBuilder::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("DirBuilder").field("inner", inner_).field("recursive", recursive_).finish();
}

io::Result<Unit> create_dir(Path path) { return DirBuilder().create(path); }
io::Result<Unit> create_dir_all(Path path) { return DirBuilder().recursive(true).create(path); }
io::Result<Unit> remove_file(Path path) { return sysfs::unlink(path.as_os_str()); }
io::Result<Unit> remove_dir(Path path) { return sysfs::rmdir(path.as_os_str()); }
io::Result<Unit> remove_dir_all(Path path) { return sysfs::remove_dir_all(path.as_os_str()); }

// ---- names, links, copies -----------------------------------------------------------

io::Result<Unit> rename(Path from, Path to) { return sysfs::rename(from.as_os_str(), to.as_os_str()); }
io::Result<Unit> hard_link(Path src, Path dst) { return sysfs::link(src.as_os_str(), dst.as_os_str()); }
io::Result<Unit> soft_link(Path src, Path dst) { return sysfs::symlink(src.as_os_str(), dst.as_os_str()); }
io::Result<PathBuf> read_link(Path path) { return to_path_buf(sysfs::readlink(path.as_os_str())); }
io::Result<PathBuf> canonicalize(Path path) { return to_path_buf(sysfs::canonicalize(path.as_os_str())); }
io::Result<Unit> set_permissions(Path path, Permissions perm) {
  return sysfs::set_perm(path.as_os_str(), perm.as_inner());
}

io::Result<u64> copy(Path from, Path to) {
  // The source is opened and checked before the destination is touched, so an unusable source
  // neither creates nor truncates `to`.
  io::Result<sysfs::File> reader = sysfs::File::open(from.as_os_str(), sysfs::OpenOptions().set_read(true));
  if (reader.is_err()) return Err(std::move(reader.error()));
  // Queried through the descriptor, so the attributes belong to the file being read even if the
  // path is replaced meanwhile.
  io::Result<sysfs::FileAttr> attr = reader.value().file_attr();
  if (attr.is_err()) return Err(std::move(attr.error()));
  // A directory can be opened read-only, so a successful open does not rule one out.
  if (!attr.value().file_type().is(S_IFREG))
    return Err(io::Error(io::ErrorKind::InvalidInput, "the source path is not an existing regular file"));
  const u32 perm = attr.value().perm().mode();

  // A new file gets the source's permissions at once through the mode; an existing
  // one through fchmod below.
  io::Result<sysfs::File> writer = sysfs::File::open(
      to.as_os_str(), sysfs::OpenOptions().set_write(true).set_create(true).set_truncate(true).set_mode(perm));
  if (writer.is_err()) return Err(std::move(writer.error()));
  // For a new file, the permission step below also restores bits removed by the umask: a 0666
  // source under umask 022 is created as 0644, then set to 0666. A read-only mode does not stop
  // the copy, since the descriptor is already open for writing.
  io::Result<sysfs::FileAttr> dst = writer.value().file_attr();
  if (dst.is_err()) return Err(std::move(dst.error()));
  // A pipe or a device keeps its permissions.
  if (dst.value().file_type().is(S_IFREG)) ZORV_TRY(writer.value().set_permissions(sysfs::FilePermissions(perm)));

  // In the kernel where it can (copy_file_range), then the buffered loop for
  // whatever it could not copy (another file system, a pipe or device, /proc).
  namespace kc = sys::unix_::kernel_copy;
  // The largest u64 as the length means no limit.
  kc::CopyResult r = kc::copy_regular_files(reader.value().fd().raw(), writer.value().fd().raw(), ~u64(0));
  switch (r.kind()) {
    case kc::CopyResult::Kind::Ended: return Ok(r.bytes());
    case kc::CopyResult::Kind::Error: return Err(r.take_error());
    case kc::CopyResult::Kind::Fallback: break;
  }
  // Continues from the current file positions, so bytes the kernel already copied are not
  // repeated. The total needs both parts: 4096 from the kernel and 904 from here return 5000.
  io::Result<u64> rest = io::generic_copy(reader.value().fd(), writer.value().fd());
  if (rest.is_err()) return rest;
  return Ok(r.bytes() + rest.value());
}

}  // namespace zorv::fs

// ---- the file-system queries of paths -----------------------------------------------

namespace zorv::path {

io::Result<fs::Metadata> Path::metadata() const { return fs::metadata(*this); }
io::Result<fs::Metadata> Path::symlink_metadata() const { return fs::symlink_metadata(*this); }
io::Result<PathBuf> Path::canonicalize() const { return fs::canonicalize(*this); }
io::Result<PathBuf> Path::read_link() const { return fs::read_link(*this); }
io::Result<fs::ReadDir> Path::read_dir() const { return fs::read_dir(*this); }
// Any failure reads as false, so a dangling link or a directory that may not be searched looks the
// same as a missing file. Use `metadata` to tell them apart.
bool Path::exists() const { return fs::metadata(*this).is_ok(); }
bool Path::is_file() const {
  io::Result<fs::Metadata> m = fs::metadata(*this);
  return m.is_ok() && m.value().is_file();
}
// Follows links. `DirBuilder::create_dir_all` relies on this to accept a directory that mkdir
// reported as already there.
bool Path::is_dir() const {
  io::Result<fs::Metadata> m = fs::metadata(*this);
  return m.is_ok() && m.value().is_dir();
}

io::Result<fs::Metadata> PathBuf::metadata() const { return as_path().metadata(); }
io::Result<fs::Metadata> PathBuf::symlink_metadata() const { return as_path().symlink_metadata(); }
io::Result<PathBuf> PathBuf::canonicalize() const { return as_path().canonicalize(); }
io::Result<PathBuf> PathBuf::read_link() const { return as_path().read_link(); }
io::Result<fs::ReadDir> PathBuf::read_dir() const { return as_path().read_dir(); }

}  // namespace zorv::path
