/*
 * Checks how a path made of raw bytes is split into components, and the operations whose expected
 * results follow from that split: parents, names, prefix tests, ordering and in-place edits. Small
 * helpers turn byte strings into paths and turn components, paths and optional results back into
 * plain strings, so most cases are table rows compared as text. The component iterator is tested
 * hardest: from the front, from the back, from both at once, and against a simple reference
 * splitter. Random inputs come from generators with fixed seeds, so a failing round comes back on
 * the next run. The edit tests then cover buffer growth, capacity and arguments that lie inside
 * the buffer being changed.
 */
#include "zorv/std/path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "zorv/alloc/fmt.hpp"

using zorv::Option;
using zorv::u8;
using zorv::usize;
using zorv::ffi::OsStr;
using zorv::path::Component;
using zorv::path::Components;
using zorv::path::Path;
using zorv::path::PathBuf;

namespace {

// Copies by length and not up to a zero byte, and does no UTF-8 check, so malformed names reach
// the comparisons unchanged.
std::string raw(OsStr s) { return std::string(reinterpret_cast<const char*>(s.as_bytes().data()), s.len()); }
std::string raw(Path p) { return raw(p.as_os_str()); }
std::string str(const zorv::String& s) { return std::string(s.as_str()); }
// Takes pointer and length, so the text needs no terminator. Callers keep the source string alive
// for as long as they use the Path.
Path P(std::string_view s) { return Path(reinterpret_cast<const u8*>(s.data()), s.size()); }
PathBuf B(std::string_view s) { return PathBuf(P(s)); }

// A component as text: "/" root, "." cur, ".." parent, "N:name" normal.
std::string text(const Component& c) {
  switch (c.kind()) {
    case Component::Kind::RootDir: return "/";
    case Component::Kind::CurDir: return ".";
    case Component::Kind::ParentDir: return "..";
    case Component::Kind::Normal: return "N:" + raw(*c.normal_name());
    // Any other kind gives a text that is in no expected list, so a prefix parsed from one of
    // these paths fails the comparison instead of passing unnoticed.
    default: return "prefix?";
  }
}

std::vector<std::string> forward(Path p) {
  std::vector<std::string> out;
  Components c = p.components();
  while (Option<Component> x = c.next()) out.push_back(text(*x));
  return out;
}

std::vector<std::string> backward(Path p) {
  std::vector<std::string> out;
  // Components arrive last first, and each is inserted at the start of the list. The result is in
  // path order and can be compared directly with what forward() gives.
  Components c = p.components();
  while (Option<Component> x = c.next_back()) out.insert(out.begin(), text(*x));
  return out;
}

// The quotes keep an empty result apart from an absent one: an empty extension prints as '' while
// a missing one prints as none.
std::string opt(Option<OsStr> o) { return o.is_some() ? "'" + raw(*o) + "'" : "none"; }
std::string opt(Option<Path> o) { return o.is_some() ? "'" + raw(*o) + "'" : "none"; }

}  // namespace

// A "." counts only as the first piece of a relative path: "./a" keeps it, while "a/./b/." gives
// just a and b, and "/." just the root. ".." is never folded into the name before it, so "a/../b"
// stays three components. The backward pass has to reach the same answer although it meets the
// leading "." last.
TEST(Components, ParseTheSameFromEitherEnd) {
  using V = std::vector<std::string>;
  struct Case {
    std::string_view path;
    V comps;
  } cases[] = {
      {"", {}},
      {"/", {"/"}},
      {"//", {"/"}},
      {"//a///b//", {"/", "N:a", "N:b"}},
      {".", {"."}},
      {"./", {"."}},
      {"./a", {".", "N:a"}},
      {".//a", {".", "N:a"}},
      {"a/./b/.", {"N:a", "N:b"}},
      {"/.", {"/"}},
      {"/./a", {"/", "N:a"}},
      {".a", {"N:.a"}},
      {"a/.", {"N:a"}},
      {"..", {".."}},
      {"../..", {"..", ".."}},
      {"a/../b", {"N:a", "..", "N:b"}},
      {"/..", {"/", ".."}},
      {"foo/..", {"N:foo", ".."}},
      {"...", {"N:..."}},
      {"a", {"N:a"}},
      {"a/b/c", {"N:a", "N:b", "N:c"}},
      {"./.", {"."}},
      {"././a/./", {".", "N:a"}},
      {"/a/b/", {"/", "N:a", "N:b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forward(P(c.path)), c.comps) << "forward: " << c.path;
    EXPECT_EQ(backward(P(c.path)), c.comps) << "backward: " << c.path;
  }
}

// The word-at-a-time separator scan against a byte loop: every length up to five
// words, a '/' at every place or none, among bytes that differ from '/' in one bit
// only (0xAF is '/' with the high bit set: a careless zero-byte test flags it).
TEST(Components, SeparatorScanFindsTheFirstSlash) {
  const u8 fillers[] = {'a', '.', 0xAF, 0x2E, 0x0F, 0x00, 0xFF};
  for (usize n = 0; n <= 40; ++n)
    for (u8 fill : fillers)
      for (usize at = 0; at <= n; ++at) {
        std::vector<u8> b(n, fill);
        // When at equals n no slash is written, and the expected result is n itself: not found is
        // reported as the length.
        if (at < n) b[at] = '/';
        // A second slash close behind the first catches a scan that picks the wrong match within a
        // word. With n = 8 and at = 2 the slashes are at 2 and 5, and the answer must be 2.
        if (at + 3 < n) b[at + 3] = '/';
        EXPECT_EQ(zorv::path::internal::find_separator(b.data(), n), at) << n << " " << at << " " << int(fill);
      }
}

TEST(Components, BothEndsMixNeverYieldTwice) {
  Components c = P("/a/b").components();
  EXPECT_EQ(text(*c.next()), "/");
  EXPECT_EQ(text(*c.next_back()), "N:b");
  EXPECT_EQ(text(*c.next()), "N:a");
  EXPECT_TRUE(c.next().is_none());
  EXPECT_TRUE(c.next_back().is_none());

  // Every split point of every path gives the whole sequence exactly once.
  const char* paths[] = {"./a/b/../c", "/x//y/./z/", ".", "/", "a", "./", "//a"};
  for (const char* p : paths) {
    std::vector<std::string> all = forward(P(p));
    // k runs up to and including the size, so the ends where everything comes from the back or
    // everything from the front are covered too. "./a/b/../c" has five components and so six
    // splits. Because k never exceeds the size, next() can be dereferenced below without a check.
    for (usize k = 0; k <= all.size(); ++k) {
      Components it = P(p).components();
      std::vector<std::string> front, back;
      for (usize i = 0; i < k; ++i) front.push_back(text(*it.next()));
      while (Option<Component> x = it.next_back()) back.insert(back.begin(), text(*x));
      // The back has taken the last component, and the front must notice that even though it did
      // not take it itself.
      EXPECT_TRUE(it.next().is_none()) << p;
      front.insert(front.end(), back.begin(), back.end());
      EXPECT_EQ(front, all) << p << " split after " << k;
    }
  }
}

// The forward steps find separators in a window of up to 64 bytes filled by 16-byte
// compares; paths up to 200 bytes, with names up to 90 bytes (past a window), runs
// of separators and "." and ".." pieces, split like a plain split on '/', whether
// taken from the front, from the back or from both ends in a random order, and what
// is left after any number of steps (`as_path`) holds the components not yet taken.
TEST(Components, AgreeWithASplitOnSlashesForLongAndMixedPaths) {
  // The slow model: the root or a leading "." is emitted first, then the rest is cut at each
  // slash, dropping empty and "." pieces. For "./a" the "." is emitted and i becomes 1; the slash
  // at 1 closes an empty piece, and the end of the string closes "a".
  auto reference = [](const std::string& s) {
    std::vector<std::string> out;
    usize i = 0;
    if (!s.empty() && s[0] == '/') {
      out.push_back("/");
      i = 1;
    } else if (s == "." || s.rfind("./", 0) == 0) {
      out.push_back(".");
      i = 1;
    }
    // j goes one past the last byte so that a final name without a trailing slash is closed as
    // well.
    for (usize j = i; j <= s.size(); ++j) {
      if (j != s.size() && s[j] != '/') continue;
      std::string piece = s.substr(i, j - i);
      if (piece == "..") out.push_back("..");
      else if (!piece.empty() && piece != ".") out.push_back("N:" + piece);
      i = j + 1;
    }
    return out;
  };
  std::mt19937 rng(0x9a7b);
  for (int round = 0; round < 3000; ++round) {
    std::string s = rng() % 2 ? "/" : "";
    const usize target = rng() % 200;
    // Whole pieces are added while the length is below the target, so a path can end beyond it:
    // 198 bytes followed by a 90-byte name and its slash give 289.
    while (s.size() < target) {
      switch (rng() % 6) {
        case 0: s += "/"; break;
        case 1: s += "./"; break;
        case 2: s += "../"; break;
        default: {
          const usize len = rng() % 4 == 0 ? 1 + rng() % 90 : 1 + rng() % 12;
          // The alphabet includes '.' and bytes that are not valid UTF-8, so names such as ".a"
          // occur, and a piece made only of dots can turn out as "." or "..", which the model
          // sorts out like any other.
          for (usize i = 0; i < len; ++i) s += "abc.\xAF\xFFz"[rng() % 7];
          s += "/";
        }
      }
    }
    // Pieces end in a slash, so dropping the last byte half of the time also gives paths that end
    // in a name or in a bare "." or "..".
    if (rng() % 2 && !s.empty()) s.pop_back();
    const std::vector<std::string> want = reference(s);
    ASSERT_EQ(forward(P(s)), want) << s;
    ASSERT_EQ(backward(P(s)), want) << s;
    Components it = P(s).components();
    std::vector<std::string> front, back;
    for (;;) {
      std::vector<std::string> rest;
      for (Component c : it.as_path().components()) rest.push_back(text(c));
      // What remains must be the middle of the expected list. After two steps from the front and
      // one from the back of five components, as_path() has to parse to the third and fourth. This
      // fails if a remainder such as "./b" is left after "a", since its "." would then become a
      // leading one.
      ASSERT_EQ(rest, std::vector<std::string>(want.begin() + long(front.size()), want.end() - long(back.size())))
          << s << " after " << front.size() << " + " << back.size();
      const bool from_front = rng() % 3 != 0;
      Option<Component> c = from_front ? it.next() : it.next_back();
      // An empty answer from either end stops the walk. The comparison after the loop then shows
      // whether that end gave up too early.
      if (c.is_none()) break;
      if (from_front) front.push_back(text(*c));
      else back.insert(back.begin(), text(*c));
    }
    front.insert(front.end(), back.begin(), back.end());
    ASSERT_EQ(front, want) << s;
  }
}

// The untouched path loses its trailing separators but keeps its inner spelling: "a/./b/" becomes
// "a/./b", and "//a" stays as it is. Once a component is taken, the separators and "." pieces next
// to it go too, so "a//b//c//" with one step from each end leaves "b".
TEST(Components, AsPathTrimsOnlyWhatIsConsumedOrEmpty) {
  struct Case {
    std::string_view path;
    int from_front, from_back;
    std::string_view rest;
  } cases[] = {
      {"a/./b/", 0, 0, "a/./b"},
      {"./a/", 0, 0, "./a"},
      {"/a/b/c", 1, 0, "a/b/c"},
      {"/a/b/c", 2, 0, "b/c"},
      {"/a/b/c", 0, 1, "/a/b"},
      {"a//b//c//", 1, 1, "b"},
      {"./a/./b", 1, 0, "a/./b"},
      {"//a", 0, 0, "//a"},
      {"/", 1, 0, ""},
  };
  for (const Case& c : cases) {
    Components it = P(c.path).components();
    for (int i = 0; i < c.from_front; ++i) it.next();
    for (int i = 0; i < c.from_back; ++i) it.next_back();
    EXPECT_EQ(raw(it.as_path()), c.rest) << c.path;
  }
}

// The parent is what is left after the last component is taken from the back, so "foo/." has the
// same parent and name as "foo". A final ".." still has a parent but no file name. The root alone
// and the empty path have neither.
TEST(Path, ParentAndFileName) {
  struct Case {
    std::string_view path;
    std::string parent, name;
  } cases[] = {
      {"", "none", "none"},
      {"/", "none", "none"},
      {"foo", "''", "'foo'"},
      {"foo/.", "''", "'foo'"},
      {"foo/bar/.", "'foo'", "'bar'"},
      {"foo/..", "'foo'", "none"},
      {"/a", "'/'", "'a'"},
      {"//a///b//", "'//a'", "'b'"},
      {"./a", "'.'", "'a'"},
      {".", "''", "none"},
      {"..", "''", "none"},
      {"a/b/c.txt", "'a/b'", "'c.txt'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opt(P(c.path).parent()), c.parent) << c.path;
    EXPECT_EQ(opt(P(c.path).file_name()), c.name) << c.path;
  }
}

// The last dot splits the name unless it is the first byte, so ".bashrc" is all stem while "..."
// splits into ".." and an empty extension. Without a normal final name, as in ".." or "/", both
// are absent.
TEST(Path, StemAndExtension) {
  struct Case {
    std::string_view path;
    std::string stem, ext;
  } cases[] = {
      {"foo.tar.gz", "'foo.tar'", "'gz'"},  {"foo", "'foo'", "none"},   {".bashrc", "'.bashrc'", "none"},
      {"foo.", "'foo'", "''"},              {"...", "'..'", "''"},      {"a/b.txt", "'b'", "'txt'"},
      {"..", "none", "none"},               {"/", "none", "none"},      {"", "none", "none"},
      {"dir.d/file", "'file'", "none"},     {".a.b", "'.a'", "'b'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opt(P(c.path).file_stem()), c.stem) << c.path;
    EXPECT_EQ(opt(P(c.path).extension()), c.ext) << c.path;
  }
}

TEST(PathBuf, PushPopSetFileNameSetExtension) {
  struct Push {
    std::string_view base, add, result;
  } pushes[] = {{"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "/b"}, {"", "b", "b"},
                {"a", "", "a/"},   {"/", "x", "/x"},  {"a//", "b", "a//b"}};
  // A separator is added only when the base is not empty and does not already end in one. An
  // absolute argument replaces the base, and an empty argument still leaves a trailing slash, as
  // in "a/".
  for (const Push& c : pushes) {
    PathBuf p = B(c.base);
    p.push(P(c.add));
    EXPECT_EQ(raw(p.as_path()), c.result) << c.base << " + " << c.add;
    EXPECT_EQ(raw(P(c.base).join(P(c.add)).as_path()), c.result);
  }

  struct Pop {
    std::string_view path;
    bool popped;
    std::string_view result;
  } pops[] = {{"/", false, "/"}, {"", false, ""}, {"a", true, ""}, {"/a/b", true, "/a"}, {"a/b/", true, "a"},
              {"//a", true, "/"}};
  // Popping cuts the path back to its parent. Where there is no parent it returns false and must
  // leave the bytes as they were.
  for (const Pop& c : pops) {
    PathBuf p = B(c.path);
    EXPECT_EQ(p.pop(), c.popped) << c.path;
    EXPECT_EQ(raw(p.as_path()), c.result) << c.path;
  }

  struct Name {
    std::string_view path, result;
  } names[] = {{"a/b", "a/c"}, {"/", "/c"}, {"a/..", "a/../c"}, {"", "c"}, {"a/b/", "a/c"}};
  // A normal last name is replaced, together with any slash after it. With no file name, as in "/"
  // or "a/..", the new name is appended instead.
  for (const Name& c : names) {
    PathBuf p = B(c.path);
    p.set_file_name(P("c"));
    EXPECT_EQ(raw(p.as_path()), c.result) << c.path;
  }

  struct Ext {
    std::string_view path, ext;
    bool changed;
    std::string_view result;
  } exts[] = {{"a/b.txt", "", true, "a/b"},       {"/", "x", false, "/"},       {".bashrc", "x", true, ".bashrc.x"},
              {"a/b.tar.gz", "zip", true, "a/b.tar.zip"}, {"a/b/", "c", true, "a/b.c"}, {"..", "x", false, ".."}};
  // The result tells whether there was a file name to work on, not whether an extension existed:
  // ".bashrc" gains one, while "/" and ".." are refused and stay unchanged. An empty extension
  // removes the dot as well.
  for (const Ext& c : exts) {
    PathBuf p = B(c.path);
    EXPECT_EQ(p.set_extension(P(c.ext)), c.changed) << c.path;
    EXPECT_EQ(raw(p.as_path()), c.result) << c.path;
  }
}

TEST(PathBuf, OperationsOnItsOwnBytesSeeThemBeforeTheChange) {
  PathBuf p = B("abcdefgh");  // grows on push: the argument must be copied first
  // With the spare room given up, going from 8 to 17 bytes needs a larger buffer while the
  // argument still refers to the old one.
  p.shrink_to_fit();
  p.push(p.as_path());
  EXPECT_EQ(raw(p.as_path()), "abcdefgh/abcdefgh");
  PathBuf q = B("dir/name.ext");
  q.shrink_to_fit();
  // The argument lies in the very name being removed, so "ext" has to survive the truncation to
  // "dir/" before it is written behind it.
  q.set_file_name(Path(*q.extension()));
  EXPECT_EQ(raw(q.as_path()), "dir/ext");
  PathBuf r = B("x.tar");
  r.shrink_to_fit();
  r.set_extension(Path(*r.file_stem()));
  EXPECT_EQ(raw(r.as_path()), "x.x");
}

TEST(Path, PrefixTestsAreComponentWise) {
  EXPECT_TRUE(P("/etc/passwd").starts_with(P("/etc")));
  EXPECT_FALSE(P("/etc/passwd").starts_with(P("/e")));
  EXPECT_TRUE(P("a/./b").starts_with(P("a/b")));
  EXPECT_TRUE(P("a/b").starts_with(P("")));
  EXPECT_FALSE(P("a").starts_with(P("/")));
  EXPECT_TRUE(P("a/b/c").ends_with(P("b/c")));
  // The leading slash is a root component of its own, and the one before "b" in the longer path is
  // only a separator, so the suffix does not match.
  EXPECT_FALSE(P("a/b/c").ends_with(P("/b/c")));
  EXPECT_TRUE(P("/a/b//").ends_with(P("b")));

  struct Strip {
    std::string_view path, base;
    std::string rest;  // "ERR" for no match
  } strips[] = {{"/a/b/c", "/a", "b/c"}, {"/a", "/a", ""}, {"a", "b", "ERR"}, {"test", "", "test"},
                {"/a/b/c", "/a/b/c/d", "ERR"}, {"a//b/./c/", "a/b", "c"}, {"/a", "a", "ERR"}};
  // Both paths are walked by component, so "a/b" matches the start of "a//b/./c/" and leaves "c".
  // Removing a path from itself succeeds with an empty rest, which is different from the ERR of a
  // mismatch.
  for (const Strip& c : strips) {
    auto r = P(c.path).strip_prefix(P(c.base));
    EXPECT_EQ(r.is_ok() ? raw(r.value()) : "ERR", c.rest) << c.path << " - " << c.base;
  }
  auto err = P("a").strip_prefix(P("b"));
  ASSERT_TRUE(err.is_err());
  EXPECT_EQ(str(zorv::format("{}", err.error())), "prefix not found");
  EXPECT_EQ(str(zorv::format("{:?}", err.error())), "StripPrefixError(())");
}

TEST(Path, EqualityAndOrderFollowComponents) {
  EXPECT_TRUE(P("a/b") == P("a//b"));
  EXPECT_TRUE(P("a/b") == P("a/b/"));
  EXPECT_TRUE(P("a/b") == P("a/./b"));
  EXPECT_FALSE(P("a/b") == P("a/../b"));
  EXPECT_FALSE(P("./a") == P("a"));
  EXPECT_TRUE(P("/a") < P("a"));  // RootDir before Normal
  EXPECT_TRUE(P("a") < P("a/b"));
  EXPECT_TRUE(P("a/b") < P("a/c"));
  EXPECT_TRUE(P("a\xff") > P("a\x7f"));  // unsigned bytes
  EXPECT_TRUE(B("x/y") == P("x//y"));
  EXPECT_TRUE(B("x") == B("x/"));
  EXPECT_TRUE(P("x") == "x/.");

  // Against a naive model: compare the component lists as strings in kind order.
  std::mt19937 rng(7);
  const char* parts[] = {"", ".", "..", "a", "b", "ab"};
  // At most three pieces from a tiny set, with single or double slashes, so that different
  // spellings of equal paths turn up often enough to test equality too.
  auto gen = [&] {
    std::string s = rng() % 3 == 0 ? "/" : "";
    int n = int(rng() % 4);
    for (int i = 0; i < n; ++i) s += std::string(parts[rng() % 6]) + (rng() % 2 ? "/" : "//");
    return s;
  };
  auto key = [](const std::string& s) {
    std::vector<std::string> k;
    for (const std::string& t : forward(P(s))) {
      // The rank digit comes first in each key, so kind decides before name: "/" becomes "1" and
      // "ab" becomes "4ab". Comparing the vectors then puts a path before its own extensions, as
      // "a" before "a/b".
      char rank = t == "/" ? '1' : t == "." ? '2' : t == ".." ? '3' : '4';
      k.push_back(rank + (t.size() > 2 && t[0] == 'N' ? t.substr(2) : ""));
    }
    return k;
  };
  for (int i = 0; i < 2000; ++i) {
    std::string a = gen(), b = gen();
    auto ka = key(a), kb = key(b);
    EXPECT_EQ(P(a) == P(b), ka == kb) << a << " vs " << b;
    EXPECT_EQ(P(a) < P(b), ka < kb) << a << " vs " << b;
  }
}

TEST(Path, AncestorsWalkTheParents) {
  // The walk starts with the path itself and ends at the root, or at the empty path for a relative
  // one.
  auto all = [](Path p) {
    std::vector<std::string> out;
    for (Path a : p.ancestors()) out.push_back(raw(a));
    return out;
  };
  EXPECT_EQ(all(P("/a/b")), (std::vector<std::string>{"/a/b", "/a", "/"}));
  EXPECT_EQ(all(P("a/b")), (std::vector<std::string>{"a/b", "a", ""}));
  EXPECT_EQ(str(zorv::format("{:?}", P("/a").ancestors())), "Ancestors { next: Some(\"/a\") }");
}

TEST(Path, NonUtf8BytesRoundTripAndDisplayLossily) {
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is "(" and cannot continue it. The lossy form
  // must therefore replace only the 0xC3 and keep the bracket, while the file name and extension
  // still return the original bytes.
  const std::string bytes = "dir\xff/na\xc3\x28me.\xfe";
  Path p = P(bytes);
  EXPECT_TRUE(p.to_str().is_none());
  EXPECT_TRUE(p.to_string_lossy().is_owned());
  EXPECT_EQ(str(zorv::format("{}", p.display())), "dir\xef\xbf\xbd/na\xef\xbf\xbd(me.\xef\xbf\xbd");
  EXPECT_EQ(str(zorv::format("{:?}", p)), "\"dir\\xFF/na\\xC3(me.\\xFE\"");
  EXPECT_EQ(raw(*p.file_name()), "na\xc3\x28me.\xfe");
  EXPECT_EQ(raw(*p.extension()), "\xfe");
  PathBuf b(p);
  b.push(P("\x80"));
  EXPECT_EQ(raw(b.as_path()), bytes + "/\x80");
  PathBuf back(std::move(b).into_os_string());
  EXPECT_EQ(raw(back.as_path()), bytes + "/\x80");

  Path ok = P("plain/text");
  EXPECT_TRUE(ok.to_string_lossy().is_borrowed());
  // The text is ten characters long, so a width of 12 with right alignment puts two spaces in
  // front.
  EXPECT_EQ(str(zorv::format("[{:>12}]", ok.display())), "[  plain/text]");
  EXPECT_EQ(str(zorv::format("[{:>5}]", P("\xff").display())), "[\xef\xbf\xbd]");  // no padding
  EXPECT_EQ(str(zorv::format("[{:>3}]", P("").display())), "[   ]");
}

TEST(Path, DebugForms) {
  EXPECT_EQ(str(zorv::format("{:?}", P("/a/./b/").components())),
            "Components([RootDir, Normal(\"a\"), Normal(\"b\")])");
  EXPECT_EQ(str(zorv::format("{:?}", P("./..").components())), "Components([CurDir, ParentDir])");
  EXPECT_EQ(str(zorv::format("{:?}", P("/a").iter())), "Iter([\"/\", \"a\"])");
  EXPECT_EQ(str(zorv::format("{:?}", B("a\"b"))), "\"a\\\"b\"");
  zorv::path::PrefixComponent pc(OsStr::from_str("C:"), zorv::path::Prefix::disk('C'));
  EXPECT_EQ(str(zorv::format("{:?}", Component::prefix(pc))),
            "Prefix(PrefixComponent { raw: \"C:\", parsed: Disk(67) })");
  EXPECT_EQ(zorv::path::Prefix::verbatim_unc(OsStr::from_str("srv"), OsStr::from_str("")).len(), 11u);
  // Counted for the form \\srv\sh: two backslashes, three letters, one separator and two letters
  // make 8.
  EXPECT_EQ(zorv::path::Prefix::unc(OsStr::from_str("srv"), OsStr::from_str("sh")).len(), 8u);
}

TEST(PathBuf, CapacityAndBoxing) {
  PathBuf p = PathBuf::with_capacity(100);
  p.push(P("abc"));
  // The capacity falls to the larger of the request and the length. With 3 bytes stored, asking
  // for 10 gives 10, and asking for 0 below gives 3.
  p.shrink_to(10);
  EXPECT_EQ(p.capacity(), 10u);
  p.shrink_to(0);
  EXPECT_EQ(p.capacity(), 3u);
  zorv::path::BoxPath boxed = std::move(p).into_boxed_path();
  EXPECT_EQ(raw(boxed.as_path()), "abc");
  PathBuf again = std::move(boxed).into_path_buf();
  EXPECT_EQ(again.capacity(), 3u);
  PathBuf target = B("something long enough");
  const usize cap = target.capacity();
  // The longer target already has room for "abc", so its buffer must be reused: the contents
  // change and the capacity stays.
  again.clone_into(target);
  EXPECT_EQ(raw(target.as_path()), "abc");
  EXPECT_EQ(target.capacity(), cap);
  EXPECT_EQ(std::move(PathBuf()).into_boxed_path().as_path().len(), 0u);
}

TEST(PathBufDeathTest, ShrinkToAboveCapacityPanics) {
  // The block runs in a child process, which the uncaught panic ends, and the text is matched
  // against what that process wrote to its error output.
  EXPECT_DEATH(
      {
        PathBuf p = PathBuf::with_capacity(4);
        p.shrink_to(5);
      },
      "Tried to shrink to a larger capacity");
}

TEST(Path, ComponentsAgreeWithStdFilesystemOnNormalNames) {
  // The names (not the separators or "." handling, which differ by design) of
  // typical relative and absolute paths match what std::filesystem yields.
  const char* paths[] = {"usr/lib/x86_64-linux-gnu/libc.so.6", "/home/user/src/project/main.cpp", "a/b/../c"};
  for (const char* s : paths) {
    std::vector<std::string> ours, theirs;
    for (Component c : P(s).components())
      if (c.is_normal() || c.kind() == Component::Kind::ParentDir) ours.push_back(raw(c.as_os_str()));
    for (const auto& e : std::filesystem::path(s))
      if (e != "/") theirs.push_back(e.string());
    EXPECT_EQ(ours, theirs) << s;
  }
}
