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
// Every intermediate of the mappers is a 32-bit float; a sine, cosine or arctangent is the
// float nearest to its true value (base/nearest_trig.h). Rows are computed in bands over
// every core; the progress field and the message pump run on the calling thread, after
// every 128th row counted over the program's whole run (Engine.ProgressRowCounter), so
// the calls into the host are those of a row-by-row run.
#pragma once

#include <algorithm>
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
// Mode 1 over a run of columns x0..x0+count-1 (count <= kMaxRotateRun) of a row with
// offset dy, turned by `angle` radians: out[k] := the offset of column x0 + k, with
// dx = x0 + k - cx. The polar angles of the run are computed together; each offset equals
// MapRotate's for that angle.
inline constexpr int kMaxRotateRun = 256;
void MapRotateRun(float cx, float dy, float angle, int x0, int count, SourceOffset* out);
// Mode 2: scaled by Engine.LensFactorX, LensFactorY.
SourceOffset MapLensScale(float dx, float dy);
// Mode 4: MapUniformScale (engine/remap_core.h).

// Mode 0 over a grid of pixels with offsets dx = x - cx, dy = y - cy, for loops that map
// every pixel: the sines and cosines of longitude are computed once per column and those
// of latitude once per row, the arctangents of a run of columns together, and every
// offset equals MapSphereToFisheye(dx, dy) bit for bit.
//
// The mapping is mirror-symmetric across the middle column: the column with offset -dx
// maps to (-ox, oy). MirrorOf(x) names that column when the sines and cosines computed
// for the two columns are exactly mirrored (the rest of the arithmetic then is too), so
// only one column of each pair, a "mapped column", is computed.
class SphereGrid {
 public:
  // The most columns MapColumns computes in one call.
  static constexpr int kMaxRun = 256;

  SphereGrid(int width, int height, float cx, float cy);

  // The mapped columns in increasing order: every column that is not the mirror of a
  // lower one.
  int MappedCount() const { return static_cast<int>(mapped_.size()); }
  int MappedColumn(int i) const { return mapped_[i]; }
  // out[k] := the offset of pixel (MappedColumn(first + k), y) for k = 0..count-1,
  // count <= kMaxRun.
  void MapColumns(int y, int first, int count, SourceOffset* out) const;
  // The mirror column of x, or -1 when x has none (or is its own).
  int MirrorOf(int x) const { return mirror_[x]; }

 private:
  float scale_x_, scale_y_;
  std::vector<float> sin_lat_, cos_lat_;
  // Per mapped column.
  std::vector<int> mapped_;
  std::vector<float> sin_lon_, cos_lon_;
  std::vector<int> mirror_;
};

// Runs `visit(x, offset)` for every column x of row y, each column once.
template <typename Visit>
void MapSphereRow(const SphereGrid& grid, int y, const Visit& visit) {
  SourceOffset run[SphereGrid::kMaxRun];
  for (int first = 0; first < grid.MappedCount(); first += SphereGrid::kMaxRun) {
    const int count = std::min(SphereGrid::kMaxRun, grid.MappedCount() - first);
    grid.MapColumns(y, first, count, run);
    for (int k = 0; k < count; ++k) {
      const int x = grid.MappedColumn(first + k);
      visit(x, run[k]);
      const int mirror = grid.MirrorOf(x);
      if (mirror >= 0) visit(mirror, SourceOffset{-run[k].ox, run[k].oy});
    }
  }
}

// Runs `visit(x, offset)` for every column x = 0..width-1 of a row with offset dy under
// mode 1 with `angle`.
template <typename Visit>
void MapRotateRow(int width, float cx, float dy, float angle, const Visit& visit) {
  SourceOffset run[kMaxRotateRun];
  for (int x0 = 0; x0 < width; x0 += kMaxRotateRun) {
    const int count = std::min(kMaxRotateRun, width - x0);
    MapRotateRun(cx, dy, angle, x0, count, run);
    for (int k = 0; k < count; ++k)
      visit(x0 + k, run[k]);
  }
}

}  // namespace qvx
