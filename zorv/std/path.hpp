// File-system paths: `Path`, a view of path bytes, and `PathBuf`, an owned, growable
// path, with `Components`, the iterator every other operation is built on.
//
//   zorv::path::Path p("/usr/lib/libzorv.so");
//   p.file_name();                          // Some("libzorv.so")
//   p.extension();                          // Some("so")
//   p.parent();                             // Some("/usr/lib")
//   zorv::path::PathBuf out = p.with_extension("so.1");
//   out.push("x");                          // "/usr/lib/libzorv.so.1/x"
//   for (zorv::path::Component c : p.components()) ...   // RootDir, "usr", "lib", ...
//   zorv::println("{}", p.display());       // lossy: U+FFFD for each bad sequence
//
// A path is any byte string (an `ffi::OsStr`), not necessarily UTF-8; the only
// separator is '/'. Paths are never normalised in storage: a `PathBuf` keeps exactly
// the bytes it was given. Structure is computed on demand by `Components`, which
// skips repeated separators, drops "." except at the start of a relative path, and
// keeps ".." where it stands (nothing is resolved against the file system). File
// names, parents, prefix tests and comparisons all go through it, so "a/b", "a//b",
// "a/b/" and "a/./b" are equal paths. Nothing here allocates except the operations
// that build a `PathBuf`.
//
// The prefix kinds of other systems (`Prefix`, `Component::Kind::Prefix`) are part of
// the interface but never produced on this platform.
//
// The file-system queries (`metadata`, `read_dir`, `exists`, ...) forward to
// zorv/std/fs.hpp, which this header includes at its end.
//
// Hashing: a hash of a path must agree with its component-wise equality, so it is
// computed over `for_each_component_bytes` (each component's text form, in order;
// the hasher delimits them), never over the raw bytes.
#pragma once

#include <emmintrin.h>

#include <compare>
#include <cstring>

#include "zorv/core/panic/panic.hpp"
#include "zorv/core/str/iter_range.hpp"
#include "zorv/std/ffi/os_str.hpp"
#include "zorv/std/io/error.hpp"

namespace zorv::fs {
class Metadata;
class ReadDir;
}  // namespace zorv::fs

namespace zorv::path {

using ffi::OsStr;
using ffi::OsString;

class Path;
class PathBuf;
class BoxPath;

// The separator of path components on this platform.
inline constexpr char32_t MAIN_SEPARATOR = U'/';
inline constexpr Str MAIN_SEPARATOR_STR = "/";
// Whether `c` separates path components: '/' only.
constexpr bool is_separator(char32_t c) { return c == U'/'; }

namespace internal {
// Three-way comparison of byte strings: first differing byte as unsigned, then the
// shorter one first.
inline std::strong_ordering compare_bytes(OsStr a, OsStr b) {
  const usize n = a.len() < b.len() ? a.len() : b.len();
  const int c = n == 0 ? 0 : std::memcmp(a.as_bytes().data(), b.as_bytes().data(), n);
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.len() <=> b.len();
}

// The index of the first '/' in p[0..n), or n (out of line, in path.cpp): for the
// components that run past the window of `Components`.
ZORV_API usize find_separator(const u8* p, usize n);
// The bits of the '/' bytes of p[0, n), n < 16, for texts too short for a vector load.
ZORV_API u64 separator_bits_short(const u8* p, usize n);

// The bits of the '/' bytes among the 16 at p.
inline u32 separator_mask16(const u8* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return u32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('/'))));
}
}  // namespace internal

// A path prefix of another platform (drive letters, network shares). Never produced
// here; carried so that `Component` has the same shape everywhere. `len()` is the
// number of bytes the prefix occupies at the start of a path.
class ZORV_API Prefix {
 public:
  enum class Kind : u8 { Verbatim, VerbatimUNC, VerbatimDisk, DeviceNS, UNC, Disk };

  static Prefix verbatim(OsStr x) { return Prefix(Kind::Verbatim, x, OsStr(), 0); }
  static Prefix verbatim_unc(OsStr server, OsStr share) { return Prefix(Kind::VerbatimUNC, server, share, 0); }
  static Prefix verbatim_disk(u8 drive) { return Prefix(Kind::VerbatimDisk, OsStr(), OsStr(), drive); }
  static Prefix device_ns(OsStr x) { return Prefix(Kind::DeviceNS, x, OsStr(), 0); }
  static Prefix unc(OsStr server, OsStr share) { return Prefix(Kind::UNC, server, share, 0); }
  static Prefix disk(u8 drive) { return Prefix(Kind::Disk, OsStr(), OsStr(), drive); }

  Kind kind() const { return kind_; }
  // The text of Verbatim/DeviceNS, or the server of the UNC kinds.
  OsStr first() const { return a_; }
  // The share of the UNC kinds.
  OsStr second() const { return b_; }
  // The drive letter of the disk kinds.
  u8 drive() const { return drive_; }

  usize len() const;
  // Verbatim, VerbatimUNC and VerbatimDisk.
  bool is_verbatim() const { return kind_ == Kind::Verbatim || kind_ == Kind::VerbatimUNC || kind_ == Kind::VerbatimDisk; }
  // Every kind but Disk is rooted by itself.
  bool has_implicit_root() const { return kind_ != Kind::Disk; }

  friend bool operator==(const Prefix& a, const Prefix& b) { return (a <=> b) == 0; }
  // By kind in declaration order, then the fields in order.
  friend ZORV_API std::strong_ordering operator<=>(const Prefix& a, const Prefix& b);
  // Verbatim("x"), VerbatimUNC("s", "sh"), VerbatimDisk(67), DeviceNS("x"), UNC(..), Disk(67).
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  Prefix(Kind k, OsStr a, OsStr b, u8 drive) : a_(a), b_(b), kind_(k), drive_(drive) {}
  OsStr a_;
  OsStr b_;
  Kind kind_;
  u8 drive_;
};

// A prefix as written (`raw`) and as understood (`parsed`); compares by `parsed` only.
class ZORV_API PrefixComponent {
 public:
  PrefixComponent(OsStr raw, Prefix parsed) : raw_(raw), parsed_(parsed) {}
  Prefix kind() const { return parsed_; }
  OsStr as_os_str() const { return raw_; }
  friend bool operator==(const PrefixComponent& a, const PrefixComponent& b) { return a.parsed_ == b.parsed_; }
  friend std::strong_ordering operator<=>(const PrefixComponent& a, const PrefixComponent& b) {
    return a.parsed_ <=> b.parsed_;
  }
  // PrefixComponent { raw: "C:", parsed: Disk(67) }
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  OsStr raw_;
  Prefix parsed_;
};

// One piece of a path. The kinds order as declared (Prefix < RootDir < CurDir <
// ParentDir < Normal); Normal names order by their bytes. Debug: the kind's name,
// Normal with its name: RootDir, Normal("a").
class ZORV_API Component {
 public:
  enum class Kind : u8 { Prefix, RootDir, CurDir, ParentDir, Normal };

  static Component prefix(PrefixComponent p) { return Component(Kind::Prefix, p.as_os_str(), &p); }
  static Component root_dir() { return Component(Kind::RootDir, OsStr(), nullptr); }
  static Component cur_dir() { return Component(Kind::CurDir, OsStr(), nullptr); }
  static Component parent_dir() { return Component(Kind::ParentDir, OsStr(), nullptr); }
  static Component normal(OsStr name) { return Component(Kind::Normal, name, nullptr); }

  Kind kind() const { return kind_; }
  bool is_normal() const { return kind_ == Kind::Normal; }
  // The name of a Normal component, none for the others.
  Option<OsStr> normal_name() const {
    if (kind_ != Kind::Normal) return None;
    return Some(name_);
  }
  // The prefix of a Prefix component, none for the others.
  Option<PrefixComponent> prefix_component() const;

  // The text form: the prefix as written, "/", ".", "..", or the name.
  OsStr as_os_str() const {
    switch (kind_) {
      case Kind::RootDir: return OsStr::from_str("/");
      case Kind::CurDir: return OsStr::from_str(".");
      case Kind::ParentDir: return OsStr::from_str("..");
      default: return name_;
    }
  }
  // The text form as a path.
  Path as_path() const;

  friend bool operator==(const Component& a, const Component& b) { return (a <=> b) == 0; }
  friend ZORV_API std::strong_ordering operator<=>(const Component& a, const Component& b);
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  Component(Kind k, OsStr name, const PrefixComponent* p) : name_(name), kind_(k) {
    if (p != nullptr) new (&parsed_) Prefix(p->kind());
    else unset_ = 0;
  }
  OsStr name_;  // the Normal name, or the prefix as written
  Kind kind_;
  // Set only for Prefix components (which this platform never produces), so the
  // common components carry nothing to initialise.
  union {
    Prefix parsed_;
    u8 unset_;
  };
};

// Where each end of a component iterator stands.
enum class State : u8 { Prefix = 0, StartDir = 1, Body = 2, Done = 3 };

// The components of a path, parsed lazily from either end: `next()` from the front,
// `next_back()` from the back; both ends consume one shared view, so they may be
// mixed and never yield a component twice. A small copyable value: copies iterate
// independently. Range-for walks a copy.
//
//   "/a//b/./c/"  ->  RootDir, "a", "b", "c"   (both directions)
//   "./a/.."      ->  CurDir, "a", ParentDir
//
// Comparison walks both sequences (see `Path`). Debug: Components([RootDir, Normal("a")]).
class ZORV_API Components : public zorv::internal::NextRange<Components, Component> {
 public:
  explicit Components(OsStr path)
      : ptr_(path.as_bytes().data()),
        len_(path.len()),
        seps_(0),
        has_physical_root_(path.len() != 0 && path.as_bytes().data()[0] == '/'),
        front_(State::Prefix),
        back_(State::Body),
        window_(0) {}

  Option<Component> next();
  Option<Component> next_back();
  // What is left, as a path: separators and "." components at the ends of the
  // remaining body are trimmed ("a/./b/" gives "a/./b" on a fresh iterator).
  Path as_path() const;

  friend ZORV_API bool operator==(const Components& a, const Components& b);
  friend ZORV_API std::strong_ordering operator<=>(const Components& a, const Components& b);
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  friend class Path;
  struct Split {
    usize size;  // bytes consumed, separator included
    Option<Component> comp;
  };
  bool finished() const { return front_ == State::Done || back_ == State::Done || front_ > back_; }
  bool include_cur_dir() const;
  usize len_before_body() const;
  Option<Component> parse_single_component(const u8* p, usize n) const;
  void fill_window();
  Split parse_next_component();
  Split parse_next_component_back() const;
  // Consumes n bytes from the front, moving the window with them.
  void advance(usize n) {
    ptr_ += n;
    len_ -= n;
    if (n < window_) {
      seps_ >>= n;
      window_ = u8(window_ - n);
    } else {
      seps_ = 0;
      window_ = 0;
    }
  }
  // Consumes n bytes from the back; the window is dropped (it may reach into them)
  // and the next forward step fills it again.
  void retreat(usize n) {
    len_ -= n;
    seps_ = 0;
    window_ = 0;
  }
  void trim_left();
  void trim_right();

  const u8* ptr_;
  usize len_;
  // The forward steps find separators in a window of the next bytes, up to 64: bit i
  // of seps_ is set when ptr_[i] is '/', for i below window_ (0: not filled yet). One
  // set of vector compares per window, and then each step is a bit scan, where a
  // search per step would make each component wait for the end of the previous one.
  u64 seps_;
  bool has_physical_root_;
  State front_;
  State back_;
  u8 window_;
};

// The components of a path as their text forms (`Component::as_os_str`).
// Debug: Iter(["/", "a"]).
class ZORV_API Iter : public zorv::internal::NextRange<Iter, OsStr> {
 public:
  explicit Iter(Components inner) : inner_(inner) {}
  Option<OsStr> next() {
    Option<Component> c = inner_.next();
    if (c.is_none()) return None;
    return Some(c->as_os_str());
  }
  Option<OsStr> next_back() {
    Option<Component> c = inner_.next_back();
    if (c.is_none()) return None;
    return Some(c->as_os_str());
  }
  Path as_path() const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  Components inner_;
};

// The failure of `Path::strip_prefix`. Display and description "prefix not found";
// Debug "StripPrefixError(())".
class ZORV_API StripPrefixError {
 public:
  Str description() const { return "prefix not found"; }
  fmt::Result fmt_display(fmt::Formatter& f) const;
  fmt::Result fmt_debug(fmt::Formatter& f) const;
  friend bool operator==(StripPrefixError, StripPrefixError) { return true; }
};

class Display;
class Ancestors;

// A view of path bytes; it does not own them, which must outlive it. Built from any
// string-like value without copying or checking. Equality and ordering are by
// components: walked from the front in lockstep, the first differing pair decides
// (by kind, then Normal names by bytes), a proper beginning orders first.
// Debug: the quoted byte-string form, "a\xFF".
class ZORV_API Path {
 public:
  // The empty path.
  constexpr Path() = default;
  constexpr Path(const u8* bytes, usize len) : ptr_(bytes), len_(len) {}
  Path(OsStr s) : ptr_(s.as_bytes().data()), len_(s.len()) {}
  Path(const OsString& s) : Path(s.as_os_str()) {}
  Path(Str s) : ptr_(s.bytes()), len_(s.len()) {}
  Path(const char* s) : Path(Str(s)) {}
  Path(std::string_view s) : Path(Str(s)) {}
  Path(const String& s) : Path(s.as_str()) {}

  OsStr as_os_str() const { return OsStr(ptr_ ? ptr_ : reinterpret_cast<const u8*>(""), len_); }
  Slice<const u8> as_bytes() const { return as_os_str().as_bytes(); }
  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  // The path as text when its bytes are valid UTF-8 (a view), otherwise none.
  Option<Str> to_str() const { return as_os_str().to_str(); }
  // A view of the text when valid, otherwise a new string with U+FFFD for each bad
  // sequence.
  CowStr to_string_lossy() const { return as_os_str().to_string_lossy(); }
  // A copy of exactly this length.
  PathBuf to_path_buf() const;
  PathBuf to_owned() const;

  // Whether the path starts with '/'; the same as `is_absolute` on this platform.
  bool has_root() const { return len_ != 0 && ptr_[0] == '/'; }
  bool is_absolute() const { return has_root(); }
  bool is_relative() const { return !has_root(); }

  Components components() const { return Components(as_os_str()); }
  Iter iter() const { return Iter(components()); }
  // This path, then each parent in turn: "/a/b", "/a", "/".
  Ancestors ancestors() const;

  // The path without its last component, when that is a name, "." or "..": "foo"
  // has parent "", "/" and "" have none. A view of the front of this path.
  Option<Path> parent() const;
  // The last component when it is a name: "foo/bar/." gives "bar", "foo/.." none.
  Option<OsStr> file_name() const;
  // The file name without its extension: "foo.tar.gz" gives "foo.tar", ".bashrc"
  // stays whole.
  Option<OsStr> file_stem() const;
  // The bytes after the last '.' of the file name, unless that '.' is its first byte:
  // "foo.tar.gz" gives "gz", "foo." gives "", ".bashrc" and "foo" none.
  Option<OsStr> extension() const;

  // Component-wise: "/etc/passwd" starts with "/etc" but not with "/e".
  bool starts_with(Path base) const;
  bool ends_with(Path child) const;
  // The rest after `base`: "/a/b/c" minus "/a" is "b/c"; "a" minus "b" fails.
  zorv::Result<Path, StripPrefixError> strip_prefix(Path base) const;

  // A copy with `p` pushed (`PathBuf::push`), with the file name replaced
  // (`set_file_name`), or with the extension replaced (`set_extension`).
  PathBuf join(Path p) const;
  PathBuf with_file_name(OsStr name) const;
  PathBuf with_extension(OsStr ext) const;
  PathBuf with_file_name(Path name) const;
  PathBuf with_extension(Path ext) const;

  // The Display form (lossy UTF-8; padding applies only when all of it is valid).
  Display display() const;

  // Calls `f(Slice<const u8>)` with each component's text form, front to back: the
  // sequence paths that compare equal share, for hashing.
  template <class F>
  void for_each_component_bytes(F&& f) const {
    for (Component c : components()) f(c.as_os_str().as_bytes());
  }

  // File-system queries (zorv/std/fs.hpp): `metadata` follows symbolic links,
  // `symlink_metadata` does not; `exists` is whether metadata succeeds; `is_file` and
  // `is_dir` are false on any error.
  io::Result<fs::Metadata> metadata() const;
  io::Result<fs::Metadata> symlink_metadata() const;
  io::Result<PathBuf> canonicalize() const;
  io::Result<PathBuf> read_link() const;
  io::Result<fs::ReadDir> read_dir() const;
  bool exists() const;
  bool is_file() const;
  bool is_dir() const;

  friend bool operator==(Path a, Path b) { return a.components() == b.components(); }
  friend std::strong_ordering operator<=>(Path a, Path b) { return a.components() <=> b.components(); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return as_os_str().fmt_debug(f); }

 private:
  const u8* ptr_ = nullptr;
  usize len_ = 0;
};

// The Display form of a path (`Path::display`).
class ZORV_API Display {
 public:
  explicit Display(Path p) : path_(p) {}
  fmt::Result fmt_display(fmt::Formatter& f) const { return path_.as_os_str().fmt_display(f); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return path_.fmt_debug(f); }

 private:
  Path path_;
};

// A path and then its parents. Debug: Ancestors { next: Some("/a") }.
class ZORV_API Ancestors : public zorv::internal::NextRange<Ancestors, Path> {
 public:
  explicit Ancestors(Path start) : next_(Some(start)) {}
  Option<Path> next() {
    Option<Path> cur = next_;
    if (cur.is_some()) next_ = cur->parent();
    return cur;
  }
  fmt::Result fmt_debug(fmt::Formatter& f) const;

 private:
  Option<Path> next_;
};

// An owned path: a growable byte string (an `OsString`) with the path operations.
// Nothing is ever normalised: `push("")` onto "a" gives "a/". Converts to `Path`
// for every query; Debug as `Path`.
class ZORV_API PathBuf {
 public:
  // The empty path; no allocation.
  PathBuf() = default;
  // Takes the buffer.
  explicit PathBuf(OsString&& s) : inner_(std::move(s)) {}
  explicit PathBuf(String&& s) : inner_(OsString::from(std::move(s))) {}
  // A copy of the bytes.
  explicit PathBuf(Path p) : inner_(p.as_os_str().to_os_string()) {}
  explicit PathBuf(const char* s) : PathBuf(Path(s)) {}
  explicit PathBuf(Str s) : PathBuf(Path(s)) {}
  static PathBuf from(Path p) { return PathBuf(p); }
  static PathBuf with_capacity(usize capacity) { return PathBuf(OsString::with_capacity(capacity)); }
  PathBuf(PathBuf&&) noexcept = default;
  PathBuf& operator=(PathBuf&&) noexcept = default;
  PathBuf clone() const { return PathBuf(inner_.clone()); }
  // Makes `target` a copy of this path, reusing its buffer.
  void clone_into(PathBuf& target) const;

  Path as_path() const { return Path(inner_.as_os_str()); }
  operator Path() const { return as_path(); }
  OsStr as_os_str() const { return inner_.as_os_str(); }
  const OsString& as_os_string() const { return inner_; }
  OsString into_os_string() && { return std::move(inner_); }
  // The bytes in an exactly sized block (an empty path frees its buffer).
  BoxPath into_boxed_path() &&;

  // Appends `p` after a '/' (one is added unless the buffer is empty or already ends
  // in '/'); an absolute `p` replaces the whole path instead.
  void push(Path p);
  // Truncates to `parent()`; false (and no change) when there is none.
  bool pop();
  // Replaces the file name (pop, then push), or appends `name` when there is none.
  void set_file_name(Path name);
  // Replaces the extension ("" removes it); false and no change without a file stem.
  bool set_extension(Path ext);

  usize capacity() const { return inner_.capacity(); }
  void clear() { inner_.clear(); }
  void reserve(usize additional) { inner_.reserve(additional); }
  void reserve_exact(usize additional) { inner_.reserve_exact(additional); }
  void shrink_to_fit() { inner_.shrink_to_fit(); }
  // Shrinks the capacity to max(len, min); panics with "Tried to shrink to a larger
  // capacity" when min is above the capacity.
  void shrink_to(usize min, panic::Location loc = panic::Location::caller());

  // The queries of `Path`.
  usize len() const { return inner_.len(); }
  bool is_empty() const { return inner_.is_empty(); }
  Option<Str> to_str() const { return as_path().to_str(); }
  CowStr to_string_lossy() const { return as_path().to_string_lossy(); }
  bool has_root() const { return as_path().has_root(); }
  bool is_absolute() const { return as_path().is_absolute(); }
  bool is_relative() const { return as_path().is_relative(); }
  Components components() const { return as_path().components(); }
  Iter iter() const { return as_path().iter(); }
  Ancestors ancestors() const;
  Option<Path> parent() const { return as_path().parent(); }
  Option<OsStr> file_name() const { return as_path().file_name(); }
  Option<OsStr> file_stem() const { return as_path().file_stem(); }
  Option<OsStr> extension() const { return as_path().extension(); }
  bool starts_with(Path base) const { return as_path().starts_with(base); }
  bool ends_with(Path child) const { return as_path().ends_with(child); }
  zorv::Result<Path, StripPrefixError> strip_prefix(Path base) const { return as_path().strip_prefix(base); }
  PathBuf join(Path p) const { return as_path().join(p); }
  PathBuf with_file_name(Path name) const { return as_path().with_file_name(name); }
  PathBuf with_extension(Path ext) const { return as_path().with_extension(ext); }
  Display display() const;
  io::Result<fs::Metadata> metadata() const;
  io::Result<fs::Metadata> symlink_metadata() const;
  io::Result<PathBuf> canonicalize() const;
  io::Result<PathBuf> read_link() const;
  io::Result<fs::ReadDir> read_dir() const;
  bool exists() const { return as_path().exists(); }
  bool is_file() const { return as_path().is_file(); }
  bool is_dir() const { return as_path().is_dir(); }
  template <class F>
  void for_each_component_bytes(F&& f) const {
    as_path().for_each_component_bytes(static_cast<F&&>(f));
  }

  friend bool operator==(const PathBuf& a, const PathBuf& b) { return a.as_path() == b.as_path(); }
  friend bool operator==(const PathBuf& a, Path b) { return a.as_path() == b; }
  friend std::strong_ordering operator<=>(const PathBuf& a, const PathBuf& b) { return a.as_path() <=> b.as_path(); }
  friend std::strong_ordering operator<=>(const PathBuf& a, Path b) { return a.as_path() <=> b; }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return as_path().fmt_debug(f); }

 private:
  bool aliases(Path p) const;
  OsString inner_;
};

// An owned path in a block of exactly its length (`PathBuf::into_boxed_path`, or a
// copy of a view with `BoxPath::from`); back to a `PathBuf` without copying.
class ZORV_API BoxPath {
 public:
  BoxPath() = default;
  static BoxPath from(Path p) { return PathBuf(p).into_boxed_path(); }
  Path as_path() const { return Path(inner_.as_os_str()); }
  operator Path() const { return as_path(); }
  PathBuf into_path_buf() && { return PathBuf(std::move(inner_).into_os_string()); }
  fmt::Result fmt_debug(fmt::Formatter& f) const { return as_path().fmt_debug(f); }

 private:
  friend class PathBuf;
  explicit BoxPath(ffi::BoxOsStr&& b) : inner_(std::move(b)) {}
  ffi::BoxOsStr inner_;
};

inline PathBuf Path::to_path_buf() const { return PathBuf(*this); }
inline PathBuf Path::to_owned() const { return PathBuf(*this); }
inline Ancestors Path::ancestors() const { return Ancestors(*this); }
inline Display Path::display() const { return Display(*this); }
inline Path Components::as_path() const {
  Components c = *this;
  if (c.front_ == State::Body) c.trim_left();
  if (c.back_ == State::Body) c.trim_right();
  return Path(c.ptr_, c.len_);
}
// The forward step is inline: loops over components are the common use, and the
// compiler then keeps the component in registers.
//
// No path has a prefix on this platform, so the prefix length is always 0, the
// prefix states are passed through without consuming anything, and "rooted" means
// the first byte is '/'.
inline bool Components::include_cur_dir() const {
  if (has_physical_root_) return false;
  // The bytes from the start (after the empty prefix): "." or "./...".
  return (len_ == 1 && ptr_[0] == '.') || (len_ >= 2 && ptr_[0] == '.' && ptr_[1] == '/');
}

inline usize Components::len_before_body() const {
  const usize root = front_ <= State::StartDir && has_physical_root_ ? 1 : 0;
  const usize cur_dir = front_ <= State::StartDir && include_cur_dir() ? 1 : 0;
  return root + cur_dir;
}

inline Option<Component> Components::parse_single_component(const u8* p, usize n) const {
  if (n == 0) return None;
  if (p[0] == '.') {
    // "." is only a component of a verbatim prefix, which this platform never has.
    if (n == 1) return None;
    if (n == 2 && p[1] == '.') return Some(Component::parent_dir());
  }
  return Some(Component::normal(OsStr(p, n)));
}

// The window: from ptr_, four 16-byte compares at offsets 0, 16, 32 and 48, each moved
// back to end at the last byte when it would pass it (bytes seen twice give the same
// bits). A rest under 16 bytes (a short path, or the end of one over 64 bytes) is
// tested byte by byte, out of line.
[[gnu::always_inline]] inline void Components::fill_window() {
  if (len_ < 16) {
    seps_ = internal::separator_bits_short(ptr_, len_);
    window_ = u8(len_);
    return;
  }
  u64 m = 0;
  for (usize k = 0; k < 64; k += 16) {
    const usize at = k + 16 <= len_ ? k : len_ - 16;
    m |= u64(internal::separator_mask16(ptr_ + at)) << at;
  }
  seps_ = m;
  window_ = u8(len_ < 64 ? len_ : 64);
}

[[gnu::always_inline]] inline Components::Split Components::parse_next_component() {
  if (window_ == 0) fill_window();
  usize n;
  if (seps_ != 0) n = usize(__builtin_ctzll(seps_));
  else if (window_ == len_) n = len_;
  else n = window_ + internal::find_separator(ptr_ + window_, len_ - window_);  // past the window
  if (n == len_) return Split{len_, parse_single_component(ptr_, len_)};
  return Split{n + 1, parse_single_component(ptr_, n)};
}

[[gnu::always_inline]] inline Option<Component> Components::next() {
  while (!finished()) {
    switch (front_) {
      case State::Prefix:
        front_ = State::StartDir;
        break;
      case State::StartDir:
        front_ = State::Body;
        if (has_physical_root_) {
          advance(1);
          return Some(Component::root_dir());
        }
        if (include_cur_dir()) {
          advance(1);
          return Some(Component::cur_dir());
        }
        break;
      case State::Body:
        if (len_ != 0) {
          Split s = parse_next_component();
          advance(s.size);
          if (s.comp.is_some()) return s.comp;
        } else {
          front_ = State::Done;
        }
        break;
      case State::Done:
        ZORV_UNREACHABLE();
    }
  }
  return None;
}

inline Path Iter::as_path() const { return inner_.as_path(); }
inline Path Component::as_path() const { return Path(as_os_str()); }
inline Ancestors PathBuf::ancestors() const { return as_path().ancestors(); }
inline Display PathBuf::display() const { return as_path().display(); }
inline PathBuf Path::with_file_name(OsStr name) const { return with_file_name(Path(name)); }
inline PathBuf Path::with_extension(OsStr ext) const { return with_extension(Path(ext)); }

}  // namespace zorv::path

// The file-system half of the path queries.
#include "zorv/std/fs.hpp"
