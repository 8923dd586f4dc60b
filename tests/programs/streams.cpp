// The buffered standard streams, by mode (first argument):
//   tail        prints text without a final newline, then returns from main
//   exit-tail   the same, then leaves through process::exit
//   held-lock   another thread holds the stdout lock while the process exits
//   lines       prints "a", then "b\nc", each print recorded on standard error
//   threads     eight threads print 2000 long lines each
//   echo        reads standard input line by line and prints each line numbered
//   epipe       standard output is a pipe without reader: a write, then println
//   nested      prints a value whose Display prints to standard output itself
//   capture     prints with an output capture installed, then the captured text
//   raw-stderr  eprintln of a value whose Display writes to descriptor 2 itself
//   panic-stderr, panic-stdout
//               eprintln / println of a value whose Display panics
//   closed-stdin  read_line and read_to_end on a closed descriptor 0
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "zorv/prelude.hpp"
#include "zorv/std/io/stdio.hpp"
#include "zorv/std/thread/thread.hpp"

namespace {
struct Noisy {
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const {
    zorv::print("[inner]");
    return f.write_str("value");
  }
};
// Writes straight to descriptor 2, around the formatter.
struct RawStderr {
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const {
    (void)!write(2, "[raw]", 5);
    return f.write_str("value");
  }
};
struct Panics {
  zorv::fmt::Result fmt_display(zorv::fmt::Formatter& f) const {
    ZORV_TRY(f.write_str("half"));
    ZORV_PANIC("inside Display");
  }
};
}  // namespace

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  std::string mode(args.next().unwrap().as_str());
  if (mode == "tail") {
    zorv::print("no newline at the end");
    return 0;
  }
  if (mode == "exit-tail") {
    zorv::print("left by exit");
    zorv::process::exit(3);
  }
  if (mode == "held-lock") {
    zorv::print("buffered, never flushed");
    auto holder = zorv::thread::spawn([] {
      auto lock = zorv::io::stdout().lock();
      zorv::thread::park();  // never unparked: holds the lock until the process ends
    });
    zorv::thread::sleep_ms(50);
    return 0;
  }
  if (mode == "lines") {
    // Standard output becomes a pipe this program reads back, to see each write.
    int p[2];
    if (pipe2(p, O_NONBLOCK) != 0) return 101;
    dup2(p[1], 1);
    auto arrived = [&] {
      char buf[64];
      ssize_t n = read(p[0], buf, sizeof buf);
      return std::string(buf, n > 0 ? size_t(n) : 0);
    };
    zorv::print("a");
    zorv::eprintln("after a: {:?}", zorv::Str(arrived().c_str()));
    zorv::print("b\nc");
    zorv::eprintln("after b: {:?}", zorv::Str(arrived().c_str()));
    zorv::io::stdout().flush().unwrap();
    zorv::eprintln("after flush: {:?}", zorv::Str(arrived().c_str()));
    return 0;
  }
  if (mode == "threads") {
    zorv::Vec<zorv::thread::JoinHandle<void>> hs;
    for (int t = 0; t < 8; ++t)
      hs.push(zorv::thread::spawn([t] {
        for (int i = 0; i < 2000; ++i)
          zorv::println("thread {} line {} {:-^100}", t, i, "");
      }));
    for (auto& h : hs) std::move(h).join().unwrap();
    return 0;
  }
  if (mode == "echo") {
    int n = 0;
    {
      auto lines = zorv::io::stdin().lines();  // holds the lock until the block ends
      while (auto line = lines.next()) zorv::println("{}: {}", ++n, line->unwrap().as_str());
    }
    zorv::String rest;
    zorv::println("then read_line gives {}", zorv::io::stdin().read_line(rest).unwrap());
    return 0;
  }
  if (mode == "epipe") {
    auto r = zorv::io::stdout().write_all("x\n");
    zorv::Option<zorv::io::ErrorKind> kind;
    if (r.is_err()) kind = zorv::Some(r.error().kind());
    zorv::eprintln("write: {:?}", kind);
    zorv::println("through println");
    zorv::eprintln("not reached");
    return 0;
  }
  if (mode == "nested") {
    zorv::println("<{}>", Noisy{});
    return 0;
  }
  if (mode == "capture") {
    auto sink = zorv::Arc<zorv::sync::Mutex<zorv::Vec<zorv::u8>>>(zorv::sync::Mutex<zorv::Vec<zorv::u8>>(zorv::Vec<zorv::u8>()));
    zorv::io::set_output_capture(zorv::Some(sink.clone()));
    zorv::println("captured {}", 1);
    zorv::println("nested <{}>", Noisy{});
    auto old = zorv::io::set_output_capture(zorv::None);
    auto guard = sink->lock().unwrap();
    zorv::println("---");
    zorv::print("{}", zorv::str::from_utf8(guard->as_slice()).unwrap());
    zorv::println("--- same sink back: {}", old ? zorv::Arc<zorv::sync::Mutex<zorv::Vec<zorv::u8>>>::ptr_eq(*old, sink) : false);
    return 0;
  }
  if (mode == "raw-stderr") {
    zorv::eprintln("before {} after {}", RawStderr{}, 2);
    return 0;
  }
  if (mode == "panic-stderr") {
    zorv::eprintln("before {} after", Panics{});
    return 0;
  }
  if (mode == "panic-stdout") {
    zorv::println("first line");
    zorv::print("before {} after", Panics{});
    return 0;
  }
  if (mode == "closed-stdin") {
    zorv::String line;
    zorv::Vec<zorv::u8> bytes;
    zorv::println("read_line {}, read_to_end {}", zorv::io::stdin().read_line(line).unwrap(),
                  zorv::io::stdin().read_to_end(bytes).unwrap());
    return 0;
  }
  return 100;
}
ZORV_MAIN(run)
