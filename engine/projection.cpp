#include "engine/projection.h"

namespace qvx {

// Pending: the projection lands with its own change.
void UpdateProjectionScales() {}
void ApplyStitchAdjustments() {}
void ResetStitchAdjustments() {}
void InitStitchState() {}
void ProjectFisheyesPreview() {}
void ProjectFisheyesFull() {}

}  // namespace qvx
