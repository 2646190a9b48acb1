#include "base/wide_vectors.h"

namespace qvx {
namespace {

bool ProcessorHasAvx2() {
  __builtin_cpu_init();  // this may run before the run-time library's own start-up
  return __builtin_cpu_supports("avx2");
}

bool WideVectors = ProcessorHasAvx2();

}  // namespace

bool UseWideVectors(bool allow) {
  const bool before = WideVectors;
  WideVectors = allow && ProcessorHasAvx2();
  return before;
}

bool WideVectorsInUse() {
  return WideVectors;
}

}  // namespace qvx
