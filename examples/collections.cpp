// The heap types: Vec (a growable array), String (growable UTF-8 text), Box (one
// owned value) and Arc (a value shared between owners, counted atomically).
// Ownership is by value: moving hands it over, `clone()` copies, and the destructor
// frees. Indexing is checked: an index past the end is a panic with a clear
// message, never a read of stray memory.
#include "zorv/prelude.hpp"

using zorv::println;

void run() {
  // Vec: capacity doubles as it grows (8 for bytes, 4 for wider elements first).
  zorv::Vec<int> v;
  for (int i = 1; i <= 5; ++i) v.push(i * i);
  println("v = {:?}, len {}, capacity {}", v, v.len(), v.capacity());
  println("v[2] = {}, last popped: {}", v[2], v.pop().unwrap());
  v.insert(0, -1);
  int sum = 0;
  for (int x : v) sum += x;
  println("after insert: {:?}, sum {}", v, sum);
  // v[10] would panic: "index out of bounds: the len is 5 but the index is 10".

  // String: push text or single characters; `format` builds a new one.
  zorv::String s = zorv::String::from("Zorv");
  s.push_str(" says ");
  s.push(U'h');
  s.push(U'\u00e9');  // é, two bytes in UTF-8
  println("{} ({:?}, {} bytes)", s, s, s.len());

  zorv::Vec<zorv::String> words;
  for (zorv::Str w : {zorv::Str("alpha"), zorv::Str("beta"), zorv::Str("gamma")})
    words.push(zorv::format("{}:{}", w, w.len()));
  println("{:?}", words);

  // Box: a value on the heap with one owner.
  zorv::Box<zorv::Vec<int>> boxed(v.clone());
  println("boxed copy: {:?}", *boxed);

  // Arc: shared ownership; the value goes when the last handle does.
  zorv::Arc<zorv::String> shared(zorv::String::from("shared text"));
  zorv::Arc<zorv::String> other = shared.clone();
  println("{} (held {} times)", *other, shared.strong_count());
}

ZORV_MAIN(run)
