// Detection of the CPU features of the running processor and operating system from
// CPUID and, for register states the operating system must save, XCR0 (XGETBV).
//
// `detect_features_from` runs the same rules over any source of CPUID and XGETBV
// results, so made-up processors can be described in tests.
//
// avx512bf16 is read from CPUID leaf 7 sub-leaf 1, EAX bit 5, queried only when leaf 7
// sub-leaf 0 reports (in EAX) at least one further sub-leaf, and reported only under
// the same operating-system conditions as the other AVX-512 features.
#pragma once

#include "zorv/std/std_detect/cache.hpp"

namespace zorv::std_detect::detect::os {

struct CpuidResult {
  u32 eax;
  u32 ebx;
  u32 ecx;
  u32 edx;
};

// Where detection gets its processor reports from.
struct CpuSource {
  // CPUID with EAX = leaf and ECX = sub_leaf.
  CpuidResult (*cpuid)(void* context, u32 leaf, u32 sub_leaf);
  // XGETBV with ECX = xcr; only asked for when CPUID reports XSAVE and OSXSAVE.
  u64 (*xgetbv)(void* context, u32 xcr);
  void* context;
};

// The processor itself.
CpuSource native_source();

// The feature set of the running processor and operating system.
cache::Initializer detect_features();

// The feature set that `source` describes.
ZORV_API cache::Initializer detect_features_from(const CpuSource& source);

}  // namespace zorv::std_detect::detect::os
