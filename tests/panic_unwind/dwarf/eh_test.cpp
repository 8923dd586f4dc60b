// The exception-table reader on hand-made tables: every pointer encoding, the
// call-site lookup, and tables that are cut short or use encodings it does not know.
// The byte reader under it is tested in dwarf_reader_test.cpp.
//
// The personality routine looks up a return address minus one (the call, not the
// instruction after it). The library's catch point depends on that: its call-site
// entry ends exactly at the return address of the guarded call, so every catch in
// tests/std/panic_test.cpp goes through that rule.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "zorv/panic_unwind/dwarf/eh.hpp"

using namespace zorv;
using namespace zorv::panic_unwind::dwarf;
using eh::EHAction;

namespace {

constexpr usize FUNC = 0x10000, TEXT = 0x20000, DATA = 0x30000;

eh::LsdaContext context(usize ip, usize func_start = FUNC) {
  return {ip, func_start, [](void*) { return TEXT; }, [](void*) { return DATA; }, nullptr};
}

void put_uleb(std::vector<u8>& out, u64 v) {
  do {
    u8 b = v & 0x7f;
    v >>= 7;
    out.push_back(v ? (b | 0x80) : b);
  } while (v);
}
template <class T>
Option<T> some(T v) {
  return Some(v);
}
template <class T>
void put(std::vector<u8>& out, T v) {
  u8 b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.insert(out.end(), b, b + sizeof(T));
}

}  // namespace

TEST(ReadEncodedPointer, EveryValueFormatAndBase) {
  struct Case {
    u8 encoding;
    std::vector<u8> bytes;
    usize expected;  // with `pc_relative`, relative to the value's first byte
    bool pc_relative = false;
  } cases[] = {
      {0x00, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}, 0x1122334455667788},
      {0x01, {0xe5, 0x8e, 0x26}, 624485},
      {0x02, {0xfe, 0xff}, 0xfffe},
      {0x03, {0xfc, 0xff, 0xff, 0xff}, 0xfffffffc},
      {0x04, {0x01, 0, 0, 0, 0, 0, 0, 0x80}, 0x8000000000000001},
      {0x09, {0x7f}, usize(-1)},
      {0x0A, {0xfe, 0xff}, usize(-2)},
      {0x0B, {0xfc, 0xff, 0xff, 0xff}, usize(-4)},
      {0x0C, {0xf8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, usize(-8)},
      {0x1B, {0xf0, 0xff, 0xff, 0xff}, usize(-16), true},
      {0x11, {0x20}, 0x20, true},
      {0x23, {0x10, 0, 0, 0}, TEXT + 0x10},
      {0x33, {0x10, 0, 0, 0}, DATA + 0x10},
      {0x3B, {0xff, 0xff, 0xff, 0xff}, DATA - 1},
      {0x43, {0x10, 0, 0, 0}, FUNC + 0x10},
      {0x4A, {0xff, 0xff}, FUNC - 1},
  };
  for (const Case& c : cases) {
    DwarfReader r(c.bytes.data(), c.bytes.data() + c.bytes.size());
    auto got = eh::read_encoded_pointer(r, context(0), c.encoding);
    ASSERT_TRUE(got.is_ok()) << std::hex << int(c.encoding);
    usize want = c.pc_relative ? reinterpret_cast<usize>(c.bytes.data()) + c.expected : c.expected;
    EXPECT_EQ(got.value(), want) << std::hex << int(c.encoding);
    EXPECT_EQ(r.ptr(), c.bytes.data() + c.bytes.size()) << std::hex << int(c.encoding);
  }
}

TEST(ReadEncodedPointer, IndirectPcRelativeSigned4ReadsTheWordItPointsAt) {
  // [word][pad][value]: the value is the (negative) distance back to the word.
  alignas(8) u8 buf[24] = {};
  const usize word = 0x0123456789abcdef;
  std::memcpy(buf, &word, 8);
  i32 offset = -16;
  std::memcpy(buf + 16, &offset, 4);
  DwarfReader r(buf + 16, buf + 20);
  auto got = eh::read_encoded_pointer(r, context(0), 0x9B);
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(got.value(), word);
}

TEST(ReadEncodedPointer, AlignedSkipsToTheNextWord) {
  alignas(8) u8 buf[16] = {0xAA};
  const u64 word = 0x1122334455667788;
  std::memcpy(buf + 8, &word, 8);
  for (usize start : {1, 5, 7}) {
    DwarfReader r(buf + start, buf + 16);
    auto got = eh::read_encoded_pointer(r, context(0), 0x50);
    ASSERT_TRUE(got.is_ok()) << start;
    EXPECT_EQ(got.value(), word);
    EXPECT_EQ(r.ptr(), buf + 16);
  }
  DwarfReader at_word(buf + 8, buf + 16);
  EXPECT_EQ(eh::read_encoded_pointer(at_word, context(0), 0x50).value(), word);
}

TEST(ReadEncodedPointer, UnsupportedEncodingsAndShortInputFail) {
  const u8 bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  for (u8 encoding : {0xFF, 0x05, 0x06, 0x07, 0x08, 0x0D, 0x0E, 0x0F, 0x53, 0x63, 0x73, 0xE3}) {
    DwarfReader r(bytes, bytes + 8);
    EXPECT_TRUE(eh::read_encoded_pointer(r, context(0), encoding).is_err()) << std::hex << int(encoding);
  }
  // Function-relative without a function start.
  DwarfReader r(bytes, bytes + 8);
  EXPECT_TRUE(eh::read_encoded_pointer(r, context(0, 0), 0x43).is_err());
  // Too few bytes for the format.
  for (u8 encoding : {0x00, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x0C}) {
    DwarfReader one(bytes, bytes + 1);
    EXPECT_TRUE(eh::read_encoded_pointer(one, context(0), encoding).is_err()) << std::hex << int(encoding);
  }
}

namespace {

struct Site {
  u64 start, len, lpad, action;
};

// A table with the given call-site encoding (ULEB128 or udata4), optional landing-pad
// base (udata4) and an optional type table offset.
std::vector<u8> table(u8 cs_encoding, std::vector<Site> sites, Option<u32> lp_start = None,
                      bool with_ttype = false) {
  std::vector<u8> out;
  if (lp_start) {
    out.push_back(0x03);
    put<u32>(out, *lp_start);
  } else {
    out.push_back(0xFF);
  }
  if (with_ttype) {
    out.push_back(0x9B);
    put_uleb(out, 300);  // two bytes, skipped
  } else {
    out.push_back(0xFF);
  }
  out.push_back(cs_encoding);
  std::vector<u8> cs;
  for (const Site& s : sites) {
    for (u64 v : {s.start, s.len, s.lpad}) {
      if (cs_encoding == 0x01) put_uleb(cs, v);
      else put<u32>(cs, u32(v));
    }
    put_uleb(cs, s.action);
  }
  put_uleb(out, cs.size());
  out.insert(out.end(), cs.begin(), cs.end());
  out.insert(out.end(), {0x00, 0x00});  // an action record, never read
  return out;
}

Result<EHAction, eh::LsdaError> lookup(const std::vector<u8>& t, usize ip) {
  return eh::find_eh_action(t.data(), context(ip), t.data() + t.size());
}

}  // namespace

TEST(FindEhAction, CallSiteLookupInBothEncodings) {
  const std::vector<Site> sites = {
      {0x10, 0x10, 0x80, 0},  // cleanup
      {0x20, 0x08, 0, 0},     // no landing pad
      {0x30, 0x10, 0x90, 1},  // catch
      {0x40, 0x04, 0x94, 3},  // catch (any non-zero action)
  };
  const EHAction none{EHAction::None, 0};
  struct Case {
    usize offset;
    EHAction expected;
  } cases[] = {
      {0x00, none},
      {0x0f, none},
      {0x10, {EHAction::Cleanup, FUNC + 0x80}},
      {0x1f, {EHAction::Cleanup, FUNC + 0x80}},
      {0x20, none},  // landing pad 0: no handler
      {0x27, none},
      {0x28, none},  // between entries
      {0x30, {EHAction::Catch, FUNC + 0x90}},
      {0x3f, {EHAction::Catch, FUNC + 0x90}},
      {0x43, {EHAction::Catch, FUNC + 0x94}},
      {0x44, none},  // past the last entry: None, not Terminate
      {0x1000, none},
  };
  for (u8 encoding : {u8(0x01), u8(0x03)}) {
    for (bool ttype : {false, true}) {
      std::vector<u8> t = table(encoding, sites, None, ttype);
      for (const Case& c : cases) {
        auto got = lookup(t, FUNC + c.offset);
        ASSERT_TRUE(got.is_ok()) << int(encoding) << " @" << c.offset;
        EXPECT_EQ(got.value(), c.expected) << "encoding " << int(encoding) << " ttype " << ttype << " @0x"
                                           << std::hex << c.offset;
      }
    }
  }
}

TEST(FindEhAction, LandingPadBaseAndMissingTable) {
  std::vector<u8> t = table(0x01, {{0x0, 0x10, 0x8, 0}}, Some(u32(0x900000)));
  auto got = lookup(t, FUNC + 4);
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(got.value(), (EHAction{EHAction::Cleanup, 0x900008}));
  auto no_table = eh::find_eh_action(nullptr, context(FUNC));
  ASSERT_TRUE(no_table.is_ok());
  EXPECT_EQ(no_table.value().kind, EHAction::None);
}

TEST(FindEhAction, UnsupportedCallSiteEncodingIsAnError) {
  std::vector<u8> t = table(0x03, {{0x10, 0x10, 0x80, 0}});
  t[2] = 0x05;
  EXPECT_TRUE(lookup(t, FUNC + 0x10).is_err());
  EXPECT_TRUE(lookup(t, FUNC).is_err());  // the entry is read before it is compared
}

TEST(FindEhAction, EveryTruncationIsAnError) {
  for (u8 encoding : {u8(0x01), u8(0x03)}) {
    std::vector<u8> t = table(encoding, {{0x10, 0x10, 0x80, 0}, {0x200, 0x10, 0x300, 1}}, Some(u32(0x100)), true);
    const usize full = t.size() - 2;  // without the action record
    for (usize len = 1; len < full; ++len) {
      std::vector<u8> cut(t.begin(), t.begin() + long(len));
      // In the first entry too: a call-site table longer than the bytes left is an
      // error before any entry is read, even one that is still whole.
      for (usize ip : {FUNC + 0x15, FUNC + 0x205}) {
        auto got = eh::find_eh_action(cut.data(), context(ip), cut.data() + cut.size());
        EXPECT_TRUE(got.is_err()) << "encoding " << int(encoding) << " cut at " << len << " ip 0x" << std::hex << ip;
      }
    }
  }
}

TEST(FindEhAction, RandomTablesNeverReadOutsideTheirBytes) {
  // A header of random shape with a direct call-site encoding (an indirect one would
  // dereference whatever address the bytes make), then random bytes, cut anywhere.
  // Under AddressSanitizer a read past the buffer fails the test; the answer itself
  // may be anything.
  std::mt19937 rng(11);
  const u8 encodings[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x09, 0x0A, 0x0B, 0x0C, 0x13, 0x1B, 0x23, 0x33, 0x43, 0x50, 0x05, 0xFF};
  usize ok = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<u8> bytes;
    if (rng() % 2) {
      bytes.push_back(0x03);
      put<u32>(bytes, u32(rng()));
    } else {
      bytes.push_back(0xFF);
    }
    if (rng() % 2) {
      bytes.push_back(0x01);
      bytes.push_back(u8(rng() % 128));
    } else {
      bytes.push_back(0xFF);
    }
    bytes.push_back(encodings[rng() % std::size(encodings)]);
    bytes.push_back(u8(rng() % 40));
    for (usize n = rng() % 40; n > 0; --n) bytes.push_back(u8(rng()));
    usize n = 1 + rng() % bytes.size();
    std::unique_ptr<u8[]> exact(new u8[n]);  // exactly n bytes for the sanitizer
    std::memcpy(exact.get(), bytes.data(), n);
    ok += eh::find_eh_action(exact.get(), context(FUNC + rng() % 64), exact.get() + n).is_ok();
  }
  EXPECT_GT(ok, 0u);
}
