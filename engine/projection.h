// The projection of the fisheye squares into their rectangles, and the corrections that
// steer it (distances, angle range, lens factors, rotate angles).
//
// Two forms of one mapping (MapSphereToFisheye, engine/remap.h):
// - the preview: nearest pixel, every rectangle pixel written, square k -> WorkRect k,
//   one evaluation per pixel for all chosen rectangles, then ComposePanorama;
// - the full projection: RemapImage (cubic) square k -> WorkRect k, committed back into
//   the square, placed into the panorama; the corrections then go back to neutral.
// Which rectangles: all of them (three, or two in the two-fisheye build) until the first
// full projection of a set (ProjectionDone 0) or in multi mode, else the one in WorkArea;
// the two-fisheye preview always takes both.
#pragma once

namespace qvx {

// PixelsPerRadian = 2 S / AngleRange (the three-fisheye PanoramaWidth; the two-fisheye
// panorama is narrower, its projection the same), RadiansPerPixel = 1 / PixelsPerRadian,
// FisheyeScaleY/X = PixelsPerRadian / DistanceVert/Horz; each a 32-bit float.
void UpdateProjectionScales();

// Limits the distances to 0.01..2.0 and AngleRange to 1.0..2 pi (a NaN goes to the
// neutral 1.0), recomputes the scales, shows the distances in the three tools panels
// with "Ready" on the stitch button, and runs the preview.
void ApplyStitchAdjustments();

// After a commit: rotate angles 0, distances, angle range and lens factors 1.0, the
// scales recomputed and the three tools panels' read-outs showing it.
void ResetStitchAdjustments();

// The stitch state after the work images were set up: the viewer's source and start
// values, single mode, brightness 127, the rectangle positions from the settings,
// WorkArea 2, neutral rotation, zoom and lens factors; from the second set on the tools
// panels' read-outs, step labels and brightness trackbars too.
void InitStitchState();

void ProjectFisheyesPreview();

// Busy while it runs; shows " Stitching" (first projection of a set) or " transform" in
// the status field, whose width RemapImage turns into a progress bar.
void ProjectFisheyesFull();

}  // namespace qvx
