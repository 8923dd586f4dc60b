// Files and paths: build a small tree, write a file atomically (a temporary file,
// then a rename over the old one, so a reader sees the old or the new contents,
// never half of it), read it back into a String, walk the tree and print each
// path with display(), then remove the tree.
//
//   ./files DIR        works inside DIR (which must exist), exit status 0
//
// Every step returns an io::Result; ZORV_TRY hands an error to main, which prints
// "Error: <its Debug form>" and exits with status 1.
#include "zorv/prelude.hpp"
#include "zorv/std/fs.hpp"

using zorv::fs::DirEntry;
using zorv::io::Result;
using zorv::path::Path;
using zorv::path::PathBuf;

// Writes `contents` to `target` through "<target>.tmp" and a rename.
Result<zorv::Unit> write_atomically(Path target, zorv::Str contents) {
  PathBuf tmp = target.with_extension("tmp");
  ZORV_TRY(zorv::fs::write(tmp, contents));
  // The data must be on disk before the rename makes it visible.
  Result<zorv::fs::File> f = zorv::fs::File::open(tmp);
  ZORV_TRY(f);
  ZORV_TRY(f.value().sync_all());
  return zorv::fs::rename(tmp, target);
}

// Collects every path below `dir`, depth first.
Result<zorv::Unit> walk(Path dir, zorv::Vec<PathBuf>& out) {
  Result<zorv::fs::ReadDir> entries = zorv::fs::read_dir(dir);
  ZORV_TRY(entries);
  for (Result<DirEntry>& entry : entries.value()) {
    ZORV_TRY(entry);
    PathBuf path = entry.value().path();
    Result<zorv::fs::FileType> type = entry.value().file_type();
    ZORV_TRY(type);
    if (type.value().is_dir()) ZORV_TRY(walk(path, out));
    out.push(std::move(path));
  }
  return zorv::Ok();
}

Result<zorv::Unit> run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  zorv::Option<zorv::String> base = args.next();
  if (base.is_none()) return zorv::Err(zorv::io::Error(zorv::io::ErrorKind::InvalidInput, "usage: files DIR"));
  PathBuf root = Path(*base).join("tree");

  ZORV_TRY(zorv::fs::create_dir_all(root.join("src/net")));
  ZORV_TRY(zorv::fs::write(root.join("src/main.zv"), "fn main() {}\n"));
  ZORV_TRY(zorv::fs::write(root.join("src/net/tcp.zv"), "// sockets\n"));

  PathBuf config = root.join("config.toml");
  ZORV_TRY(write_atomically(config, "name = \"demo\"\n"));
  ZORV_TRY(write_atomically(config, "name = \"demo\"\nversion = 2\n"));
  Result<zorv::String> text = zorv::fs::read_to_string(config);
  ZORV_TRY(text);
  zorv::println("{} holds {} bytes:\n{}", config.file_name().unwrap(), text.value().len(), text.value());

  zorv::Vec<PathBuf> paths;
  ZORV_TRY(walk(root, paths));
  paths.sort();  // listings come in the file system's order
  for (const PathBuf& p : paths) {
    Result<zorv::fs::Metadata> m = zorv::fs::symlink_metadata(p);
    ZORV_TRY(m);
    zorv::Result<Path, zorv::path::StripPrefixError> rel = p.strip_prefix(root);
    zorv::println("{:<16} {}", rel.unwrap().display(), m.value().is_dir() ? "dir" : "file");
  }

  ZORV_TRY(zorv::fs::remove_dir_all(root));
  zorv::println("removed {}: {}", root.file_name().unwrap(), !root.exists());
  return zorv::Ok();
}

ZORV_MAIN(run)
