/*
 * Decides at run time whether the vector pixel forms run. Processor support is probed once, on the
 * first call, and kept in function statics, while two atomic switches let tests turn each form
 * off. The wide forms also need the eight-pixel ones, so switching those off stops both. Without
 * ORX_PIXEL_VECTORS both probes answer false.
 */
#include "base/pixelVectors.h"

#include <atomic>

#ifdef ORX_PIXEL_VECTORS
#include <cpuid.h>
#endif

namespace orx {

namespace {

std::atomic<bool> enabled{true};
std::atomic<bool> wideEnabled{true};

#ifdef ORX_PIXEL_VECTORS
// F16C is read from CPUID leaf 1, since clang's __builtin_cpu_supports does not know it.
bool processorHasThem() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // The eight-pixel forms are compiled for the pair F16C and AVX2.
  const bool f16c = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0;
  return f16c && __builtin_cpu_supports("avx2");
}
bool processorHasWideOnes() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
}
#else
bool processorHasThem() { return false; }
bool processorHasWideOnes() { return false; }
#endif

}  // namespace

bool pixelVectorsUsable() {
  static const bool has = processorHasThem();
  return has && enabled.load(std::memory_order_relaxed);
}

void setPixelVectorsEnabled(bool on) { enabled = on; }

bool widePixelVectorsUsable() {
  static const bool has = processorHasWideOnes();
  return has && pixelVectorsUsable() && wideEnabled.load(std::memory_order_relaxed);
}

void setWidePixelVectorsEnabled(bool on) { wideEnabled = on; }

}  // namespace orx
