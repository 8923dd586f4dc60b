// UTF-8 validation and lossy decoding against an independent reference decoder
// built from the table of well-formed byte sequences, on chosen and random inputs at
// every alignment (fixed seed).
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/core/str/test_support.hpp"
#include "zorv/alloc/string.hpp"
#include "zorv/core/str/converts.hpp"
#include "zorv/core/str/lossy.hpp"

namespace {

using namespace zorv;
using text_test::Bytes;
using text_test::debug;
using text_test::display;
using text_test::view;

// ---- the reference: the well-formed byte sequences, row by row ---------------------

struct Row {
  // Inclusive bounds for the byte at each position; only the first len entries count. The second
  // byte's bounds are what shut out overlong forms, surrogates and values above U+10FFFF: E0 needs
  // A0 or more next, so E0 80 already fails at position 1.
  u8 lo[4], hi[4];
  int len;
};
// The lead ranges do not overlap, so at most one row fits a lead byte and the order of the rows
// does not matter. Bytes 80 to C1 and F5 to FF begin no row.
constexpr Row kRows[] = {
    {{0xC2, 0x80}, {0xDF, 0xBF}, 2},
    {{0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}, 3},
    {{0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}, 3},
    {{0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}, 3},
    {{0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, 3},
    {{0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, 4},
};

// At `i`: the length of the well-formed sequence there (> 0), or the negated
// length of the maximal ill-formed subpart; `at_end` tells whether the input ended
// inside a sequence that was still well-formed.
struct Step {
  int len;
  bool at_end;
};
Step ref_step(const Bytes& b, size_t i) {
  if (b[i] < 0x80) return {1, false};
  for (const Row& r : kRows) {
    if (b[i] < r.lo[0] || b[i] > r.hi[0]) continue;
    // The lead byte has matched, so k counts the accepted bytes and is the length of the bad part
    // if the next byte fails. E2 82 41 stops with k at 2 and gives -2.
    int k = 1;
    while (k < r.len) {
      // This test must precede the read of b[i + k]. It also tells a cut-off sequence from a wrong
      // byte: E2 82 at the end gives {-2, true}, E2 82 41 gives {-2, false}.
      if (i + k >= b.size()) return {-k, true};
      if (b[i + k] < r.lo[k] || b[i + k] > r.hi[k]) return {-k, false};
      ++k;
    }
    return {r.len, false};
  }
  return {-1, false};
}

struct RefError {
  size_t valid_up_to;
  // Absent when the input ended inside a sequence that more bytes could have completed.
  std::optional<size_t> error_len;
};
std::optional<RefError> ref_validate(const Bytes& b) {
  for (size_t i = 0; i < b.size();) {
    Step s = ref_step(b, i);
    // Only the first error is reported. For 61 E2 82 the loop reaches i = 1, so valid_up_to is 1
    // and the length 2 is dropped because the input ended there.
    if (s.len < 0) return RefError{i, s.at_end ? std::nullopt : std::optional<size_t>(-s.len)};
    i += s.len;
  }
  return std::nullopt;
}

struct RefChunk {
  size_t valid, broken;
};
// Goes on past errors, where ref_validate stops. 61 FF 62 gives {1, 1} and {1, 0}; bad parts in a
// row give chunks with valid 0, and empty input gives no chunk.
std::vector<RefChunk> ref_chunks(const Bytes& b) {
  std::vector<RefChunk> out;
  size_t start = 0;
  for (size_t i = 0; i < b.size();) {
    Step s = ref_step(b, i);
    if (s.len > 0) {
      i += s.len;
      continue;
    }
    out.push_back({i - start, size_t(-s.len)});
    i += -s.len;
    start = i;
  }
  // Skipped when the input ends in a bad part, so there is no empty chunk at the end.
  if (start < b.size()) out.push_back({b.size() - start, 0});
  return out;
}

// One U+FFFD stands for a whole broken part, not for a byte: E2 82 becomes one, while E0 80 is two
// broken parts of one byte and becomes two.
std::string ref_lossy(const Bytes& b) {
  std::string out;
  size_t pos = 0;
  for (const RefChunk& c : ref_chunks(b)) {
    out.append(reinterpret_cast<const char*>(b.data()) + pos, c.valid);
    if (c.broken) out += "\xEF\xBF\xBD";
    pos += c.valid + c.broken;
  }
  return out;
}

// ---- the library, on bytes placed at a chosen alignment ----------------------------

struct Placed {
  // The 64-byte alignment makes the offset alone decide where the input lies relative to a word.
  // The buffer is reused, so a slice from at() holds its bytes only until the next call, and older
  // bytes may remain around it.
  alignas(64) u8 storage[512 + 64];
  Slice<const u8> at(const Bytes& b, size_t offset) {
    // data() of an empty vector may be null, which memcpy need not accept even for zero bytes.
    if (!b.empty()) std::memcpy(storage + offset, b.data(), b.size());
    return Slice<const u8>(storage + offset, b.size());
  }
};

void expect_agrees(const Bytes& b, size_t offset, Placed& p) {
  Slice<const u8> v = p.at(b, offset);
  auto got = str::from_utf8(v);
  std::optional<RefError> want = ref_validate(b);
  SCOPED_TRACE("offset " + std::to_string(offset) + ", input " + debug(str::lossy::Utf8Lossy::from_bytes(v)));
  // Fatal, because the code below takes error() or value() according to the reference's verdict.
  ASSERT_EQ(got.is_ok(), !want.has_value());
  if (want) {
    EXPECT_EQ(got.error().valid_up_to(), want->valid_up_to);
    EXPECT_EQ(got.error().error_len().is_some(), want->error_len.has_value());
    if (want->error_len) EXPECT_EQ(*got.error().error_len(), *want->error_len);
  } else {
    // Same address as the input: the validated text is a view, not a copy.
    EXPECT_EQ(got.value().data(), reinterpret_cast<const char*>(v.data()));
    EXPECT_EQ(got.value().len(), b.size());
  }

  // The chunks: the reference's, and the first bad one is the error above.
  std::vector<RefChunk> chunks = ref_chunks(b);
  auto it = str::lossy::Utf8Lossy::from_bytes(v).chunks();
  size_t k = 0, pos = 0;
  while (auto c = it.next()) {
    // Stops before chunks[k] would be read out of range if the library yields too many chunks.
    ASSERT_LT(k, chunks.size());
    EXPECT_EQ(c->valid.len(), chunks[k].valid) << "chunk " << k;
    EXPECT_EQ(c->broken.len(), chunks[k].broken) << "chunk " << k;
    // pos sums the earlier chunk lengths, so this shows that the chunks follow one another without
    // gap or overlap.
    EXPECT_EQ(c->valid.data(), reinterpret_cast<const char*>(v.data()) + pos);
    if (k == 0 && want) {
      EXPECT_EQ(c->valid.len(), want->valid_up_to);
      if (want->error_len) EXPECT_EQ(c->broken.len(), *want->error_len);
      else EXPECT_EQ(pos + c->valid.len() + c->broken.len(), b.size());  // the rest is the bad part
    }
    pos += c->valid.len() + c->broken.len();
    ++k;
  }
  // Catches a library iterator that ends too early, which the loop alone would not notice.
  EXPECT_EQ(k, chunks.size());
  EXPECT_EQ(std::string_view(String::from_utf8_lossy(v).as_str()), ref_lossy(b));
}

// The word-at-a-time path must give the byte-wise answer wherever the input
// starts relative to a word and wherever the first non-ASCII byte lies.
TEST(Utf8Validation, FastPathAgreesAtEveryAlignmentAndPosition) {
  // Two of these are well-formed, so valid mixed text is covered too. E2 82 has no error length at
  // the very end of the input, but length 2 elsewhere, where an 'a' follows it.
  const Bytes inserts[] = {{0x80}, {0xC3, 0xA9}, {0xFF}, {0xE2, 0x82}, {0xF0, 0x9F, 0x98, 0x80}, {0xED, 0xA0, 0x80}};
  Placed p;
  for (size_t len : {15, 16, 17, 31, 32, 33, 64}) {
    for (size_t offset = 0; offset < 8; ++offset) {
      Bytes ascii(len, 'a');
      expect_agrees(ascii, offset, p);
      for (const Bytes& ins : inserts) {
        for (size_t at = 0; at + ins.size() <= len; ++at) {
          Bytes b = ascii;
          // Overwrites rather than inserts, so the length under test stays len.
          std::copy(ins.begin(), ins.end(), b.begin() + at);
          expect_agrees(b, offset, p);
          // A failed ASSERT only leaves expect_agrees, so the loops have to stop themselves.
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST(Utf8Validation, ValidationAndLossyDecodingAgreeOnRandomInput) {
  std::mt19937 rng(20210613);
  auto pick = [&](u32 lo, u32 hi) { return std::uniform_int_distribution<u32>(lo, hi)(rng); };
  auto encode = [](u32 c, Bytes& out) {
    char buf[4];
    usize n = str::encode_utf8(char32_t(c), buf);
    out.insert(out.end(), buf, buf + n);
  };
  auto scalar = [&]() -> u32 {
    switch (pick(0, 2)) {
      case 0: return pick(0x80, 0x7FF);
      case 1: {
        // The range is shortened by the 0x800 surrogates and values from D800 up are moved past
        // them: D7FF stays, D800 becomes E000 and F7FF becomes FFFF.
        u32 c = pick(0x800, 0xFFFF - 0x800);
        return c >= 0xD800 ? c + 0x800 : c;
      }
      default: return pick(0x10000, 0x10FFFF);
    }
  };
  // Bytes that begin no row, and leads followed by a byte just outside their row, such as E0 9F
  // below A0 or ED A0 above 9F.
  const Bytes edges[] = {{0xC0}, {0xC1}, {0xE0, 0x80}, {0xE0, 0x9F}, {0xED, 0xA0}, {0xED, 0xBF}, {0xF0, 0x80},
                         {0xF0, 0x8F}, {0xF4, 0x90}, {0xF5}, {0xF8}, {0xFE}, {0xFF}, {0xBF}};
  Placed p;
  for (int iter = 0; iter < 40000; ++iter) {
    Bytes b;
    // A lower bound: the last piece may run over it, to 103 bytes at most (79 + 24), which still
    // fits Placed at offset 7. Zero gives the empty input.
    size_t target = pick(0, 80);
    while (b.size() < target) {
      switch (pick(0, 9)) {
        case 0: case 1: case 2: {
          size_t run = pick(1, 24);
          for (size_t k = 0; k < run; ++k) b.push_back(u8(pick(0, 0x7F)));
          break;
        }
        case 3: case 4: encode(scalar(), b); break;
        case 5: {  // a truncated sequence
          Bytes full;
          encode(pick(0, 1) ? pick(0x800, 0xD7FF) : pick(0x10000, 0x10FFFF), full);
          // Keeps the lead byte and drops at least the last one. The next piece may happen to
          // supply the missing continuation bytes; the reference then judges the result as it
          // stands.
          b.insert(b.end(), full.begin(), full.begin() + pick(1, u32(full.size()) - 1));
          break;
        }
        case 6: b.push_back(u8(pick(0x80, 0xFF))); break;
        case 7: {
          const Bytes& e = edges[pick(0, std::size(edges) - 1)];
          b.insert(b.end(), e.begin(), e.end());
          break;
        }
        case 8: b.push_back(u8(pick(0x80, 0xBF))); break;
        default: b.push_back(u8(pick(0, 0xFF))); break;
      }
    }
    expect_agrees(b, pick(0, 7), p);
    if (HasFailure()) return;
  }
}

}  // namespace
