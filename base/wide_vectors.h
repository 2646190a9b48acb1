// The one switch for the program's 256-bit kernels.
//
// Where the processor has AVX2 (and the bit instructions BMI1, BMI2 and LZCNT that come with
// it), the kernels that have a wide form (the resamplers' run kernels, the arctangents of the
// sphere mapping, the circle detection's row merge, the JPEG writer's transform and band
// coder) use it; each wide form does the narrow form's operations lane by lane, so the bytes
// are the same either way.
#pragma once

namespace qvx {

// For tests: false keeps every kernel to its narrow form, true allows the wide forms where
// the processor has them; returns the previous setting.
bool UseWideVectors(bool allow);
// Whether the kernels take their 256-bit forms.
bool WideVectorsInUse();

}  // namespace qvx
