// Checks every generated Unicode table against the data files in tools/data for
// every code point, read here by a parser of its own (independent of the
// generator), plus the documented spot checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zorv/core/char/methods.hpp"
#include "zorv/core/unicode/printable.hpp"
#include "zorv/core/unicode/unicode_data.hpp"

namespace {

using namespace zorv;
// One past the last code point, U+10FFFF. It sizes the per-code-point vectors, so a code point
// below it is a valid index, and the sweeps run over surrogates and unassigned places too.
constexpr u32 kCodeSpace = 0x110000;

std::filesystem::path data_dir() {
  // tests/core/unicode/this_file -> repository root
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "tools" /
         "data" / "unicode-13.0.0";
}

// Returns what is left of each line after the '#' comment and trailing blanks are cut; lines with
// nothing left are dropped. An unreadable file marks the test failed but still returns an empty
// list, because EXPECT_TRUE does not stop the caller.
std::vector<std::string> data_lines(const std::string& rel) {
  std::ifstream in(data_dir() / rel);
  EXPECT_TRUE(in.good()) << "cannot read " << (data_dir() / rel);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// One flag per code point.
std::vector<bool> read_set(std::initializer_list<const char*> rels) {
  // Starts all false, so a code point that no file names counts as lacking the property. Several
  // files add up to their union.
  std::vector<bool> set(kCodeSpace, false);
  for (const char* rel : rels) {
    for (const std::string& line : data_lines(rel)) {
      u32 a, b;
      // "0041..005A" gives a = 0x41 and b = 0x5A, both included. A line without dots is a single
      // code point: substr up to npos takes it whole, and b becomes a.
      size_t dots = line.find("..");
      a = std::stoul(line.substr(0, dots), nullptr, 16);
      b = dots == std::string::npos ? a : std::stoul(line.substr(dots + 2), nullptr, 16);
      for (u32 cp = a; cp <= b; ++cp) set[cp] = true;
    }
  }
  return set;
}

// Code point -> mapping (unused places 0), from "CODE; MAPPED..." lines.
std::vector<unicode::conversions::Mapping> read_case(const char* rel) {
  std::vector<unicode::conversions::Mapping> map(kCodeSpace);
  // Characters without a line of their own map to themselves, which is also what the tables must
  // answer for them.
  for (u32 cp = 0; cp < kCodeSpace; ++cp) map[cp] = {{char32_t(cp), 0, 0}};
  size_t entries = 0;
  for (const std::string& line : data_lines(rel)) {
    // For "0130; 0069 0307" getline takes the key and the semicolon, then each >> skips blanks and
    // reads one hex number, giving {0x69, 0x307, 0}.
    std::istringstream in(line);
    std::string key, semicolon_stripped, v;
    std::getline(in, key, ';');
    u32 k = std::stoul(key, nullptr, 16);
    unicode::conversions::Mapping m{{0, 0, 0}};
    int n = 0;
    while (in >> v) m.chars[n++] = char32_t(std::stoul(v, nullptr, 16));
    EXPECT_TRUE(n >= 1 && n <= 3) << line;
    map[k] = m;
    ++entries;
  }
  // Too few entries would leave the map nearly pure identity, so the amount read is checked apart
  // from the comparison.
  EXPECT_GT(entries, 1000u) << rel;
  return map;
}

// One row of the property test. The initializer_list does not own its array: it lives as long as
// the Property built in place with braces, so a copy must not outlive the original.
struct Property {
  const char* name;
  bool (*lookup)(char32_t);
  std::initializer_list<const char*> files;
  bool (*predicate)(char32_t);  // the char_ function with its ASCII shortcut, if any
};

// Gives the call the exact bool(char32_t) signature that the lookup pointer in Property needs.
bool cc_lookup(char32_t c) { return unicode::cc::lookup(c); }

TEST(UnicodeTables, EveryPropertyAgreesWithTheDataAtEveryCodePoint) {
  const Property props[] = {
      {"Alphabetic", unicode::alphabetic::lookup, {"properties/Alphabetic.txt"}, char_::is_alphabetic},
      {"Case_Ignorable", unicode::case_ignorable::lookup, {"properties/Case_Ignorable.txt"}, char_::is_case_ignorable},
      {"Cased", unicode::cased::lookup, {"properties/Cased.txt"}, char_::is_cased},
      {"Grapheme_Extend", unicode::grapheme_extend::lookup, {"properties/Grapheme_Extend.txt"},
       char_::is_grapheme_extended},
      {"Lowercase", unicode::lowercase::lookup, {"properties/Lowercase.txt"}, char_::is_lowercase},
      {"Uppercase", unicode::uppercase::lookup, {"properties/Uppercase.txt"}, char_::is_uppercase},
      {"White_Space", unicode::white_space::lookup, {"properties/White_Space.txt"}, char_::is_whitespace},
      {"Numeric", unicode::n::lookup,
       {"general_category/Nd.txt", "general_category/Nl.txt", "general_category/No.txt"}, char_::is_numeric},
      {"Cc", cc_lookup, {"general_category/Cc.txt"}, char_::is_control},
  };
  for (const Property& p : props) {
    // Numeric lists three files, so its expected set is the union of Nd, Nl and No.
    std::vector<bool> want = read_set(p.files);
    size_t wrong = 0;
    for (u32 cp = 0; cp < kCodeSpace; ++cp) {
      bool got = p.lookup(char32_t(cp));
      bool via_char = p.predicate(char32_t(cp));
      // The raw table and the char_ function are each held against the data, so a wrong ASCII
      // shortcut shows even where the table is right.
      if (got != want[cp] || via_char != want[cp]) {
        // Only the first five mismatches are printed, since a broken table could give over a
        // million; the count goes on and is reported after the sweep.
        if (++wrong <= 5)
          ADD_FAILURE() << p.name << " U+" << std::hex << cp << ": data " << want[cp] << ", lookup " << got
                        << ", char_ function " << via_char;
      }
    }
    EXPECT_EQ(wrong, 0u) << p.name;
  }
}

// Compares whole mappings, all three places included, so a stray character after the end of a
// short mapping is a mismatch as well.
TEST(UnicodeTables, CaseMappingsAgreeWithTheDataAtEveryCodePoint) {
  struct {
    const char* file;
    unicode::conversions::Mapping (*table)(char32_t);
    unicode::conversions::Mapping (*with_ascii_path)(char32_t);
  } cases[] = {
      {"case/lowercase.txt", unicode::conversions::to_lower, char_::lower_mapping},
      {"case/uppercase.txt", unicode::conversions::to_upper, char_::upper_mapping},
  };
  for (const auto& c : cases) {
    std::vector<unicode::conversions::Mapping> want = read_case(c.file);
    size_t wrong = 0;
    for (u32 cp = 0; cp < kCodeSpace; ++cp) {
      if (c.table(char32_t(cp)) != want[cp] || c.with_ascii_path(char32_t(cp)) != want[cp]) {
        if (++wrong <= 5) ADD_FAILURE() << c.file << " U+" << std::hex << cp;
      }
    }
    EXPECT_EQ(wrong, 0u) << c.file;
  }
}

TEST(UnicodeTables, PrintabilityAgreesWithTheGeneralCategoriesAtEveryCodePoint) {
  // Not printable: Cc, Cf, Cs, Co, Cn, Zl, Zp, and Zs except the space.
  std::vector<bool> hidden =
      read_set({"general_category/Cc.txt", "general_category/Cf.txt", "general_category/Cs.txt",
                "general_category/Co.txt", "general_category/Cn.txt", "general_category/Zl.txt",
                "general_category/Zp.txt", "general_category/Zs.txt"});
  // The space is itself in Zs, so it has to be cleared after the union is built.
  hidden[0x20] = false;
  size_t wrong = 0;
  for (u32 cp = 0; cp < kCodeSpace; ++cp) {
    // The two flags have opposite meanings, so equality is the error: printable and hidden, or
    // neither.
    if (unicode::printable::is_printable(char32_t(cp)) == hidden[cp]) {
      if (++wrong <= 5) ADD_FAILURE() << "U+" << std::hex << cp << " printable should be " << !hidden[cp];
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(UnicodeTables, WhiteSpaceIsExactlyTheDocumentedSet) {
  std::vector<u32> expected = {0x9, 0xA, 0xB, 0xC, 0xD, 0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029,
                               0x202F, 0x205F, 0x3000};
  // These eleven join the fourteen above for 25 in all. Sorting is needed because the sweep
  // collects in ascending order and vectors compare place by place.
  for (u32 c = 0x2000; c <= 0x200A; ++c) expected.push_back(c);
  std::sort(expected.begin(), expected.end());
  std::vector<u32> got;
  for (u32 cp = 0; cp < kCodeSpace; ++cp)
    if (unicode::white_space::lookup(char32_t(cp))) got.push_back(cp);
  EXPECT_EQ(got, expected);
}

TEST(UnicodeTables, PropertyCountsAndTitlecase) {
  size_t lower = 0, upper = 0;
  for (u32 cp = 0; cp < kCodeSpace; ++cp) {
    lower += unicode::lowercase::lookup(char32_t(cp));
    upper += unicode::uppercase::lookup(char32_t(cp));
  }
  // These totals are fixed here rather than read from the data files, so moving to data with other
  // totals means updating them by hand.
  EXPECT_EQ(lower, 2344u);
  EXPECT_EQ(upper, 1911u);
  // U+01C5 (Dž, titlecase) is cased but neither lower nor upper case.
  EXPECT_FALSE(unicode::lowercase::lookup(U'\u01C5'));
  EXPECT_FALSE(unicode::uppercase::lookup(U'\u01C5'));
  EXPECT_TRUE(unicode::cased::lookup(U'\u01C5'));
}

TEST(UnicodeTables, ValuesOutsideTheCodeSpaceHaveNoProperty) {
  // The first value past the end, the two sides of the 21-bit limit, and the largest u32.
  for (u32 v : {0x110000u, 0x1FFFFFu, 0x200000u, 0xFFFFFFFFu}) {
    char32_t c = char32_t(v);
    EXPECT_FALSE(unicode::alphabetic::lookup(c)) << std::hex << v;
    EXPECT_FALSE(unicode::white_space::lookup(c)) << std::hex << v;
    EXPECT_FALSE(unicode::lowercase::lookup(c)) << std::hex << v;
    EXPECT_FALSE(unicode::printable::is_printable(c)) << std::hex << v;
    // Case mapping has no failure result: a value outside the code space comes back unchanged.
    EXPECT_EQ(unicode::conversions::to_upper(c), (unicode::conversions::Mapping{{c, 0, 0}}));
  }
}

TEST(UnicodeTables, PrintabilitySpotChecks) {
  struct {
    char32_t c;
    bool printable;
  } cases[] = {
      {U'A', true},         {U'\uFFFD', true},      {0x7F, false},           {0x80, false},
      {U'\u00A0', false},   {U'\u00AD', false},     {0x0378, false},         {0xFFFF, false},
      {U'\U0001FAD0', true}, {0x1FAD7, false},      {U' ', true},            {U'\u3000', false},
      {U'\U00020000', true}, {0x2A6DE, false},      {U'\U0002A700', true},   {U'\U000E0100', true},
      {0xE01F0, false},     {0x10FFFF, false},      {U'\u0301', true},       {0xD800, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(unicode::printable::is_printable(c.c), c.printable) << "U+" << std::hex << u32(c.c);
}

TEST(UnicodeTables, MultiCharacterMappings) {
  using M = unicode::conversions::Mapping;
  EXPECT_EQ(unicode::conversions::to_lower(U'A'), (M{{U'a', 0, 0}}));
  // The dot above survives as a separate combining character, so one character becomes two.
  EXPECT_EQ(unicode::conversions::to_lower(U'\u0130'), (M{{U'i', U'\u0307', 0}}));
  // The table sees one character without its neighbours, so it gives the ordinary small sigma and
  // not the word-final U+03C2.
  EXPECT_EQ(unicode::conversions::to_lower(U'\u03A3'), (M{{U'\u03C3', 0, 0}}));
  EXPECT_EQ(unicode::conversions::to_upper(U'\u00DF'), (M{{U'S', U'S', 0}}));
  EXPECT_EQ(unicode::conversions::to_upper(U'\uFB00'), (M{{U'F', U'F', 0}}));
  // Fills all three places, leaving no zero to mark the end.
  EXPECT_EQ(unicode::conversions::to_upper(U'\u0390'), (M{{U'\u0399', U'\u0308', U'\u0301'}}));
  EXPECT_EQ(unicode::conversions::to_upper(U'1'), (M{{U'1', 0, 0}}));
}

}  // namespace
