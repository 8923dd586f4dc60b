// Program arguments, by mode (first argument):
//   list        counts, Debug forms, and iteration from both ends
//   os          every argument's Debug form through args_os
//   text        every argument through args (panics on one that is not UTF-8)
//   text-back   the same from the back
#include <string>

#include "zorv/prelude.hpp"

using zorv::println;

int run() {
  zorv::env::Args probe = zorv::env::args();
  probe.next();
  std::string mode(probe.next().unwrap().as_str());
  if (mode == "list") {
    zorv::env::Args args = zorv::env::args();
    auto [lower, upper] = args.size_hint();
    println("len {} hint ({}, {})", args.len(), lower, upper.unwrap());
    println("{:?}", args);
    args.next();  // the program path
    args.next();  // the mode
    bool front = true;
    while (!args.is_empty()) {
      zorv::String a = front ? args.next().unwrap() : args.next_back().unwrap();
      println("{} {:?} left {}", front ? "front" : "back", a, args.len());
      front = !front;
    }
    println("{:?} {:?}", args.next().is_none(), args.next_back().is_none());
  } else if (mode == "os") {
    for (zorv::ffi::OsString& a : zorv::env::args_os()) println("{:?}", a);
  } else if (mode == "text") {
    for (zorv::String& a : zorv::env::args()) println("{}", a);
  } else if (mode == "text-back") {
    zorv::env::Args args = zorv::env::args();
    while (zorv::Option<zorv::String> a = args.next_back()) println("{}", *a);
  }
  return 0;
}
ZORV_MAIN(run)
