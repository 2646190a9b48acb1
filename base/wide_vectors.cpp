#include "base/wide_vectors.h"

namespace qvx {
namespace {

// AVX2, and the bit instructions (BMI1, BMI2, LZCNT) that every processor with AVX2 also
// has and the JPEG writer's wide band coder is compiled for.
bool ProcessorHasWideForms() {
  __builtin_cpu_init();  // this may run before the run-time library's own start-up
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("lzcnt");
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
