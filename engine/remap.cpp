#include "engine/remap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "base/constants.h"
#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/cubic_sampler.h"
#include "engine/host.h"
#include "engine/state.h"

namespace qvx {

RemapJobRecord RemapJob;

SourceOffset MapSphereToFisheye(float dx, float dy) {
  const float lon = dx * Engine.RadiansPerPixel;
  const float lat = Engine.HalfPi - dy * Engine.RadiansPerPixel;
  return SphereToFisheye(std::sin(lon), std::cos(lon), std::sin(lat), std::cos(lat),
                         Engine.FisheyeScaleX, Engine.FisheyeScaleY);
}

namespace {

// The committed rotation's angle in radians: that of the rectangle in WorkArea.
float RotateAngleOfWorkArea() {
  const int rect = RectOfWorkArea(Engine.WorkArea);
  return rect == 0 ? 0.0f : Engine.FisheyeRotateAngle[rect - 1] * kDegToRadCommit;
}

SourceOffset RotateBy(float dx, float dy, float angle) {
  if (dx == 0.0f && dy == 0.0f) return {0.0f, 0.0f};
  const float r = std::sqrt(dx * dx + dy * dy);
  const float p = std::atan2(dy, dx);
  return {r * std::cos(p + angle), r * std::sin(p + angle)};
}

}  // namespace

SourceOffset MapRotate(float dx, float dy) {
  return RotateBy(dx, dy, RotateAngleOfWorkArea());
}

SourceOffset MapLensScale(float dx, float dy) {
  return {dx * Engine.LensFactorX, dy * Engine.LensFactorY};
}

SourceOffset MapUniformScale(float dx, float dy, float scale) {
  return {dx * scale, dy * scale};
}

namespace {

constexpr int kRowsPerPump = 128;
// Width in dialog units of the progress field when a run is complete.
constexpr int kProgressFullWidth = 112;
constexpr int kProgressHeight = 8;

template <typename T>
T* CellAt(T* first, ptrdiff_t strideBytes, ptrdiff_t row, ptrdiff_t col) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(first) + row * strideBytes) + col;
}

// Resamples destination rows y0..y1-1; `map(x, y)` gives the source offset of pixel (x, y).
template <typename Map>
void RemapRows(const RemapJobRecord& job, float sx0, float sy0, int y0, int y1, const Map& map) {
  const int64_t max_ix = int64_t{job.SrcWidth} - 3;
  const int64_t max_iy = int64_t{job.SrcHeight} - 3;
  for (int y = y0; y < y1; ++y) {
    uint32_t* dst_row = CellAt(job.DstPixels, job.DstStride, y, 0);
    for (int x = 0; x < job.DstWidth; ++x) {
      const SourceOffset o = map(x, y);
      const float sx = sx0 + o.ox;
      const float sy = sy0 + o.oy;
      const int32_t ix = RoundFloatToInt(sx);
      const int32_t iy = RoundFloatToInt(sy);
      // The block is columns ix-1..ix+2 and rows iy-1..iy+2; one outside the source
      // leaves the destination pixel as it was.
      if (ix < 1 || iy < 1 || ix > max_ix || iy > max_iy) continue;
      const float tx = sx - static_cast<float>(ix);
      const float ty = sy - static_cast<float>(iy);
      const uint32_t* block[4];
      for (int j = 0; j < 4; ++j)
        block[j] = CellAt(job.SrcPixels, job.SrcStride, iy - 1 + j, ix - 1);
      SampleCubic4x4Packed(dst_row + x, block, tx, ty);
    }
  }
}

// Runs rows y0..y1-1 in bands over every core.
template <typename Map>
void RemapRowsParallel(const RemapJobRecord& job, float sx0, float sy0, int y0, int y1,
                       const Map& map) {
  const int min_rows = std::max(1, 256 / std::max(1, job.DstWidth));
  ParallelBands(
      y1 - y0, [&](int b, int e) { RemapRows(job, sx0, sy0, y0 + b, y0 + e, map); }, min_rows);
}

// The progress field's width after row y of `height` rows.
int ProgressWidth(int y, int height) {
  if (height <= 1) return kProgressFullWidth;
  return RoundToInt(static_cast<long double>(kProgressFullWidth) * y / (height - 1));
}

}  // namespace

void RemapImage(const RemapJobRecord& job) {
  const float cx = static_cast<float>(job.DstWidth) / 2.0f - 0.5f;
  const float cy = static_cast<float>(job.DstHeight) / 2.0f - 0.5f;
  const float sx0 = static_cast<float>(job.SrcWidth) / 2.0f - 0.5f;
  const float sy0 = static_cast<float>(job.SrcHeight) / 2.0f - 0.5f;

  const int mode = Engine.ProjectionMode;
  const bool known_mode = mode == kProjectSphereToFisheye || mode == kProjectRotate ||
                          mode == kProjectLensScale || mode == kProjectUniformScale;
  // A source under 4 x 4 pixels has no block inside it: nothing is written, but the rows
  // still count for the progress field.
  const bool writes = known_mode && job.DstWidth > 0 && job.DstHeight > 0 && job.SrcWidth >= 4 &&
                      job.SrcHeight >= 4;

  // Mode 0's sines and cosines depend on the column or on the row alone.
  std::vector<float> sin_lon, cos_lon, sin_lat, cos_lat;
  if (writes && mode == kProjectSphereToFisheye) {
    const float rpp = Engine.RadiansPerPixel;
    sin_lon.resize(job.DstWidth);
    cos_lon.resize(job.DstWidth);
    for (int x = 0; x < job.DstWidth; ++x) {
      const float lon = (static_cast<float>(x) - cx) * rpp;
      sin_lon[x] = std::sin(lon);
      cos_lon[x] = std::cos(lon);
    }
    sin_lat.resize(job.DstHeight);
    cos_lat.resize(job.DstHeight);
    for (int y = 0; y < job.DstHeight; ++y) {
      const float lat = Engine.HalfPi - (static_cast<float>(y) - cy) * rpp;
      sin_lat[y] = std::sin(lat);
      cos_lat[y] = std::cos(lat);
    }
  }
  const float scale_x = Engine.FisheyeScaleX;
  const float scale_y = Engine.FisheyeScaleY;
  const float angle = RotateAngleOfWorkArea();

  auto run_rows = [&](int y0, int y1) {
    if (!writes) return;
    switch (mode) {
      case kProjectSphereToFisheye:
        RemapRowsParallel(job, sx0, sy0, y0, y1, [&](int x, int y) {
          return SphereToFisheye(sin_lon[x], cos_lon[x], sin_lat[y], cos_lat[y], scale_x, scale_y);
        });
        break;
      case kProjectRotate:
        RemapRowsParallel(job, sx0, sy0, y0, y1, [&](int x, int y) {
          return RotateBy(static_cast<float>(x) - cx, static_cast<float>(y) - cy, angle);
        });
        break;
      case kProjectLensScale:
        RemapRowsParallel(job, sx0, sy0, y0, y1, [&](int x, int y) {
          return MapLensScale(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
        });
        break;
      case kProjectUniformScale:
        RemapRowsParallel(job, sx0, sy0, y0, y1, [&](int x, int y) {
          return MapUniformScale(static_cast<float>(x) - cx, static_cast<float>(y) - cy, job.Scale);
        });
        break;
    }
  };

  // The rows run in chunks that end where the program-wide row counter reaches 128, so
  // the progress field and the pump pass come after the same rows as in a row-by-row run.
  Host& host = TheHost();
  int counter = Engine.ProgressRowCounter;
  if (counter < 0 || counter >= kRowsPerPump) counter = 0;
  for (int y = 0; y < job.DstHeight;) {
    const int end =
        static_cast<int>(std::min<int64_t>(job.DstHeight, int64_t{y} + kRowsPerPump - counter));
    run_rows(y, end);
    counter += end - y;
    y = end;
    if (counter == kRowsPerPump) {
      counter = 0;
      Engine.ProgressRowCounter = counter;
      host.ResizeProgressField(ProgressWidth(end - 1, job.DstHeight), kProgressHeight);
      host.PumpMessages();
    }
  }
  Engine.ProgressRowCounter = counter;
  host.ResizeProgressField(0, kProgressHeight);
}

}  // namespace qvx
