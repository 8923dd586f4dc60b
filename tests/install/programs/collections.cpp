// Text and the heap types: String building and searching, case mapping, Vec with
// sorting, Box, Arc, and the ordered map and set.
#include "zorv/prelude.hpp"

void run() {
  zorv::String s = zorv::String::from("alpha,beta,,gamma");
  zorv::Vec<zorv::Str> parts;
  // The two adjacent commas yield an empty part, so there are four parts.
  for (zorv::Str part : zorv::str::split(s.as_str(), U',')) parts.push(part);
  zorv::println("{:?} {}", parts, parts.len());
  zorv::println("{} {:?} {:?}", zorv::str::replace(s.as_str(), ",", "; "), zorv::str::find(s.as_str(), "beta"),
                zorv::str::find(s.as_str(), "delta"));
  // The sharp s grows to two letters, giving "STRASSE".
  zorv::println("{} {}", zorv::str::to_uppercase("stra\u00dfe"), zorv::str::trim_matches("  padded  ", U' '));

  zorv::Vec<int> v{5, 3, 9, 1, 3};
  v.sort();
  // The 0 goes on after the sort and comes straight off again, leaving 1, 3, 3, 5, 9.
  v.push(0);
  zorv::Option<int> last = v.pop();
  zorv::println("{:?} len {} popped {:?}", v, v.len(), last);

  zorv::Box<zorv::String> boxed(zorv::String::from("boxed"));
  // The Arc gets a clone, so v stays usable; cloning the Arc itself shares that one vector and
  // raises the count to 2.
  zorv::Arc<zorv::Vec<int>> shared(v.clone());
  zorv::Arc<zorv::Vec<int>> other = shared.clone();
  zorv::println("{} {:?} held {}", *boxed, *other, shared.strong_count());

  zorv::BTreeMap<zorv::String, int> counts;
  // A new word starts at 0 before the increment, so "the" reaches 3 and "cat" 2, with five keys in
  // all.
  for (zorv::Str w : zorv::str::split("the cat saw the dog and the cat", U' '))
    counts.entry(zorv::String::from(w)).or_insert(0) += 1;
  zorv::println("{:?}", counts);
  // A missing key gives a null pointer, shown below as -1.
  const int* the = counts.get(zorv::Str("the"));
  zorv::println("the: {}", the ? *the : -1);
  zorv::Option<int> dog = counts.remove(zorv::Str("dog"));
  zorv::println("removed dog: {:?}, now {} keys", dog, counts.len());
  // The repeated 1 is kept once.
  zorv::BTreeSet<int> set{7, 1, 4, 1};
  zorv::println("{:?} contains 4: {}", set, set.contains(4));
}

ZORV_MAIN(run)
