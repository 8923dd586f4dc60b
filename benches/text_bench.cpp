// Text hot paths against their natural limits, in one run:
//
//   str::from_utf8 on 1 MB of ASCII      vs glibc memchr looking for an absent byte
//   str::from_utf8 on 1 MB mixed text    vs a byte-at-a-time DFA validator (below)
//   str::to_lowercase of 1 MB ASCII      vs copying the text into a new String
//   str::to_lowercase of Greek + Latin   vs copying the same text
//   Debug of 1 MB with few escapes       vs writing the text through the same sink
//
// Ratios are the library's time over the peer's; the program prints them after the
// Google Benchmark table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "zorv/alloc/fmt.hpp"
#include "zorv/alloc/str.hpp"
#include "zorv/core/str/converts.hpp"

namespace {

constexpr size_t MB = 1 << 20;

void append_utf8(std::string& s, char32_t c) {
  char buf[4];
  s.append(buf, zorv::str::encode_utf8(c, buf));
}

// Prose-like ASCII: words of letters, spaces, some punctuation and newlines.
std::string ascii_text(size_t n) {
  std::mt19937 rng(1);
  std::string s;
  while (s.size() < n) {
    int w = 1 + rng() % 9;
    for (int i = 0; i < w; ++i) s += char((rng() % 5 == 0 ? 'A' : 'a') + rng() % 26);
    s += rng() % 13 == 0 ? ".\n" : " ";
  }
  s.resize(n);
  return s;
}

// 30% of the characters multi-byte: Latin-1 and Greek (2 bytes), CJK and symbols
// (3 bytes), emoji (4 bytes), mixed at random among ASCII.
std::string mixed_text(size_t n) {
  std::mt19937 rng(2);
  std::string s;
  while (s.size() + 4 < n) {
    unsigned r = rng() % 100;
    if (r < 70) s += char('a' + rng() % 26);
    else if (r < 85) append_utf8(s, char32_t(0xE0 + rng() % 0x1A0));    // Latin-1 .. Greek
    else if (r < 95) append_utf8(s, char32_t(0x4E00 + rng() % 0x5000)); // CJK
    else append_utf8(s, char32_t(0x1F300 + rng() % 0x300));            // emoji
  }
  while (s.size() < n) s += ' ';
  return s;
}

// Greek and Latin words, capitalised, with the odd all-capital word (final sigmas).
std::string greek_latin_text(size_t n) {
  std::mt19937 rng(3);
  std::string s;
  while (s.size() + 64 < n) {
    bool greek = rng() % 2;
    bool caps = rng() % 8 == 0;
    int w = 2 + rng() % 8;
    for (int i = 0; i < w; ++i) {
      bool upper = caps || i == 0;
      if (greek) {
        char32_t c = char32_t((upper ? 0x391 : 0x3B1) + rng() % 24);
        if (c == 0x3A2) c = 0x3A3;  // no capital final sigma
        append_utf8(s, c);
      } else {
        s += char((upper ? 'A' : 'a') + rng() % 26);
      }
    }
    s += ' ';
  }
  while (s.size() < n) s += ' ';
  return s;
}

// Text with a tab or quote every ~4 KB.
std::string few_escapes_text(size_t n) {
  std::string s = ascii_text(n);
  for (char& c : s)
    if (c == '\n') c = ' ';
  for (size_t i = 4000; i < n; i += 4096) s[i] = i % 2 ? '\t' : '"';
  return s;
}

const std::string ASCII = ascii_text(MB);
const std::string MIXED = mixed_text(MB);
const std::string GREEK_LATIN = greek_latin_text(MB);
const std::string FEW_ESCAPES = few_escapes_text(MB);

zorv::Slice<const zorv::u8> bytes(const std::string& s) {
  return {reinterpret_cast<const zorv::u8*>(s.data()), s.size()};
}

// ---- the DFA peer ------------------------------------------------------------
// A byte-at-a-time validating automaton: each byte maps to one of 12 classes, and
// one table lookup per byte moves the state. State 0 accepts, state 1 rejects for
// good; the others expect continuation bytes (with the narrowed second-byte ranges
// after E0, ED, F0 and F4).
class Dfa {
 public:
  Dfa() {
    auto cls = [](unsigned b) -> uint8_t {
      if (b < 0x80) return 0;
      if (b < 0x90) return 1;
      if (b < 0xA0) return 2;
      if (b < 0xC0) return 3;
      if (b < 0xC2) return 4;
      if (b < 0xE0) return 5;
      if (b == 0xE0) return 6;
      if (b == 0xED) return 8;
      if (b < 0xF0) return 7;
      if (b == 0xF0) return 9;
      if (b < 0xF4) return 10;
      if (b == 0xF4) return 11;
      return 4;
    };
    for (unsigned b = 0; b < 256; ++b) class_[b] = cls(b);
    // States: 0 accept, 1 reject, 2 one more, 3 two more, 4 three more,
    // 5 after E0 (A0-BF), 6 after ED (80-9F), 7 after F0 (90-BF), 8 after F4 (80-8F).
    enum { A = 0, R = 1 };
    for (auto& row : next_) for (auto& x : row) x = R * STRIDE;
    auto set = [&](int state, int c, int to) { next_[state][c] = uint8_t(to * STRIDE); };
    set(A, 0, A); set(A, 5, 2); set(A, 6, 5); set(A, 7, 3); set(A, 8, 6);
    set(A, 9, 7); set(A, 10, 4); set(A, 11, 8);
    for (int c : {1, 2, 3}) { set(2, c, A); set(3, c, 2); set(4, c, 3); }
    set(5, 3, 2);
    set(6, 1, 2); set(6, 2, 2);
    set(7, 2, 3); set(7, 3, 3);
    set(8, 1, 3);
    // Flatten: state values are row offsets, so a step is one add and one load.
    for (int s = 0; s < 9; ++s)
      for (int c = 0; c < STRIDE; ++c) flat_[s * STRIDE + c] = next_[s][c];
  }
  bool validate(const uint8_t* p, size_t n) const {
    unsigned state = 0;
    for (size_t i = 0; i < n; ++i) state = flat_[state + class_[p[i]]];
    return state == 0;
  }

 private:
  static constexpr int STRIDE = 12;
  uint8_t class_[256];
  uint8_t next_[9][STRIDE];
  uint8_t flat_[9 * STRIDE];
};
const Dfa DFA;

// ---- a sink that copies into a fixed buffer -------------------------------------
class CopySink final : public zorv::fmt::Write {
 public:
  CopySink() : buf_(new char[4 * MB]) {}
  ~CopySink() { delete[] buf_; }
  zorv::fmt::Result write_str(zorv::Str s) override {
    std::memcpy(buf_ + len_, s.data(), s.len());
    len_ += s.len();
    return zorv::Ok();
  }
  void clear() { len_ = 0; }
  size_t len() const { return len_; }

 private:
  char* buf_;
  size_t len_ = 0;
};

void bytes_processed(benchmark::State& state, size_t n) { state.SetBytesProcessed(int64_t(state.iterations() * n)); }

// ---- from_utf8 -----------------------------------------------------------------
void BM_from_utf8_ascii(benchmark::State& state) {
  for (auto _ : state) {
    auto r = zorv::str::from_utf8(bytes(ASCII));
    benchmark::DoNotOptimize(r);
  }
  bytes_processed(state, ASCII.size());
}
void BM_memchr_absent_ascii(benchmark::State& state) {
  for (auto _ : state) {
    const void* p = std::memchr(ASCII.data(), 0xFF, ASCII.size());
    benchmark::DoNotOptimize(p);
  }
  bytes_processed(state, ASCII.size());
}
void BM_from_utf8_mixed(benchmark::State& state) {
  for (auto _ : state) {
    auto r = zorv::str::from_utf8(bytes(MIXED));
    benchmark::DoNotOptimize(r);
  }
  bytes_processed(state, MIXED.size());
}
void BM_dfa_mixed(benchmark::State& state) {
  for (auto _ : state) {
    bool ok = DFA.validate(reinterpret_cast<const uint8_t*>(MIXED.data()), MIXED.size());
    benchmark::DoNotOptimize(ok);
  }
  bytes_processed(state, MIXED.size());
}

// ---- to_lowercase --------------------------------------------------------------
void lowercase(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    zorv::String s = zorv::str::to_lowercase(zorv::Str(text));
    benchmark::DoNotOptimize(s.data());
  }
  bytes_processed(state, text.size());
}
void copy(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    zorv::String s = zorv::String::from(zorv::Str(text));
    benchmark::DoNotOptimize(s.data());
  }
  bytes_processed(state, text.size());
}
void BM_to_lowercase_ascii(benchmark::State& state) { lowercase(state, ASCII); }
void BM_copy_ascii(benchmark::State& state) { copy(state, ASCII); }
void BM_to_lowercase_greek_latin(benchmark::State& state) { lowercase(state, GREEK_LATIN); }
void BM_copy_greek_latin(benchmark::State& state) { copy(state, GREEK_LATIN); }

// ---- Debug ---------------------------------------------------------------------
void BM_debug_few_escapes(benchmark::State& state) {
  CopySink sink;
  zorv::Str s(FEW_ESCAPES);
  for (auto _ : state) {
    sink.clear();
    (void)zorv::write(sink, "{:?}", s);
    benchmark::DoNotOptimize(sink.len());
  }
  bytes_processed(state, FEW_ESCAPES.size());
}
void BM_sink_copy_few_escapes(benchmark::State& state) {
  CopySink sink;
  zorv::Str s(FEW_ESCAPES);
  for (auto _ : state) {
    sink.clear();
    (void)sink.write_str(s);
    benchmark::DoNotOptimize(sink.len());
  }
  bytes_processed(state, FEW_ESCAPES.size());
}

BENCHMARK(BM_from_utf8_ascii);
BENCHMARK(BM_memchr_absent_ascii);
BENCHMARK(BM_from_utf8_mixed);
BENCHMARK(BM_dfa_mixed);
BENCHMARK(BM_to_lowercase_ascii);
BENCHMARK(BM_copy_ascii);
BENCHMARK(BM_to_lowercase_greek_latin);
BENCHMARK(BM_copy_greek_latin);
BENCHMARK(BM_debug_few_escapes);
BENCHMARK(BM_sink_copy_few_escapes);

// Collects each benchmark's time per iteration for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  // Sanity: the inputs are what they claim to be, and the peers agree.
  if (zorv::str::from_utf8(bytes(MIXED)).is_err() || !DFA.validate(reinterpret_cast<const uint8_t*>(MIXED.data()), MIXED.size()) ||
      DFA.validate(reinterpret_cast<const uint8_t*>("\xed\xa0\x80"), 3) || DFA.validate(reinterpret_cast<const uint8_t*>("\xe2\x82"), 2)) {
    std::fprintf(stderr, "benchmark inputs or DFA peer are wrong\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  auto ratio = [&](const char* lib, const char* peer, const char* what, const char* target) {
    if (!rep.times.count(lib) || !rep.times.count(peer)) return;
    std::printf("%-46s %6.2fx  (target %s)\n", what, rep.times[lib] / rep.times[peer], target);
  };
  std::printf("\nratios (library time / peer time):\n");
  ratio("BM_from_utf8_ascii", "BM_memchr_absent_ascii", "from_utf8 1 MB ASCII / memchr absent byte", "<= 2.0x");
  ratio("BM_from_utf8_mixed", "BM_dfa_mixed", "from_utf8 1 MB mixed / byte-at-a-time DFA", "<= 1.0x");
  ratio("BM_to_lowercase_ascii", "BM_copy_ascii", "to_lowercase 1 MB ASCII / copy", "<= 2.0x");
  ratio("BM_to_lowercase_greek_latin", "BM_copy_greek_latin", "to_lowercase 1 MB Greek+Latin / copy", "report");
  ratio("BM_debug_few_escapes", "BM_sink_copy_few_escapes", "Debug 1 MB few escapes / copy to same sink", "<= 1.5x");
  benchmark::Shutdown();
  return 0;
}
