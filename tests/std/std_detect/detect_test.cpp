/*
 * Checks x86 feature detection, first on made-up processors and then on the real one. A test fills
 * a FakeCpu with register values, and its detect() passes two callbacks and itself as their
 * context to the library. The Initializer that comes back is a set of feature bits, which names_of
 * turns into names for comparison. The fake also records which leaves were asked for and how often
 * XCR0 was read, so tests can show that something was not touched. The closing tests use the
 * process-wide cache, which a first check_for fills.
 */
#include "zorv/std/std_detect/detect.hpp"

#include "zorv/alloc/fmt.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace detect = zorv::std_detect::detect;
using detect::Feature;
using detect::cache::Initializer;
using detect::os::CpuidResult;
using detect::os::CpuSource;
using zorv::u32;
using zorv::u64;

// A made-up processor: CPUID answers by (leaf, sub-leaf), zero for anything not set,
// and a fixed XCR0.
struct FakeCpu {
  std::map<std::pair<u32, u32>, CpuidResult> leaves;
  u64 xcr0 = 0;
  // Counted because XGETBV may be executed only when the operating system has enabled it; tests
  // require 0 or exactly 1.
  int xgetbv_calls = 0;
  // Each distinct (leaf, sub-leaf) requested, including those with no entry in `leaves`.
  std::set<std::pair<u32, u32>> asked;

  // Static with a context pointer, because CpuSource holds plain function pointers that cannot
  // carry an object.
  static CpuidResult cpuid(void* ctx, u32 leaf, u32 sub) {
    auto* self = static_cast<FakeCpu*>(ctx);
    self->asked.insert({leaf, sub});
    auto it = self->leaves.find({leaf, sub});
    // Uses find so that a question about an unset leaf does not add an entry.
    return it == self->leaves.end() ? CpuidResult{0, 0, 0, 0} : it->second;
  }
  static u64 xgetbv(void* ctx, u32 xcr) {
    auto* self = static_cast<FakeCpu*>(ctx);
    ++self->xgetbv_calls;
    return xcr == 0 ? self->xcr0 : 0;
  }
  // Creates the entry with all registers zero if it is not there yet, so a test can set a single
  // field and leave the others at zero.
  CpuidResult& leaf(u32 l, u32 sub = 0) { return leaves[{l, sub}]; }

  // CPUID gives the vendor text in the order EBX, EDX, ECX: "GenuineIntel" is split into "Genu",
  // "ineI" and "ntel". The array size of 13 demands exactly 12 characters plus the terminator,
  // which is not copied.
  void set_vendor(const char (&name)[13]) {
    CpuidResult& r = leaf(0);
    std::memcpy(&r.ebx, name, 4);
    std::memcpy(&r.edx, name + 4, 4);
    std::memcpy(&r.ecx, name + 8, 4);
  }

  Initializer detect() {
    CpuSource src{&FakeCpu::cpuid, &FakeCpu::xgetbv, this};
    return detect::os::detect_features_from(src);
  }
};

constexpr u32 XSAVE = 1u << 26, OSXSAVE = 1u << 27;
// 0xE7 is 0x7 with bits 5, 6 and 7 added; the AVX-512 features need all of them.
constexpr u64 XCR0_AVX = 0x7, XCR0_AVX512 = 0xE7;

// A processor that reports every bit in every register the detection reads.
FakeCpu everything(const char (&vendor)[13], u32 max_leaf, u64 xcr0) {
  FakeCpu cpu;
  cpu.set_vendor(vendor);
  cpu.leaf(0).eax = max_leaf;
  cpu.leaf(1) = {~0u, ~0u, ~0u, ~0u};
  // EAX of leaf 7 is the highest sub-leaf and not a set of flags, so it is 1 to make sub-leaf 1
  // readable.
  cpu.leaf(7) = {1, ~0u, ~0u, ~0u};
  cpu.leaf(7, 1) = {~0u, ~0u, ~0u, ~0u};
  cpu.leaf(13, 1) = {~0u, ~0u, ~0u, ~0u};
  // In the same way this is the highest extended leaf; it must be at least 0x80000001 for the next
  // entry to be read.
  cpu.leaf(0x80000000u).eax = 0x80000008u;
  cpu.leaf(0x80000001u) = {~0u, ~0u, ~0u, ~0u};
  cpu.xcr0 = xcr0;
  return cpu;
}

std::set<std::string> names_of(Initializer f) {
  std::set<std::string> out;
  // Goes through the library's own list of features, so a bit set at an index that belongs to no
  // feature would not show up here.
  for (Feature feat : detect::features())
    if (f.test(feat.index())) out.insert(std::string(std::string_view(Feature::to_str(feat))));
  return out;
}

const std::set<std::string> AVX512_NAMES = {
    "avx512f",    "avx512cd",     "avx512er",   "avx512pf",         "avx512bw",   "avx512dq",
    "avx512vl",   "avx512ifma",   "avx512vbmi", "avx512vpopcntdq",  "avx512vbmi2", "avx512gfni",
    "avx512vaes", "avx512vpclmulqdq", "avx512vnni", "avx512bitalg", "avx512bf16", "avx512vp2intersect"};

}  // namespace

TEST(StdDetect, FeatureNamesAndOrder) {
  EXPECT_EQ(std::string_view(Feature::to_str(Feature::aes)), "aes");
  EXPECT_EQ(std::string_view(Feature::to_str(Feature::sse4_1)), "sse4.1");
  EXPECT_EQ(Feature(Feature::sse4_1).index(), 10);
  EXPECT_EQ(std::string_view(Feature::to_str(Feature::avx512bf16)), "avx512bf16");
  EXPECT_EQ(Feature(Feature::avx512bf16).index(), 32);
  EXPECT_EQ(std::string_view(Feature::to_str(Feature::rtm)), "rtm");
  EXPECT_EQ(Feature(Feature::rtm).index(), 48);

  std::set<std::string> seen;
  int expected = 0;
  // `expected` rises by one per feature, so the list must be in index order, start at 0 and have
  // no gaps.
  for (Feature f : detect::features()) {
    EXPECT_EQ(f.index(), expected++);
    seen.insert(std::string(std::string_view(Feature::to_str(f))));
  }
  EXPECT_EQ(expected, 49);
  EXPECT_EQ(seen.size(), 49u);  // no name twice

  // "sse4.1" has 6 characters, so a width of 8 adds two spaces: padding applies to a feature as it
  // does to text.
  EXPECT_EQ(std::string_view(zorv::format("[{:<8}]", Feature(Feature::sse4_1))), "[sse4.1  ]");

  // Looking up a name works at compile time, as a static_assert demands.
  static_assert(Feature::named("sse4.2") == Feature::sse4_2);
  static_assert(Feature::named("avx512vp2intersect") == Feature::avx512vp2intersect);
  static_assert(Feature::named("rtm").index() == 48);
}

TEST(StdDetect, HighestLeafZeroMeansNoFeatures) {
  // Every feature bit is set but the highest leaf is 0, so the detection has to stop before it
  // reads any of them.
  FakeCpu cpu = everything("GenuineIntel", 0, XCR0_AVX512);
  EXPECT_EQ(cpu.detect(), Initializer::default_());
  EXPECT_EQ(cpu.xgetbv_calls, 0);

  // Stored in the cache, the empty set is the two initialised marks and tests false.
  detect::cache::CacheWords w = detect::cache::encode(Initializer::default_());
  // Bit 63 marks a word as filled. Without it, a processor with no features would store 0 and look
  // like a cache that was never written.
  EXPECT_EQ(w.words[0], u64(1) << 63);
  EXPECT_EQ(w.words[1], u64(1) << 63);
  // A word has room for 63 features beside its mark, hence the division by 63.
  for (Feature f : detect::features()) EXPECT_FALSE(detect::cache::test_word(w.words[f.index() / 63], f.index()));
}

TEST(StdDetect, CacheWordLayout) {
  Initializer f;
  f.set(0);
  f.set(48);
  f.set(62);
  f.set(63);
  detect::cache::CacheWords w = detect::cache::encode(f);
  // Indexes 0, 48 and 62 stay in word 0. Index 63 moves on: 63 / 63 is word 1 and 63 % 63 is bit
  // 0.
  EXPECT_EQ(w.words[0], (u64(1) << 63) | (u64(1) << 62) | (u64(1) << 48) | 1);
  EXPECT_EQ(w.words[1], (u64(1) << 63) | 1);  // feature 63 is bit 0 of word 1
  EXPECT_TRUE(detect::cache::test_word(w.words[1], 63));
  EXPECT_FALSE(detect::cache::test_word(w.words[0], 61));
}

// A processor reporting everything, on an operating system saving all states, has
// every feature; with an Intel vendor text all but the two AMD-only ones.
TEST(StdDetect, EveryFeatureHasASource) {
  std::set<std::string> all;
  for (Feature f : detect::features()) all.insert(std::string(std::string_view(Feature::to_str(f))));
  // Comparing with the full list catches a feature that was given a name and an index but is never
  // set by the detection.
  EXPECT_EQ(names_of(everything("AuthenticAMD", 13, XCR0_AVX512).detect()), all);
  EXPECT_EQ(names_of(everything("HygonGenuine", 13, XCR0_AVX512).detect()), all);
  std::set<std::string> intel = all;
  // These two are reported only for the AMD and Hygon vendor texts, even though the Intel
  // processor here has their bits set too.
  intel.erase("sse4a");
  intel.erase("tbm");
  EXPECT_EQ(names_of(everything("GenuineIntel", 13, XCR0_AVX512).detect()), intel);
}

// Each feature comes from exactly its documented bit: a processor reporting that one
// bit (with the operating-system conditions met) has that one feature.
TEST(StdDetect, EachFeatureFromItsBit) {
  enum Reg { EAX, EBX, ECX, EDX };
  // Where one feature's bit lives: CPUID leaf and sub-leaf, register and bit number. `reg` also
  // serves as the index into `regs` below, so the enum and that array must keep the same order.
  struct Source {
    const char* name;
    u32 leaf, sub;
    Reg reg;
    u32 bit;
  };
  const Source sources[] = {
      {"aes", 1, 0, ECX, 25},          {"pclmulqdq", 1, 0, ECX, 1},       {"rdrand", 1, 0, ECX, 30},
      {"tsc", 1, 0, EDX, 4},           {"mmx", 1, 0, EDX, 23},            {"sse", 1, 0, EDX, 25},
      {"sse2", 1, 0, EDX, 26},         {"sse3", 1, 0, ECX, 0},            {"ssse3", 1, 0, ECX, 9},
      {"sse4.1", 1, 0, ECX, 19},       {"sse4.2", 1, 0, ECX, 20},         {"f16c", 1, 0, ECX, 29},
      {"popcnt", 1, 0, ECX, 23},       {"cmpxchg16b", 1, 0, ECX, 13},     {"fxsr", 1, 0, EDX, 24},
      {"rdseed", 7, 0, EBX, 18},       {"sha", 7, 0, EBX, 29},            {"bmi1", 7, 0, EBX, 3},
      {"bmi2", 7, 0, EBX, 8},          {"adx", 7, 0, EBX, 19},            {"rtm", 7, 0, EBX, 11},
      {"lzcnt", 0x80000001u, 0, ECX, 5}, {"sse4a", 0x80000001u, 0, ECX, 6}, {"tbm", 0x80000001u, 0, ECX, 21},
      {"xsaveopt", 13, 1, EAX, 0},     {"xsavec", 13, 1, EAX, 1},         {"xsaves", 13, 1, EAX, 3},
      {"avx", 1, 0, ECX, 28},          {"fma", 1, 0, ECX, 12},            {"avx2", 7, 0, EBX, 5},
      {"avx512f", 7, 0, EBX, 16},      {"avx512dq", 7, 0, EBX, 17},       {"avx512ifma", 7, 0, EBX, 21},
      {"avx512pf", 7, 0, EBX, 26},     {"avx512er", 7, 0, EBX, 27},       {"avx512cd", 7, 0, EBX, 28},
      {"avx512bw", 7, 0, EBX, 30},     {"avx512vl", 7, 0, EBX, 31},       {"avx512vbmi", 7, 0, ECX, 1},
      {"avx512vbmi2", 7, 0, ECX, 6},   {"avx512gfni", 7, 0, ECX, 8},      {"avx512vaes", 7, 0, ECX, 9},
      {"avx512vpclmulqdq", 7, 0, ECX, 10}, {"avx512vnni", 7, 0, ECX, 11}, {"avx512bitalg", 7, 0, ECX, 12},
      {"avx512vpopcntdq", 7, 0, ECX, 14}, {"avx512vp2intersect", 7, 0, EDX, 8}, {"avx512bf16", 7, 1, EAX, 5},
  };
  std::set<std::string> covered;
  for (const Source& s : sources) {
    // A fresh processor for each row, so no bit carries over from the one before. The AMD vendor
    // text lets sse4a and tbm count, and the highest leaves are set so that each leaf in the table
    // may be read.
    FakeCpu cpu;
    cpu.set_vendor("AuthenticAMD");
    cpu.leaf(0).eax = 13;
    cpu.leaf(7).eax = 1;
    cpu.leaf(0x80000000u).eax = 0x80000008u;
    cpu.xcr0 = XCR0_AVX512;
    CpuidResult& r = cpu.leaf(s.leaf, s.sub);
    u32* regs[] = {&r.eax, &r.ebx, &r.ecx, &r.edx};
    *regs[s.reg] |= 1u << s.bit;
    // XSAVE + OSXSAVE enable the wide-register features and report xsave itself.
    cpu.leaf(1).ecx |= XSAVE | OSXSAVE;
    std::set<std::string> got = names_of(cpu.detect());
    // xsave is always present because of the two enabling bits, so it is taken out before
    // comparing with the single expected name.
    got.erase("xsave");
    EXPECT_EQ(got, std::set<std::string>{s.name}) << s.name;
    covered.insert(s.name);
  }
  // The table must cover the 49 features less xsave. A row repeated in place of another would make
  // the set smaller.
  EXPECT_EQ(covered.size(), 48u);  // all but xsave, which the conditions above cover
}

TEST(StdDetect, NoAvxStateMeansNoWideRegisterFeatures) {
  // 0x3 lacks bit 2, the AVX state, so the wide-register features must be dropped although their
  // CPUID bits are all set.
  FakeCpu cpu = everything("GenuineIntel", 13, 0x3);  // x87 and SSE state only
  std::set<std::string> got = names_of(cpu.detect());
  EXPECT_EQ(cpu.xgetbv_calls, 1);
  for (const char* name : {"avx", "avx2", "fma", "xsave", "xsaveopt", "xsavec", "xsaves"})
    EXPECT_FALSE(got.count(name)) << name;
  for (const std::string& name : AVX512_NAMES) EXPECT_FALSE(got.count(name)) << name;
  // These do not depend on XCR0 and must remain, f16c among them.
  for (const char* name : {"f16c", "sse4.2", "aes", "popcnt", "bmi2", "lzcnt", "rdseed"})
    EXPECT_TRUE(got.count(name)) << name;
}

TEST(StdDetect, AvxStateWithoutAvx512State) {
  // Each value has the AVX state but only part of bits 5 to 7: 0x27 lacks 6 and 7, 0x67 lacks 7,
  // and 0xC7 lacks 5. One absent bit is enough to rule out all of AVX-512.
  for (u64 xcr0 : {XCR0_AVX, XCR0_AVX | 0x20, XCR0_AVX | 0x60, XCR0_AVX | 0xC0}) {
    std::set<std::string> got = names_of(everything("GenuineIntel", 13, xcr0).detect());
    for (const char* name : {"avx", "avx2", "fma", "xsave", "xsaveopt"}) EXPECT_TRUE(got.count(name)) << name;
    for (const std::string& name : AVX512_NAMES) EXPECT_FALSE(got.count(name)) << name << " xcr0=" << xcr0;
  }
}

TEST(StdDetect, XcrIsReadOnlyWithXsaveAndOsxsave) {
  // Neither bit, or just one of the two; both are required before XCR0 is read.
  for (u32 flags : {0u, XSAVE, OSXSAVE}) {
    FakeCpu cpu = everything("AuthenticAMD", 13, XCR0_AVX512);
    cpu.leaf(1).ecx &= ~(XSAVE | OSXSAVE);
    cpu.leaf(1).ecx |= flags;
    std::set<std::string> got = names_of(cpu.detect());
    // On a real processor XGETBV faults unless OSXSAVE is set, so the call itself must not happen,
    // whatever is done with its result.
    EXPECT_EQ(cpu.xgetbv_calls, 0);
    EXPECT_FALSE(got.count("avx"));
    EXPECT_FALSE(got.count("xsave"));
    EXPECT_TRUE(got.count("sse4a"));
  }
}

TEST(StdDetect, LeavesBeyondTheHighestAreNotAsked) {
  FakeCpu cpu = everything("GenuineIntel", 6, XCR0_AVX512);
  std::set<std::string> got = names_of(cpu.detect());
  // The fake would have answered with every bit set. Real processors may answer a leaf above their
  // highest with data from another leaf, so not asking is the only sound course.
  EXPECT_FALSE(cpu.asked.count({7, 0}));
  EXPECT_FALSE(cpu.asked.count({13, 1}));
  for (const char* name : {"avx2", "bmi1", "sha", "rtm", "xsaveopt", "avx512f"}) EXPECT_FALSE(got.count(name)) << name;
  // avx and xsave need just leaf 1 and XCR0, so a highest leaf of 6 does not affect them.
  EXPECT_TRUE(got.count("avx"));
  EXPECT_TRUE(got.count("xsave"));

  // A highest leaf of exactly 7 still reads leaf 7, and no leaf above it.
  FakeCpu seven = everything("GenuineIntel", 7, XCR0_AVX512);
  got = names_of(seven.detect());
  EXPECT_TRUE(seven.asked.count({7, 0}));
  EXPECT_FALSE(seven.asked.count({13, 1}));
  // avx512bf16 belongs to this list because it comes from sub-leaf 1 of leaf 7, not from a higher
  // leaf.
  for (const char* name : {"avx2", "bmi1", "sha", "rtm", "avx512f", "avx512bf16"}) EXPECT_TRUE(got.count(name)) << name;
  EXPECT_FALSE(got.count("xsaveopt"));  // leaf 13

  // No extended leaves: lzcnt is not read from leaf 0x80000001.
  FakeCpu no_ext = everything("AuthenticAMD", 13, XCR0_AVX512);
  no_ext.leaf(0x80000000u).eax = 0;
  got = names_of(no_ext.detect());
  EXPECT_FALSE(no_ext.asked.count({0x80000001u, 0}));
  for (const char* name : {"lzcnt", "sse4a", "tbm"}) EXPECT_FALSE(got.count(name)) << name;

  // avx512bf16 needs leaf 7 to report its sub-leaf 1.
  FakeCpu no_sub = everything("GenuineIntel", 13, XCR0_AVX512);
  no_sub.leaf(7).eax = 0;
  got = names_of(no_sub.detect());
  EXPECT_FALSE(got.count("avx512bf16"));
  // Only what comes from the sub-leaf is lost; avx512f is in sub-leaf 0.
  EXPECT_TRUE(got.count("avx512f"));
}

// On this machine, against the kernel's flags and the compiler's own detection.
TEST(StdDetect, ThisMachineAgreesWithProcCpuinfoAndTheCompiler) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  std::set<std::string> flags;
  while (std::getline(in, line)) {
    // The first "flags" line is enough, and reading stops there. The words after the colon become
    // the set.
    if (line.rfind("flags", 0) == 0) {
      std::istringstream words(line.substr(line.find(':') + 1));
      for (std::string w; words >> w;) flags.insert(w);
      break;
    }
  }
  // Without this, a system with no such line would be compared with an empty set and fail on every
  // feature it has.
  ASSERT_FALSE(flags.empty());
  // The kernel's names differ in places: sse3 is "pni", lzcnt is "abm", sha is "sha_ni" and
  // cmpxchg16b is "cx16".
  const std::pair<Feature, const char*> pairs[] = {
      {Feature::sse2, "sse2"},     {Feature::ssse3, "ssse3"},      {Feature::sse4_1, "sse4_1"},
      {Feature::sse4_2, "sse4_2"}, {Feature::sse3, "pni"},         {Feature::avx, "avx"},
      {Feature::avx2, "avx2"},     {Feature::fma, "fma"},          {Feature::aes, "aes"},
      {Feature::pclmulqdq, "pclmulqdq"}, {Feature::popcnt, "popcnt"}, {Feature::bmi1, "bmi1"},
      {Feature::bmi2, "bmi2"},     {Feature::adx, "adx"},          {Feature::rdrand, "rdrand"},
      {Feature::rdseed, "rdseed"}, {Feature::sha, "sha_ni"},       {Feature::f16c, "f16c"},
      {Feature::xsave, "xsave"},   {Feature::xsaveopt, "xsaveopt"}, {Feature::xsavec, "xsavec"},
      {Feature::xsaves, "xsaves"}, {Feature::lzcnt, "abm"},        {Feature::sse4a, "sse4a"},
      {Feature::avx512f, "avx512f"}, {Feature::avx512bw, "avx512bw"}, {Feature::cmpxchg16b, "cx16"},
      {Feature::fxsr, "fxsr"},     {Feature::mmx, "mmx"},          {Feature::tsc, "tsc"},
  };
  // The kernel hides the random-number instructions on processors with a known
  // erratum (some AMD parts lose "rdseed"), while CPUID still reports them: for
  // those a flag the kernel shows must be detected, not the other way round.
  const std::set<std::string> kernel_may_hide = {"rdrand", "rdseed"};
  for (const auto& [feature, flag] : pairs) {
    const bool shown = flags.count(flag) == 1;
    // Skipped only when the kernel does not show the flag; when it does, the comparison below
    // still applies.
    if (kernel_may_hide.count(flag) && !shown) continue;
    EXPECT_EQ(detect::check_for(feature), shown) << Feature::to_str(feature).data() << " / " << flag;
  }

  // The compiler's builtin returns an int that may be any nonzero value, so it is turned into a
  // bool before the comparison.
  EXPECT_EQ(ZORV_IS_X86_FEATURE_DETECTED("sse4.2"), bool(__builtin_cpu_supports("sse4.2")));
  EXPECT_EQ(ZORV_IS_X86_FEATURE_DETECTED("avx"), bool(__builtin_cpu_supports("avx")));
  EXPECT_EQ(ZORV_IS_X86_FEATURE_DETECTED("avx2"), bool(__builtin_cpu_supports("avx2")));
  EXPECT_EQ(ZORV_IS_X86_FEATURE_DETECTED("avx512f"), bool(__builtin_cpu_supports("avx512f")));
  EXPECT_EQ(ZORV_IS_X86_FEATURE_DETECTED("bmi2"), bool(__builtin_cpu_supports("bmi2")));
  EXPECT_EQ(ZORV_IS_X86_FEATURE_DETECTED("popcnt"), bool(__builtin_cpu_supports("popcnt")));
  EXPECT_EQ(ZORV_IS_X86_FEATURE_DETECTED("fma"), bool(__builtin_cpu_supports("fma")));
  EXPECT_EQ(zorv::is_x86_feature_detected(Feature::sse4a), bool(__builtin_cpu_supports("sse4a")));
  EXPECT_TRUE(ZORV_IS_X86_FEATURE_DETECTED("sse2"));  // part of x86-64 itself
}

TEST(StdDetect, CacheIsFilledOnceWithTheSameWords) {
  // This call comes first because it fills the cache; the words loaded below could otherwise still
  // be unset.
  bool sse2 = detect::check_for(Feature::sse2);
  EXPECT_TRUE(sse2);
  u64 w0 = detect::cache::CACHE[0].load();
  u64 w1 = detect::cache::CACHE[1].load();
  EXPECT_NE(w0 & (u64(1) << 63), 0u);
  // All 49 feature indexes are below 63, so word 1 holds nothing but its mark.
  EXPECT_EQ(w1, u64(1) << 63);
  EXPECT_EQ(w0, detect::cache::encode(detect::os::detect_features()).words[0]);

  // Threads racing to detect store the same values.
  std::vector<std::thread> threads;
  // Sized before the threads start. Each one writes only its own slot, so no lock is needed and
  // the vector never reallocates.
  std::vector<detect::cache::CacheWords> results(4);
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { results[i] = detect::cache::detect_and_initialize(); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    EXPECT_EQ(r.words[0], w0);
    EXPECT_EQ(r.words[1], w1);
  }
  // Detecting again must leave the shared cache as it was.
  EXPECT_EQ(detect::cache::CACHE[0].load(), w0);
}
