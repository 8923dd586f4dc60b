// Helpers shared by the formatting tests: a sink that records what it is given and
// fails on demand, arguments and formatting functions for hand-built records, a way
// to run one formatting operation on a configured formatter, and a literal-to-regex
// escape for death tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zorv/core/fmt/formatter.hpp"

namespace zorv_test {

using zorv::fmt::Formatter;

// Records every write. When `fail_at` is set, the write with that index (0-based)
// and every later one fail with `fmt::Error` and record nothing.
class TestSink final : public zorv::fmt::Write {
 public:
  static constexpr long NEVER = -1;
  explicit TestSink(long fail_at = NEVER) : fail_at_(fail_at) {}

  zorv::fmt::Result write_str(zorv::Str s) override {
    long call = calls++;
    if (fail_at_ != NEVER && call >= fail_at_) {
      ++failed_calls;
      return zorv::Err(zorv::fmt::Error{});
    }
    out.append(s.data(), s.len());
    chunks.emplace_back(s.data(), s.len());
    return zorv::Ok();
  }

  std::string out;
  std::vector<std::string> chunks;  // one per successful write
  long calls = 0;
  long failed_calls = 0;

 private:
  long fail_at_;
};

// The alignments as a formatter stores them (`Options::align`, `set_align`).
constexpr zorv::u8 LEFT = zorv::u8(zorv::fmt::Alignment::Left);
constexpr zorv::u8 RIGHT = zorv::u8(zorv::fmt::Alignment::Right);
constexpr zorv::u8 CENTER = zorv::u8(zorv::fmt::Alignment::Center);

// The Display argument of `v` in a hand-built record.
template <class T>
zorv::fmt::ArgumentV1 display_arg(const T& v) {
  return zorv::fmt::ArgumentV1::new_(&v, &zorv::fmt::internal::erased<zorv::fmt::Display, T>);
}

// A formatting function that fails although its sink did not (after writing
// "partial").
inline zorv::fmt::Result failing_fmt(const void*, Formatter& f) {
  (void)f.write_str("partial");
  return zorv::Err(zorv::fmt::Error{});
}

// Options of a formatter, set before an operation runs.
struct Options {
  zorv::u32 flags = 0;
  char32_t fill = U' ';
  zorv::u8 align = zorv::fmt::ALIGN_UNKNOWN;
  zorv::Option<zorv::usize> width;
  zorv::Option<zorv::usize> precision;

  void apply(Formatter& f) const {
    f.set_flags(flags);
    f.set_fill(fill);
    f.set_align(align);
    f.set_width(width);
    f.set_precision(precision);
  }
};

using Op = std::function<zorv::fmt::Result(Formatter&)>;

// The text `op` writes on a formatter with the options `o`; fails the test if it
// reports an error.
inline std::string run(const Op& op, const Options& o = {}) {
  TestSink sink;
  Formatter f(sink);
  o.apply(f);
  zorv::fmt::Result r = op(f);
  if (r.is_err()) return "<error>";
  return sink.out;
}

// Checks the error contract of `op` on every possible failing write: the error is
// reported, the text before it is exactly what the successful run wrote up to that
// point, and nothing is written (or attempted) after the failing write.
// Returns a description of the first violation, or "" when there is none.
inline std::string check_error_paths(const Op& op, const Options& o = {}) {
  TestSink full;
  {
    Formatter f(full);
    o.apply(f);
    if (op(f).is_err()) return "the operation fails on a sink that never fails";
  }
  for (long k = 0; k < full.calls; ++k) {
    TestSink sink(k);
    Formatter f(sink);
    o.apply(f);
    bool err = op(f).is_err();
    std::string at = " (write " + std::to_string(k) + " of " + std::to_string(full.calls) + ")";
    if (!err) return "error swallowed" + at;
    if (sink.failed_calls != 1) return "kept writing after the error" + at;
    std::string before;
    for (long i = 0; i < k; ++i) before += full.chunks[i];
    if (sink.out != before) return "wrong text before the error" + at;
  }
  return "";
}

// `text` as a POSIX extended regular expression matching it literally.
inline std::string re(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace zorv_test
