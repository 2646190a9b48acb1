// RemapImage: the general inverse-mapping resampler with 4 x 4 cubic sampling.
//
// In:  a RemapJobRecord (destination and source geometry and first pixels) and
//      Engine.ProjectionMode, which picks the mapping of the run.
// Out: every destination pixel whose 4 x 4 source block lies inside the source gets the
//      cubic sample at the mapped point (blue, green, red; the fourth byte is kept); all
//      other destination pixels keep what they held.
//
// The mapping turns a destination pixel's offset (dx, dy) from the destination centre
// (width / 2 - 0.5, height / 2 - 0.5) into an offset (ox, oy) from the source centre.
// Every intermediate of the mappers is a 32-bit float. Rows are computed in bands over
// every core; the progress field and the message pump run on the calling thread, after
// every 128th row counted over the program's whole run (Engine.ProgressRowCounter), so
// the calls into the host are those of a row-by-row run.
#pragma once

#include <cmath>
#include <cstdint>

namespace qvx {

// The call record of RemapImage. Strides are in bytes; the pixel addresses are the first
// pixel (column 0 of row 0, the bottom row) of each picture. RemapImage only reads it.
// Source and destination must not overlap.
struct RemapJobRecord {
  int32_t DstWidth = 0;
  int32_t DstHeight = 0;
  int32_t DstStride = 0;
  uint32_t* DstPixels = nullptr;
  int32_t SrcWidth = 0;
  int32_t SrcHeight = 0;
  int32_t SrcStride = 0;
  const uint32_t* SrcPixels = nullptr;
  float Scale = 0.0f;
};

extern RemapJobRecord RemapJob;

// Engine.ProjectionMode values: the mapping of the next RemapImage run.
inline constexpr int kProjectSphereToFisheye = 0;
inline constexpr int kProjectRotate = 1;
inline constexpr int kProjectLensScale = 2;
inline constexpr int kProjectUniformScale = 4;

// Fills the destination of `job` by the mapping of Engine.ProjectionMode. A mode other
// than the four above maps nothing: the destination is left as it was.
void RemapImage(const RemapJobRecord& job);

// A source offset from the source centre, in pixels.
struct SourceOffset {
  float ox;
  float oy;
};

// Mode 0: the rectangle pixel at (dx, dy) as longitude and polar angle
// (Engine.RadiansPerPixel per pixel, the middle row the horizon) to a point of an
// equidistant fisheye scaled by Engine.FisheyeScaleX / FisheyeScaleY. The angle off the
// axis is the one-argument arctangent atan(m / c), so directions behind the camera fold
// onto the front.
SourceOffset MapSphereToFisheye(float dx, float dy);
// Mode 1: (dx, dy) turned counter-clockwise (y up) by the rotate angle of the rectangle
// in Engine.WorkArea; no turn when WorkArea names no rectangle.
SourceOffset MapRotate(float dx, float dy);
// Mode 2: scaled by Engine.LensFactorX, LensFactorY.
SourceOffset MapLensScale(float dx, float dy);
// Mode 4: scaled by `scale` (RemapJob.Scale).
SourceOffset MapUniformScale(float dx, float dy, float scale);

// Mode 0 from the sines and cosines of longitude and latitude, for loops that compute
// those once per column and per row: the same result as MapSphereToFisheye, bit for bit.
inline SourceOffset SphereToFisheye(float sinLon, float cosLon, float sinLat, float cosLat,
                                    float scaleX, float scaleY) {
  const float a = sinLon * sinLat;
  const float b = cosLat;
  const float c = cosLon * sinLat;
  const float m = std::sqrt(a * a + b * b);
  const float q = std::atan(m / c);
  return {a * scaleX * q / m, b * scaleY * q / m};
}

}  // namespace qvx
