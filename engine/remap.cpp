#include "engine/remap.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "base/constants.h"
#include "base/nearest_trig.h"
#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/cubic_sampler.h"
#include "engine/host.h"
#include "engine/separable_remap.h"
#include "engine/state.h"

namespace qvx {

RemapJobRecord RemapJob;

SourceOffset MapSphereToFisheye(float dx, float dy) {
  const float lon = dx * Engine.RadiansPerPixel;
  const float lat = Engine.HalfPi - dy * Engine.RadiansPerPixel;
  const float sin_lat = NearestSin(lat);
  const float a = NearestSin(lon) * sin_lat;
  const float b = NearestCos(lat);
  const float c = NearestCos(lon) * sin_lat;
  const float m = std::sqrt(a * a + b * b);
  const float q = NearestAtan(m / c);
  return {a * Engine.FisheyeScaleX * q / m, b * Engine.FisheyeScaleY * q / m};
}

SphereGrid::SphereGrid(int width, int height, float cx, float cy)
    : scale_x_(Engine.FisheyeScaleX),
      scale_y_(Engine.FisheyeScaleY),
      sin_lat_(height),
      cos_lat_(height),
      mirror_(width, -1) {
  const float rpp = Engine.RadiansPerPixel;
  for (int y = 0; y < height; ++y) {
    const float lat = Engine.HalfPi - (static_cast<float>(y) - cy) * rpp;
    sin_lat_[y] = NearestSin(lat);
    cos_lat_[y] = NearestCos(lat);
  }
  std::vector<float> dx(width), sin_lon(width), cos_lon(width);
  for (int x = 0; x < width; ++x) {
    dx[x] = static_cast<float>(x) - cx;
    const float lon = dx[x] * rpp;
    sin_lon[x] = NearestSin(lon);
    cos_lon[x] = NearestCos(lon);
  }
  // Column x mirrors to x' = 2 cx - x when both offsets and the lookups are exact mirrors.
  const int64_t sum = RoundToInt(2.0f * cx);
  for (int x = 0; x < width; ++x) {
    const int64_t m = sum - x;
    if (m <= x || m >= width) continue;
    if (dx[m] == -dx[x] && sin_lon[m] == -sin_lon[x] && cos_lon[m] == cos_lon[x]) {
      mirror_[x] = static_cast<int>(m);
      mirror_[m] = x;
    }
  }
  for (int x = 0; x < width; ++x) {
    if (mirror_[x] >= 0 && mirror_[x] < x) continue;
    mapped_.push_back(x);
    sin_lon_.push_back(sin_lon[x]);
    cos_lon_.push_back(cos_lon[x]);
  }
}

void SphereGrid::MapColumns(int y, int first, int count, SourceOffset* out) const {
  assert(count <= kMaxRun && "SphereGrid::MapColumns: at most kMaxRun columns per call");
  const float sin_lat = sin_lat_[y];
  const float b = cos_lat_[y];
  float a[kMaxRun], m[kMaxRun], q[kMaxRun];
  float t[kMaxRun] = {};
  for (int k = 0; k < count; ++k) {
    a[k] = sin_lon_[first + k] * sin_lat;
    const float c = cos_lon_[first + k] * sin_lat;
    m[k] = std::sqrt(a[k] * a[k] + b * b);
    t[k] = m[k] / c;
  }
  NearestAtanOfEach(t, q, count);
  for (int k = 0; k < count; ++k)
    out[k] = {a[k] * scale_x_ * q[k] / m[k], b * scale_y_ * q[k] / m[k]};
}

namespace {

// The committed rotation's angle in radians: that of the rectangle in WorkArea.
float RotateAngleOfWorkArea() {
  const int rect = RectOfWorkArea(Engine.WorkArea);
  return rect == 0 ? 0.0f : Engine.FisheyeRotateAngle[rect - 1] * kDegToRadCommit;
}

// (dx, dy), whose polar angle is `polar`, turned by `angle`.
SourceOffset TurnBy(float dx, float dy, float polar, float angle) {
  if (dx == 0.0f && dy == 0.0f) return {0.0f, 0.0f};
  const float r = std::sqrt(dx * dx + dy * dy);
  float sine, cosine;
  NearestSinCos(polar + angle, &sine, &cosine);
  return {r * cosine, r * sine};
}

}  // namespace

SourceOffset MapRotate(float dx, float dy) {
  return TurnBy(dx, dy, NearestAtan2(dy, dx), RotateAngleOfWorkArea());
}

void MapRotateRun(float cx, float dy, float angle, int x0, int count, SourceOffset* out) {
  assert(count <= kMaxRotateRun && "MapRotateRun: at most kMaxRotateRun columns per call");
  float dx[kMaxRotateRun] = {}, dys[kMaxRotateRun], polar[kMaxRotateRun];
  std::fill_n(dys, kMaxRotateRun, dy);
  for (int k = 0; k < count; ++k)
    dx[k] = static_cast<float>(x0 + k) - cx;
  NearestAtan2OfEach(dys, dx, polar, count);
  for (int k = 0; k < count; ++k)
    out[k] = TurnBy(dx[k], dy, polar[k], angle);
}

SourceOffset MapLensScale(float dx, float dy) {
  return {dx * Engine.LensFactorX, dy * Engine.LensFactorY};
}

namespace {

constexpr int kRowsPerPump = 128;
// Width in dialog units of the progress field when a run is complete.
constexpr int kProgressFullWidth = 112;
constexpr int kProgressHeight = 8;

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

  const float angle = RotateAngleOfWorkArea();
  // The two scalings map columns and rows independently: their taps are computed once
  // for the whole run.
  SeparableGrid scale_grid;
  if (writes && mode == kProjectLensScale) {
    scale_grid = SeparableGridOf(
        job, [](float dx) { return MapLensScale(dx, 0.0f).ox; },
        [](float dy) { return MapLensScale(0.0f, dy).oy; });
  } else if (writes && mode == kProjectUniformScale) {
    scale_grid = UniformScaleGrid(job);
  }
  const SphereGrid sphere = writes && mode == kProjectSphereToFisheye
                                ? SphereGrid(job.DstWidth, job.DstHeight, cx, cy)
                                : SphereGrid(0, 0, cx, cy);

  auto run_rows = [&](int y0, int y1) {
    if (!writes) return;
    switch (mode) {
      case kProjectSphereToFisheye:
        RemapRowsParallel(job, sx0, sy0, y0, y1,
                          [&](int y, const auto& visit) { MapSphereRow(sphere, y, visit); });
        break;
      case kProjectRotate:
        RemapRowsParallel(job, sx0, sy0, y0, y1, [&](int y, const auto& visit) {
          MapRotateRow(job.DstWidth, cx, static_cast<float>(y) - cy, angle, visit);
        });
        break;
      case kProjectLensScale:
      case kProjectUniformScale:
        RemapSeparableRows(job, scale_grid, y0, y1);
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
