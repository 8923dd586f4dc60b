/*
 * Implements the backward half of path parsing together with the comparisons, debug output, name
 * splitting and in-place edits built on it. Path queries take a `Components` value and consume it
 * from one end, so nothing is looked up in the file system and the results are views into the
 * caller's bytes. `next_back` cuts pieces off the shared remainder while its state steps down from
 * the body to the start, and the forward `next` does the reverse. `PathBuf` edits ask those
 * queries where to cut, move the byte vector out, change it and put it back.
 */
#include "zorv/std/path.hpp"

#include <string.h>

#include "zorv/core/fmt/builders.hpp"
#include "zorv/core/panic/panic.hpp"
#include "zorv/core/slice/zero_byte.hpp"

namespace zorv::path {

// ---- Prefix -------------------------------------------------------------------------

usize Prefix::len() const {
  switch (kind_) {
    case Kind::Verbatim: return 4 + a_.len();
    // The separator before the second field counts only when that field is non-empty. For the UNC
    // kind below, a 6-byte server and a 5-byte share give 2 + 6 + 1 + 5 = 14, and an empty share
    // gives 8.
    case Kind::VerbatimUNC: return 8 + a_.len() + (b_.len() != 0 ? 1 + b_.len() : 0);
    case Kind::VerbatimDisk: return 6;
    case Kind::DeviceNS: return 4 + a_.len();
    case Kind::UNC: return 2 + a_.len() + (b_.len() != 0 ? 1 + b_.len() : 0);
    case Kind::Disk: return 2;
  }
  return 0;
}

std::strong_ordering operator<=>(const Prefix& a, const Prefix& b) {
  if (a.kind_ != b.kind_) return u8(a.kind_) <=> u8(b.kind_);
  // The factories set the fields a kind does not use to empty or 0, so comparing all three works
  // for every kind.
  if (std::strong_ordering c = internal::compare_bytes(a.a_, b.a_); c != 0) return c;
  if (std::strong_ordering c = internal::compare_bytes(a.b_, b.b_); c != 0) return c;
  return a.drive_ <=> b.drive_;
}

fmt::Result Prefix::fmt_debug(fmt::Formatter& f) const {
  switch (kind_) {
    case Kind::Verbatim: return f.debug_tuple("Verbatim").field(a_).finish();
    case Kind::VerbatimUNC: return f.debug_tuple("VerbatimUNC").field(a_).field(b_).finish();
    case Kind::VerbatimDisk: return f.debug_tuple("VerbatimDisk").field(drive_).finish();
    case Kind::DeviceNS: return f.debug_tuple("DeviceNS").field(a_).finish();
    case Kind::UNC: return f.debug_tuple("UNC").field(a_).field(b_).finish();
    case Kind::Disk: return f.debug_tuple("Disk").field(drive_).finish();
  }
  return Ok();
}

fmt::Result PrefixComponent::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("PrefixComponent").field("raw", raw_).field("parsed", parsed_).finish();
}

// ---- Component ----------------------------------------------------------------------

Option<PrefixComponent> Component::prefix_component() const {
  // `parsed_` is a union member constructed only for Prefix components, so the kind must be tested
  // before it is read.
  if (kind_ != Kind::Prefix) return None;
  return Some(PrefixComponent(name_, parsed_));
}

std::strong_ordering operator<=>(const Component& a, const Component& b) {
  if (a.kind_ != b.kind_) return u8(a.kind_) <=> u8(b.kind_);
  if (a.kind_ == Component::Kind::Normal) return internal::compare_bytes(a.name_, b.name_);
  if (a.kind_ == Component::Kind::Prefix) return a.parsed_ <=> b.parsed_;
  // RootDir, CurDir and ParentDir carry no data, so an equal kind settles it.
  return std::strong_ordering::equal;
}

fmt::Result Component::fmt_debug(fmt::Formatter& f) const {
  switch (kind_) {
    case Kind::Prefix: return f.debug_tuple("Prefix").field(PrefixComponent(name_, parsed_)).finish();
    case Kind::RootDir: return f.write_str("RootDir");
    case Kind::CurDir: return f.write_str("CurDir");
    case Kind::ParentDir: return f.write_str("ParentDir");
    case Kind::Normal: return f.debug_tuple("Normal").field(name_).finish();
  }
  return Ok();
}

// ---- Components ---------------------------------------------------------------------

u64 internal::separator_bits_short(const u8* p, usize n) {
  u64 m = 0;
  // Byte i maps to bit i, so the lowest set bit is the first separator: "a/b/" gives binary 1010.
  // An empty text gives 0.
  for (usize i = 0; i < n; ++i) m |= u64(p[i] == '/') << i;
  return m;
}

// Eight bytes at a time (the zero-byte test on the word XOR '/' in every byte); the
// last partial word is read overlapping the one before (its first bytes are known to
// hold no '/'); texts under eight bytes are scanned.
usize internal::find_separator(const u8* p, usize n) {
  using namespace slice::memchr::internal;
  if (n < 8) {
    usize i = 0;
    while (i != n && p[i] != '/') ++i;
    return i;
  }
  for (usize i = 0;; i += 8) {
    // Pulls the last load back so it ends exactly at n. With n = 13 the loads start at 0 and 5,
    // and the second one ends the search because 5 + 8 == 13.
    if (i + 8 > n) i = n - 8;
    u64 w;
    std::memcpy(&w, p + i, 8);
    if (const u64 z = zero_byte_flags(w ^ repeat_byte('/'))) return i + first_flagged_byte(z);
    if (i + 8 == n) return n;
  }
}
//
// No path has a prefix on this platform, so the prefix length is always 0, the
// prefix states are passed through without consuming anything, and "rooted" means
// the first byte is '/'.

Components::Split Components::parse_next_component_back() const {
  // Leaves out a root '/' or leading "." that the front has not passed yet; the StartDir step of
  // `next_back` hands those out. In "/a/b" the body is "a/b", the last '/' gives "b" with size 2,
  // and "/a" remains. A trailing '/' gives an empty piece of size 1 and no component.
  const usize start = len_before_body();
  const u8* body = ptr_ + start;
  const usize body_len = len_ - start;
  const void* sep = body_len ? ::memrchr(body, '/', body_len) : nullptr;
  if (sep == nullptr) return Split{body_len, parse_single_component(body, body_len)};
  const u8* comp = static_cast<const u8*>(sep) + 1;
  const usize n = usize(body + body_len - comp);
  return Split{n + 1, parse_single_component(comp, n)};
}

// Drops leading separators and "." pieces, stopping before the first real component. `as_path`
// needs this once the root step is past: after "a" is taken from "a//b" the rest is "/b", which
// would otherwise read as an absolute path. Each piece has at least one byte, so the loop ends.
void Components::trim_left() {
  while (len_ != 0) {
    Split s = parse_next_component();
    if (s.comp.is_some()) return;
    advance(s.size);
  }
}

void Components::trim_right() {
  // The limit keeps a root or leading "." that is still unread: "/a/." trims to "/a", and "/"
  // stays "/".
  while (len_ > len_before_body()) {
    Split s = parse_next_component_back();
    if (s.comp.is_some()) return;
    retreat(s.size);
  }
}

Option<Component> Components::next_back() {
  while (!finished()) {
    switch (back_) {
      case State::Body:
        if (len_ > len_before_body()) {
          // Empty and "." pieces are consumed without being returned, and the loop goes on to the
          // one before them.
          Split s = parse_next_component_back();
          retreat(s.size);
          if (s.comp.is_some()) return s.comp;
        } else {
          back_ = State::StartDir;
        }
        break;
      case State::StartDir:
        // The state moves before the return so the start is handed out once. If the front already
        // gave it, `front_` is Body, which is above StartDir, and `finished()` ends the loop
        // before this case.
        back_ = State::Prefix;
        if (has_physical_root_) {
          // The body is used up here, so the one byte left is the root itself.
          retreat(1);
          return Some(Component::root_dir());
        }
        if (include_cur_dir()) {
          retreat(1);
          return Some(Component::cur_dir());
        }
        break;
      case State::Prefix:
        back_ = State::Done;
        return None;
      // `finished()` is true as soon as either end is Done, so the loop never enters this case.
      case State::Done:
        ZORV_UNREACHABLE();
    }
  }
  return None;
}

bool operator==(const Components& a0, const Components& b0) {
  Components a = a0, b = b0;
  for (;;) {
    Option<Component> x = a.next();
    Option<Component> y = b.next();
    // Equal only if both sequences run out on the same step; a path that merely begins the other
    // is not equal to it.
    if (x.is_none() || y.is_none()) return x.is_none() && y.is_none();
    if (!(*x == *y)) return false;
  }
}

// The order can differ from that of the raw bytes: "a/b" sorts before "a.b" because "a" is a
// beginning of "a.b", although '.' is the smaller byte.
std::strong_ordering operator<=>(const Components& a0, const Components& b0) {
  Components a = a0, b = b0;
  for (;;) {
    Option<Component> x = a.next();
    Option<Component> y = b.next();
    if (x.is_none()) return y.is_none() ? std::strong_ordering::equal : std::strong_ordering::less;
    if (y.is_none()) return std::strong_ordering::greater;
    if (std::strong_ordering c = *x <=> *y; c != 0) return c;
  }
}

namespace {
// Gives the components a debug form of their own, so they can be nested as a single tuple field.
struct ComponentList {
  Path path;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    fmt::DebugList l = f.debug_list();
    for (Component c : path.components()) l.entry(c);
    return l.finish();
  }
};
struct TextList {
  Path path;
  fmt::Result fmt_debug(fmt::Formatter& f) const {
    fmt::DebugList l = f.debug_list();
    for (OsStr s : path.iter()) l.entry(s);
    return l.finish();
  }
};

// `iter_after`: the rest of `iter` after the components of `prefix`, when they match.
Option<Components> iter_after(Components iter, Components prefix) {
  for (;;) {
    // Steps a copy, so that when `prefix` runs out `iter` still stands before the component just
    // read. For "/a/b/c" and "/a" the third step finds `prefix` empty and returns the rest "b/c".
    Components next = iter;
    Option<Component> x = next.next();
    Option<Component> y = prefix.next();
    // Tested before `x`, so equal paths match with an empty rest and an empty prefix matches any
    // path.
    if (y.is_none()) return Some(iter);
    if (x.is_none() || !(*x == *y)) return None;
    iter = next;
  }
}

// The same from the back (`ends_with`): whether `child`'s components end `iter`.
bool iter_after_back(Components iter, Components child) {
  // A root in `child` must meet a root in `iter`: "a/b" does not end with "/b", since "a" is
  // compared with RootDir.
  for (;;) {
    Option<Component> x = iter.next_back();
    Option<Component> y = child.next_back();
    if (y.is_none()) return true;
    if (x.is_none() || !(*x == *y)) return false;
  }
}
}  // namespace

fmt::Result Components::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("Components").field(ComponentList{as_path()}).finish();
}

fmt::Result Iter::fmt_debug(fmt::Formatter& f) const {
  return f.debug_tuple("Iter").field(TextList{as_path()}).finish();
}

fmt::Result Ancestors::fmt_debug(fmt::Formatter& f) const {
  return f.debug_struct("Ancestors").field("next", next_).finish();
}

fmt::Result StripPrefixError::fmt_display(fmt::Formatter& f) const { return f.pad("prefix not found"); }
fmt::Result StripPrefixError::fmt_debug(fmt::Formatter& f) const { return f.write_str("StripPrefixError(())"); }

// ---- Path ---------------------------------------------------------------------------

namespace {
// (before, after) of a file name split at its last '.': (name, none) for "..", for a
// name without '.', and for one whose only '.' is its first byte.
struct DotSplit {
  Option<OsStr> before;
  Option<OsStr> after;
};
DotSplit split_file_at_dot(OsStr name) {
  const u8* p = name.as_bytes().data();
  const usize n = name.len();
  if (n == 2 && p[0] == '.' && p[1] == '.') return {Some(name), None};
  const void* dot = n ? ::memrchr(p, '.', n) : nullptr;
  // A name without '.' is returned in `after`, with `before` none. `file_stem` falls back to
  // `after` for it, and `extension` takes the missing `before` as no extension.
  if (dot == nullptr) return {None, Some(name)};
  const usize i = usize(static_cast<const u8*>(dot) - p);
  if (i == 0) return {Some(name), None};
  return {Some(OsStr(p, i)), Some(OsStr(p + i + 1, n - i - 1))};
}
}  // namespace

Option<Path> Path::parent() const {
  Components comps = components();
  Option<Component> last = comps.next_back();
  if (last.is_none()) return None;
  switch (last->kind()) {
    case Component::Kind::Normal:
    case Component::Kind::CurDir:
    // `as_path` also trims the separators left at the cut, so "a//b" gives "a". The front was
    // never stepped, so the view starts at this path's first byte, which `pop` relies on.
    case Component::Kind::ParentDir: return Some(comps.as_path());
    default: return None;
  }
}

Option<OsStr> Path::file_name() const {
  // Trailing separators and "." are skipped on the way, while a last ".." or root is a component
  // without a name.
  Option<Component> last = components().next_back();
  if (last.is_none()) return None;
  return last->normal_name();
}

Option<OsStr> Path::file_stem() const {
  Option<OsStr> name = file_name();
  if (name.is_none()) return None;
  DotSplit s = split_file_at_dot(*name);
  return s.before.is_some() ? s.before : s.after;
}

Option<OsStr> Path::extension() const {
  Option<OsStr> name = file_name();
  if (name.is_none()) return None;
  DotSplit s = split_file_at_dot(*name);
  if (s.before.is_none()) return None;
  return s.after;
}

bool Path::starts_with(Path base) const { return iter_after(components(), base.components()).is_some(); }

bool Path::ends_with(Path child) const { return iter_after_back(components(), child.components()); }

zorv::Result<Path, StripPrefixError> Path::strip_prefix(Path base) const {
  Option<Components> rest = iter_after(components(), base.components());
  if (rest.is_none()) return Err(StripPrefixError{});
  return Ok(rest->as_path());
}

PathBuf Path::join(Path p) const {
  // The copy has its own buffer, so `p` may be a view into this path.
  PathBuf out(*this);
  out.push(p);
  return out;
}

PathBuf Path::with_file_name(Path name) const {
  PathBuf out(*this);
  out.set_file_name(name);
  return out;
}

PathBuf Path::with_extension(Path ext) const {
  PathBuf out(*this);
  out.set_extension(ext);
  return out;
}

// ---- PathBuf ------------------------------------------------------------------------

bool PathBuf::aliases(Path p) const {
  const u8* b = inner_.as_bytes().data();
  const u8* q = p.as_bytes().data();
  // Checks where `p` starts against the whole capacity, not just the length. An empty `p` or a
  // path without a buffer never counts as aliasing.
  return p.len() != 0 && inner_.capacity() != 0 && q >= b && q < b + inner_.capacity();
}

void PathBuf::push(Path p) {
  if (aliases(p)) {
    // `p` views this buffer, which the append may move: push a copy.
    PathBuf copy(p);
    // Recurses once at most, because the copy lives in a separate buffer.
    push(copy.as_path());
    return;
  }
  Vec<u8> v = std::move(inner_).into_vec();
  const bool need_sep = v.len() != 0 && v[v.len() - 1] != '/';
  if (p.has_root()) {
    v.clear();
  } else if (need_sep) {
    v.push(u8('/'));
  }
  v.extend_from_slice(p.as_bytes());
  inner_ = OsString::from_vec(std::move(v));
}

bool PathBuf::pop() {
  Option<Path> parent = as_path().parent();
  if (parent.is_none()) return false;
  Vec<u8> v = std::move(inner_).into_vec();
  // Only the parent's length is used after the buffer has moved. "/a/b/" has parent "/a", so 2
  // bytes are kept and the trailing '/' goes too.
  v.truncate(parent->len());
  inner_ = OsString::from_vec(std::move(v));
  return true;
}

void PathBuf::set_file_name(Path name) {
  // Must come before `pop`, which would cut off the very bytes `name` may view; the check inside
  // `push` would be too late.
  if (aliases(name)) {
    PathBuf copy(name);
    set_file_name(copy.as_path());
    return;
  }
  // Without a file name nothing is removed: setting "b" on "a/.." gives "a/../b", while on "a/c"
  // it gives "a/b".
  if (as_path().file_name().is_some()) pop();
  push(name);
}

bool PathBuf::set_extension(Path ext) {
  if (aliases(ext)) {
    PathBuf copy(ext);
    return set_extension(copy.as_path());
  }
  Option<OsStr> stem = as_path().file_stem();
  if (stem.is_none()) return false;
  // The stem is a view into this buffer, so its end has to be turned into an offset before the
  // buffer moves. Everything after it goes, trailing separators included: "a/foo.txt/" has end 5,
  // and extension "rs" makes it "a/foo.rs".
  const usize end = usize(stem->as_bytes().data() + stem->len() - inner_.as_bytes().data());
  Vec<u8> v = std::move(inner_).into_vec();
  v.truncate(end);
  if (!ext.is_empty()) {
    // One byte more than `ext` for the '.'.
    v.reserve_exact(ext.len() + 1);
    v.push(u8('.'));
    v.extend_from_slice(ext.as_bytes());
  }
  inner_ = OsString::from_vec(std::move(v));
  return true;
}

void PathBuf::clone_into(PathBuf& target) const {
  target.inner_.clear();
  target.inner_.push(inner_.as_os_str());
}

void PathBuf::shrink_to(usize min, panic::Location loc) {
  if (min > inner_.capacity()) panicking::panic("Tried to shrink to a larger capacity", loc);
  // The length is the floor, so no bytes are lost. With length 5 and capacity 32, min 3 gives 5
  // and takes the fit branch, while min 10 gives 10 and copies into a new buffer.
  const usize want = inner_.len() > min ? inner_.len() : min;
  if (want >= inner_.capacity()) return;
  if (want == inner_.len()) {
    inner_.shrink_to_fit();
    return;
  }
  OsString smaller = OsString::with_capacity(want);
  smaller.push(inner_.as_os_str());
  inner_ = std::move(smaller);
}

// Callable only on an rvalue, since the buffer is moved out of this path.
BoxPath PathBuf::into_boxed_path() && { return BoxPath(std::move(inner_).into_boxed_os_str()); }

}  // namespace zorv::path
