#include "base/wide_vectors.h"

#include <cpuid.h>

namespace qvx {
namespace {

// LZCNT (ABM), bit 5 of ECX in the extended leaf 0x80000001. Asked of the processor
// directly: not every compiler's __builtin_cpu_supports knows the name (clang 14 does not).
bool ProcessorHasLzcnt() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
}

// AVX2, and the bit instructions (BMI1, BMI2, LZCNT) that every processor with AVX2 also
// has and the JPEG writer's wide band coder is compiled for.
bool ProcessorHasWideForms() {
  __builtin_cpu_init();  // this may run before the run-time library's own start-up
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && ProcessorHasLzcnt();
}

bool WideVectors = ProcessorHasWideForms();

}  // namespace

bool UseWideVectors(bool allow) {
  const bool before = WideVectors;
  WideVectors = allow && ProcessorHasWideForms();
  return before;
}

bool WideVectorsInUse() {
  return WideVectors;
}

}  // namespace qvx
