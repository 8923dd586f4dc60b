// Substring and character search in 1 MB of English-like text against the peers a
// user would pick instead: std::string_view::find, glibc's memmem and memchr, and
// std::boyer_moore_horspool_searcher. Each needle occurs once, at the very end, so
// every search reads the whole text.
//
//   1-byte needle:   str::find(h, "@"), str::find(h, U'@')   vs memchr, string_view, memmem
//   16-byte needle:  str::find(h, "tremendous yolks")         vs string_view, memmem, BMH
//   64-byte needle:  text-like words that occur everywhere, then a word that does not
//   iterating:       every match of " the ", every line and every word (split on
//                    U'\n' and U' ')
//
// Measured in Release with a one-off build of the library and this file:
//   g++ -O2 -std=c++20 -I. -DZORV_BUILDING_LIBRARY benches/search_bench.cpp \
//       $(find zorv -name '*.cpp') -lbenchmark -lpthread -o /tmp/search_bench
//   /tmp/search_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "zorv/core/str/str_ops.hpp"

namespace {

const std::string& text_with(const std::string& needle) {
  static std::string base = [] {
    static const char* const words[] = {
        "the",   "of",    "and",   "to",     "in",    "is",    "was",   "that",  "for",   "it",
        "with",  "as",    "his",   "on",     "be",    "at",    "by",    "had",   "this",  "not",
        "but",   "from",  "or",    "have",   "an",    "they",  "which", "one",   "you",   "were",
        "her",   "all",   "she",   "there",  "would", "their", "we",    "him",   "been",  "has",
        "when",  "who",   "will",  "more",   "no",    "if",    "out",   "so",    "said",  "what",
        "up",    "its",   "about", "into",   "than",  "them",  "can",   "only",  "other", "new",
        "some",  "could", "time",  "these",  "two",   "may",   "then",  "do",    "first", "any",
        "my",    "now",   "such",  "like",   "our",   "over",  "man",   "me",    "even",  "most",
        "made",  "after", "also",  "did",    "many",  "before", "must", "through", "back", "years",
        "where", "much",  "your",  "way",    "well",  "down",  "should", "because", "each", "just",
    };
    std::mt19937 rng(12345);
    std::string t;
    t.reserve(1 << 20);
    while (t.size() < (1 << 20) - 64) {
      t += words[rng() % std::size(words)];
      unsigned r = rng() % 20;
      t += r == 0 ? ", " : r == 1 ? ".\n" : " ";
    }
    return t;
  }();
  static std::string last_needle, text;
  if (needle != last_needle) {
    last_needle = needle;
    text = base + needle;
  }
  return text;
}

const std::string NEEDLE_1 = "@";
const std::string NEEDLE_16 = "tremendous yolks";
const std::string NEEDLE_64 = "that the people of the time would have been there before the zyx";

const std::string& needle_of(int which) {
  return which == 1 ? NEEDLE_1 : which == 16 ? NEEDLE_16 : NEEDLE_64;
}

template <class Find>
void run(benchmark::State& state, Find find) {
  const std::string& n = needle_of(int(state.range(0)));
  const std::string& h = text_with(n);
  std::size_t want = h.size() - n.size();
  for (auto _ : state) {
    std::size_t at = find(std::string_view(h), std::string_view(n));
    if (at != want) state.SkipWithError("wrong position");
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}

void BM_zorv_find(benchmark::State& state) {
  run(state, [](std::string_view h, std::string_view n) {
    zorv::Option<zorv::usize> at = zorv::str::find(zorv::Str(h), zorv::Str(n));
    return at.is_some() ? *at : std::string_view::npos;
  });
}
void BM_string_view_find(benchmark::State& state) {
  run(state, [](std::string_view h, std::string_view n) { return h.find(n); });
}
void BM_memmem(benchmark::State& state) {
  run(state, [](std::string_view h, std::string_view n) {
    const void* p = memmem(h.data(), h.size(), n.data(), n.size());
    return p ? std::size_t(static_cast<const char*>(p) - h.data()) : std::string_view::npos;
  });
}
void BM_boyer_moore_horspool(benchmark::State& state) {
  run(state, [](std::string_view h, std::string_view n) {
    std::boyer_moore_horspool_searcher searcher(n.begin(), n.end());
    auto it = std::search(h.begin(), h.end(), searcher);
    return it == h.end() ? std::string_view::npos : std::size_t(it - h.begin());
  });
}
// The one-byte needle as a character, and the plain byte search.
void BM_zorv_find_char(benchmark::State& state) {
  run(state, [](std::string_view h, std::string_view n) {
    zorv::Option<zorv::usize> at = zorv::str::find(zorv::Str(h), char32_t(n[0]));
    return at.is_some() ? *at : std::string_view::npos;
  });
}
void BM_memchr(benchmark::State& state) {
  run(state, [](std::string_view h, std::string_view n) {
    const void* p = std::memchr(h.data(), n[0], h.size());
    return p ? std::size_t(static_cast<const char*>(p) - h.data()) : std::string_view::npos;
  });
}

// Iterating: every match of a common word (about 2% of the text's positions start
// one), and every line. `matches` runs the searcher (Two-Way behind the filter),
// `split` on a character the character searcher (for a one-byte character a pure
// vector byte search, slice::memchr).
const std::string& plain_text() { return text_with(NEEDLE_16); }

void BM_zorv_count_matches(benchmark::State& state) {
  const std::string& h = plain_text();
  for (auto _ : state) {
    std::size_t count = 0;
    for (zorv::Str m : zorv::str::matches(zorv::Str(std::string_view(h)), " the ")) count += m.len() != 0;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}
void BM_string_view_count_matches(benchmark::State& state) {
  const std::string& h = plain_text();
  std::string_view hv(h), n(" the ");
  for (auto _ : state) {
    std::size_t count = 0;
    for (std::size_t at = hv.find(n); at != std::string_view::npos; at = hv.find(n, at + n.size())) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}
void BM_memmem_count_matches(benchmark::State& state) {
  const std::string& h = plain_text();
  const char* end = h.data() + h.size();
  for (auto _ : state) {
    std::size_t count = 0;
    for (const char* p = h.data(); (p = static_cast<const char*>(memmem(p, std::size_t(end - p), " the ", 5)));
         p += 5)
      ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}
// Every line (about 95 bytes on average), or every word (about 5: state.range(0) is
// the separator).
void BM_zorv_split(benchmark::State& state) {
  const std::string& h = plain_text();
  const char32_t sep = char32_t(state.range(0));
  for (auto _ : state) {
    std::size_t count = 0;
    for (zorv::Str piece : zorv::str::split(zorv::Str(std::string_view(h)), sep)) count += piece.len() != 0;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}
void BM_memchr_split(benchmark::State& state) {
  const std::string& h = plain_text();
  const char sep = char(state.range(0));
  const char* end = h.data() + h.size();
  for (auto _ : state) {
    std::size_t count = 0;
    const char* p = h.data();
    for (;;) {
      const char* q = static_cast<const char*>(std::memchr(p, sep, std::size_t(end - p)));
      count += (q ? q : end) != p;
      if (!q) break;
      p = q + 1;
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(h.size()));
}

BENCHMARK(BM_zorv_find)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_string_view_find)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_memmem)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_boyer_moore_horspool)->Arg(16)->Arg(64);
BENCHMARK(BM_zorv_find_char)->Arg(1);
BENCHMARK(BM_memchr)->Arg(1);
BENCHMARK(BM_zorv_count_matches);
BENCHMARK(BM_string_view_count_matches);
BENCHMARK(BM_memmem_count_matches);
BENCHMARK(BM_zorv_split)->Arg('\n')->Arg(' ');
BENCHMARK(BM_memchr_split)->Arg('\n')->Arg(' ');

}  // namespace

BENCHMARK_MAIN();
