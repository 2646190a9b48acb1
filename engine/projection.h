// The projection of the fisheye squares into their rectangles, and the corrections that
// steer it (distances, angle range, lens factors, rotate angles).
#pragma once

namespace qvx {

void UpdateProjectionScales();
void ApplyStitchAdjustments();
void ResetStitchAdjustments();
void InitStitchState();
void ProjectFisheyesPreview();
void ProjectFisheyesFull();

}  // namespace qvx
