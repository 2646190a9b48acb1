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
#include <vector>

#include "engine/remap_core.h"

namespace qvx {

extern RemapJobRecord RemapJob;

// Engine.ProjectionMode values: the mapping of the next RemapImage run.
inline constexpr int kProjectSphereToFisheye = 0;
inline constexpr int kProjectRotate = 1;
inline constexpr int kProjectLensScale = 2;
inline constexpr int kProjectUniformScale = 4;

// Fills the destination of `job` by the mapping of Engine.ProjectionMode. A mode other
// than the four above maps nothing: the destination is left as it was.
void RemapImage(const RemapJobRecord& job);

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
// Mode 4: MapUniformScale (engine/remap_core.h).

// Mode 0 over a grid of pixels with offsets dx = x - cx, dy = y - cy, for loops that map
// every pixel: the sines and cosines of longitude are computed once per column and those
// of latitude once per row, and Map(x, y) equals MapSphereToFisheye(dx, dy) bit for bit.
//
// The mapping is mirror-symmetric across the middle column: the column with offset -dx
// maps to (-ox, oy). MirrorOf(x) names that column when the sines and cosines computed
// for the two columns are exactly mirrored (the rest of the arithmetic then is too), so
// a loop may map one column of each pair and take the other's offset from it.
class SphereGrid {
 public:
  SphereGrid(int width, int height, float cx, float cy);

  SourceOffset Map(int x, int y) const {
    const float a = sin_lon_[x] * sin_lat_[y];
    const float b = cos_lat_[y];
    const float c = cos_lon_[x] * sin_lat_[y];
    const float m = std::sqrt(a * a + b * b);
    const float q = std::atan(m / c);
    return {a * scale_x_ * q / m, b * scale_y_ * q / m};
  }
  // The mirror column of x, or -1 when x has none (or is its own).
  int MirrorOf(int x) const { return mirror_[x]; }

 private:
  float scale_x_, scale_y_;
  std::vector<float> sin_lon_, cos_lon_, sin_lat_, cos_lat_;
  std::vector<int> mirror_;
};

// Runs `visit(x, offset)` for every column x = 0..width-1 of row y, each column once,
// mapping only one column of each mirror pair.
template <typename Visit>
void MapSphereRow(const SphereGrid& grid, int width, int y, const Visit& visit) {
  for (int x = 0; x < width; ++x) {
    const int mirror = grid.MirrorOf(x);
    if (mirror >= 0 && mirror < x) continue;  // visited with its mirror
    const SourceOffset o = grid.Map(x, y);
    visit(x, o);
    if (mirror > x) visit(mirror, SourceOffset{-o.ox, o.oy});
  }
}

}  // namespace qvx
