// The standard streams: numbered lines read from standard input, writes through
// io::stdout() that report errors as values, standard error, and the byte streams
// (a Cursor read through a BufReader).
#include "zorv/prelude.hpp"
#include "zorv/std/io/buffered.hpp"
#include "zorv/std/io/cursor.hpp"
#include "zorv/std/io/stdio.hpp"

int run() {
  int n = 0;
  zorv::String line;
  while (zorv::io::stdin().read_line(line).unwrap() != 0) {
    zorv::println("{}: {:?}", ++n, line.as_str());
    line.clear();
  }
  zorv::io::Result<zorv::Unit> w = zorv::io::stdout().write_fmt("{} lines read\n", n);
  zorv::eprintln("to standard error: write ok {}", w.is_ok());

  zorv::io::Cursor<zorv::Vec<zorv::u8>> cursor(zorv::Vec<zorv::u8>{'x', '\n', 'y', 'z'});
  zorv::io::BufReader<zorv::io::Cursor<zorv::Vec<zorv::u8>>> reader(std::move(cursor));
  zorv::String first, rest;
  reader.read_line(first).unwrap();
  reader.read_to_string(rest).unwrap();
  zorv::print("cursor: {:?} then {:?}", first.as_str(), rest.as_str());  // no newline: flushed at exit
  return 0;
}

ZORV_MAIN(run)
