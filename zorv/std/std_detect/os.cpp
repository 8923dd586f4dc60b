/*
 * Turns raw CPUID and XGETBV answers into a feature set. The leaves are first read into local
 * words that stay zero when a leaf is not offered, so most bit tests need no leaf check of their
 * own. Features tied to saved register state are then added in nested steps, with AVX-512 inside
 * the AVX condition, and the vendor-specific ones come last. The processor is reached only through
 * the source's function pointers, so the same rules serve real and described processors.
 */
#include "zorv/std/std_detect/os.hpp"

#include <cstring>

#include "zorv/std/std_detect/arch.hpp"

namespace zorv::std_detect::detect::os {

namespace {

using arch::Feature;

// ECX is loaded along with EAX because leaves such as 7 and 13 choose their data by sub-leaf.
CpuidResult native_cpuid(void*, u32 leaf, u32 sub_leaf) {
  CpuidResult r;
  __asm__ volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(sub_leaf));
  return r;
}

// XGETBV raises an invalid-opcode fault unless the operating system has enabled XSAVE, so the
// caller must test OSXSAVE first. The 64-bit register comes back split, with its high half in EDX.
u64 native_xgetbv(void*, u32 xcr) {
  u32 eax, edx;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(xcr));
  return (u64(edx) << 32) | eax;
}

// `n` must be below 32, as a larger shift of a 32-bit word is undefined.
constexpr bool bit(u32 word, u32 n) { return ((word >> n) & 1) != 0; }

}  // namespace

// The context is null because both native functions ignore it.
CpuSource native_source() { return CpuSource{&native_cpuid, &native_xgetbv, nullptr}; }

cache::Initializer detect_features() { return detect_features_from(native_source()); }

cache::Initializer detect_features_from(const CpuSource& src) {
  cache::Initializer value = cache::Initializer::default_();
  auto cpuid = [&](u32 leaf, u32 sub_leaf) { return src.cpuid(src.context, leaf, sub_leaf); };
  // Only ever adds to the set, so a false test never clears a feature and the order of the calls
  // does not matter.
  auto enable = [&](bool present, Feature f) {
    if (present) value.set(f.index());
  };

  // Leaf 0: the highest standard leaf and the vendor text (EBX, EDX, ECX).
  CpuidResult leaf0 = cpuid(0, 0);
  u32 max_basic_leaf = leaf0.eax;
  // Leaf 1 holds the first feature bits; without it the set stays empty.
  if (max_basic_leaf == 0) return value;
  char vendor[12];
  // The 12 bytes get no terminating null, so the vendor test at the end compares a fixed length.
  std::memcpy(vendor, &leaf0.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.edx, 4);
  std::memcpy(vendor + 8, &leaf0.ecx, 4);

  CpuidResult leaf1 = cpuid(1, 0);
  u32 proc_info_ecx = leaf1.ecx;
  u32 proc_info_edx = leaf1.edx;

  u32 ext_ebx = 0, ext_ecx = 0, ext_edx = 0, ext_max_sub_leaf = 0;
  // Some processors answer a leaf above their maximum with data of another leaf, so asking without
  // this check could turn unrelated bits into features.
  if (max_basic_leaf >= 7) {
    CpuidResult leaf7 = cpuid(7, 0);
    ext_max_sub_leaf = leaf7.eax;
    ext_ebx = leaf7.ebx;
    ext_ecx = leaf7.ecx & 0xFFFF;
    ext_edx = leaf7.edx;
  }

  u32 ext_proc_ecx = 0;
  if (cpuid(0x80000000u, 0).eax != 0) ext_proc_ecx = cpuid(0x80000001u, 0).ecx;

  enable(bit(proc_info_ecx, 25), Feature::aes);
  enable(bit(proc_info_ecx, 1), Feature::pclmulqdq);
  enable(bit(proc_info_ecx, 30), Feature::rdrand);
  enable(bit(proc_info_edx, 4), Feature::tsc);
  enable(bit(proc_info_edx, 23), Feature::mmx);
  enable(bit(proc_info_edx, 25), Feature::sse);
  enable(bit(proc_info_edx, 26), Feature::sse2);
  enable(bit(proc_info_ecx, 0), Feature::sse3);
  enable(bit(proc_info_ecx, 9), Feature::ssse3);
  enable(bit(proc_info_ecx, 19), Feature::sse4_1);
  enable(bit(proc_info_ecx, 20), Feature::sse4_2);
  enable(bit(proc_info_ecx, 29), Feature::f16c);
  enable(bit(proc_info_ecx, 23), Feature::popcnt);
  enable(bit(proc_info_ecx, 13), Feature::cmpxchg16b);
  enable(bit(proc_info_edx, 24), Feature::fxsr);
  enable(bit(ext_ebx, 18), Feature::rdseed);
  enable(bit(ext_ebx, 29), Feature::sha);
  enable(bit(ext_ebx, 3), Feature::bmi1);
  enable(bit(ext_ebx, 8), Feature::bmi2);
  enable(bit(ext_ebx, 19), Feature::adx);
  enable(bit(ext_ebx, 11), Feature::rtm);
  enable(bit(ext_proc_ecx, 5), Feature::lzcnt);

  // The wide registers are usable only when the operating system saves their state:
  // XSAVE and OSXSAVE in CPUID, then the SSE and AVX states (bits 1 and 2) in XCR0.
  if (bit(proc_info_ecx, 26) && bit(proc_info_ecx, 27)) {
    u64 xcr0 = src.xgetbv(src.context, 0);
    constexpr u64 SSE_AVX_STATE = 0x6;
    constexpr u64 AVX512_STATE = 0xE0;  // opmask, upper ZMM halves, ZMM16-31
    // Comparing with the whole mask requires both states, not just one. XCR0 = 0x3 has bit 1 but
    // not bit 2, so nothing in this block is reported, xsave included.
    if ((xcr0 & SSE_AVX_STATE) == SSE_AVX_STATE) {
      enable(bit(proc_info_ecx, 26), Feature::xsave);
      if (max_basic_leaf >= 13) {
        u32 xsave_eax = cpuid(13, 1).eax;
        enable(bit(xsave_eax, 0), Feature::xsaveopt);
        enable(bit(xsave_eax, 1), Feature::xsavec);
        enable(bit(xsave_eax, 3), Feature::xsaves);
      }
      enable(bit(proc_info_ecx, 28), Feature::avx);
      enable(bit(proc_info_ecx, 12), Feature::fma);
      enable(bit(ext_ebx, 5), Feature::avx2);

      // XCR0 = 0x7 passes the outer test but gives 0 here, so avx2 can be reported without any
      // AVX-512 feature; 0xE7 passes both.
      if ((xcr0 & AVX512_STATE) == AVX512_STATE) {
        // Each extension is taken from its own bit and none implies another, so a caller that
        // needs several must test each.
        enable(bit(ext_ebx, 16), Feature::avx512f);
        enable(bit(ext_ebx, 17), Feature::avx512dq);
        enable(bit(ext_ebx, 21), Feature::avx512ifma);
        enable(bit(ext_ebx, 26), Feature::avx512pf);
        enable(bit(ext_ebx, 27), Feature::avx512er);
        enable(bit(ext_ebx, 28), Feature::avx512cd);
        enable(bit(ext_ebx, 30), Feature::avx512bw);
        enable(bit(ext_ebx, 31), Feature::avx512vl);
        enable(bit(ext_ecx, 1), Feature::avx512vbmi);
        enable(bit(ext_ecx, 6), Feature::avx512vbmi2);
        enable(bit(ext_ecx, 8), Feature::avx512gfni);
        enable(bit(ext_ecx, 9), Feature::avx512vaes);
        enable(bit(ext_ecx, 10), Feature::avx512vpclmulqdq);
        enable(bit(ext_ecx, 11), Feature::avx512vnni);
        enable(bit(ext_ecx, 12), Feature::avx512bitalg);
        enable(bit(ext_ecx, 14), Feature::avx512vpopcntdq);
        enable(bit(ext_edx, 8), Feature::avx512vp2intersect);
        if (max_basic_leaf >= 7 && ext_max_sub_leaf >= 1)
          enable(bit(cpuid(7, 1).eax, 5), Feature::avx512bf16);
      }
    }
  }

  // sse4a and tbm exist only on AMD and Hygon processors; other vendors may report
  // unrelated meanings in these bits.
  if (std::memcmp(vendor, "AuthenticAMD", 12) == 0 || std::memcmp(vendor, "HygonGenuine", 12) == 0) {
    enable(bit(ext_proc_ecx, 6), Feature::sse4a);
    enable(bit(ext_proc_ecx, 21), Feature::tbm);
  }

  return value;
}

}  // namespace zorv::std_detect::detect::os
