// Resolves an address in each of six shared objects in turn, then the first one
// again, and prints after each step which objects the resolver holds parsed and
// whether each object has an extra mapping of its file (the resolver's) in
// /proc/self/maps.
#include <cstdio>
#include <cstring>
#include <string>

#include "zorv/prelude.hpp"
#include "zorv/std/backtrace_rs/symbolize.hpp"
#include "zorv/std/sys_common/backtrace.hpp"

extern "C" int bt_lib_fn_1(int);
extern "C" int bt_lib_fn_2(int);
extern "C" int bt_lib_fn_3(int);
extern "C" int bt_lib_fn_4(int);
extern "C" int bt_lib_fn_5(int);
extern "C" int bt_lib_fn_6(int);

namespace {

using Fn = int (*)(int);
const Fn FNS[6] = {bt_lib_fn_1, bt_lib_fn_2, bt_lib_fn_3, bt_lib_fn_4, bt_lib_fn_5, bt_lib_fn_6};

// The number of mappings of each library file in /proc/self/maps.
void count_mappings(int counts[6]) {
  for (int i = 0; i < 6; ++i) counts[i] = 0;
  FILE* f = std::fopen("/proc/self/maps", "re");
  char line[4096];
  while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
    for (int i = 0; i < 6; ++i) {
      std::string name = "/libbt_lib" + std::to_string(i + 1) + ".so";
      std::string l(line);
      if (!l.empty() && l.back() == '\n') l.pop_back();
      if (l.size() >= name.size() && l.compare(l.size() - name.size(), name.size(), name) == 0) counts[i]++;
    }
  }
  if (f != nullptr) std::fclose(f);
}

void step(int lib, const int base[6]) {
  auto guard = zorv::sys_common::backtrace::lock();
  std::string found = "?";
  // +1: the resolver looks up the address before the one given.
  zorv::backtrace_rs::resolve_unsynchronized(reinterpret_cast<const char*>(FNS[lib]) + 1,
                                             [&](const zorv::backtrace_rs::Symbol& s) {
                                               if (auto n = s.name_bytes())
                                                 found.assign(reinterpret_cast<const char*>(n->data()), n->len());
                                             });
  std::string cached;
  for (const zorv::Vec<zorv::u8>& name : zorv::backtrace_rs::cached_object_names()) {
    std::string n(reinterpret_cast<const char*>(name.data()), name.len());
    size_t slash = n.rfind('/');
    cached += " " + (slash == std::string::npos ? n : n.substr(slash + 1));
  }
  int counts[6];
  count_mappings(counts);
  std::string extra;
  for (int i = 0; i < 6; ++i) extra += counts[i] > base[i] ? "1" : "0";
  std::printf("lib%d: %s; cached:%s; mapped %s\n", lib + 1, found.c_str(), cached.c_str(), extra.c_str());
}

}  // namespace

int run() {
  int base[6];
  count_mappings(base);
  for (int i = 0; i < 6; ++i) step(i, base);
  step(0, base);
  std::fflush(stdout);
  return 0;
}
ZORV_MAIN(run)
