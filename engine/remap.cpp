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
  const float a = std::sin(lon) * std::sin(lat);
  const float b = std::cos(lat);
  const float c = std::cos(lon) * std::sin(lat);
  const float m = std::sqrt(a * a + b * b);
  const float q = std::atan(m / c);
  return {a * Engine.FisheyeScaleX * q / m, b * Engine.FisheyeScaleY * q / m};
}

SphereGrid::SphereGrid(int width, int height, float cx, float cy)
    : scale_x_(Engine.FisheyeScaleX),
      scale_y_(Engine.FisheyeScaleY),
      sin_lon_(width),
      cos_lon_(width),
      sin_lat_(height),
      cos_lat_(height),
      mirror_(width, -1) {
  const float rpp = Engine.RadiansPerPixel;
  std::vector<float> dx(width);
  for (int x = 0; x < width; ++x) {
    dx[x] = static_cast<float>(x) - cx;
    const float lon = dx[x] * rpp;
    sin_lon_[x] = std::sin(lon);
    cos_lon_[x] = std::cos(lon);
  }
  for (int y = 0; y < height; ++y) {
    const float lat = Engine.HalfPi - (static_cast<float>(y) - cy) * rpp;
    sin_lat_[y] = std::sin(lat);
    cos_lat_[y] = std::cos(lat);
  }
  // Column x mirrors to x' = 2 cx - x when both offsets and the lookups are exact mirrors.
  const int64_t sum = RoundToInt(2.0f * cx);
  for (int x = 0; x < width; ++x) {
    const int64_t m = sum - x;
    if (m <= x || m >= width) continue;
    if (dx[m] == -dx[x] && sin_lon_[m] == -sin_lon_[x] && cos_lon_[m] == cos_lon_[x]) {
      mirror_[x] = static_cast<int>(m);
      mirror_[m] = x;
    }
  }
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
  auto rotate = [angle](float dx, float dy) { return RotateBy(dx, dy, angle); };
  auto lens_scale = [](float dx, float dy) { return MapLensScale(dx, dy); };
  const SphereGrid sphere = writes && mode == kProjectSphereToFisheye
                                ? SphereGrid(job.DstWidth, job.DstHeight, cx, cy)
                                : SphereGrid(0, 0, cx, cy);

  auto run_rows = [&](int y0, int y1) {
    if (!writes) return;
    switch (mode) {
      case kProjectSphereToFisheye:
        RemapRowsParallel(job, sx0, sy0, y0, y1, [&](int y, const auto& visit) {
          MapSphereRow(sphere, job.DstWidth, y, visit);
        });
        break;
      case kProjectRotate:
        RemapRowsParallel(job, sx0, sy0, y0, y1, EachColumn(job, cx, cy, rotate));
        break;
      case kProjectLensScale:
        RemapRowsParallel(job, sx0, sy0, y0, y1, EachColumn(job, cx, cy, lens_scale));
        break;
      case kProjectUniformScale:
        RemapUniformScaleRows(job, y0, y1);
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
