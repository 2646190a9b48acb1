/*
 * Maps the fisheye squares through the sphere projection into their working rectangles, either as
 * a quick preview or as a full run that overwrites the squares with the result. Both forms read
 * pixel scales derived from the distances and the angle range in Engine, so a change to those
 * needs the scales recomputed before the next projection. The preview leaves the squares alone and
 * can be repeated; the full run feeds on its own output and therefore ends by putting the
 * corrections back to neutral. The starting state for a new set is also made here, once the work
 * images exist.
 */
#include "engine/projection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/constants.h"
#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/compose.h"
#include "engine/cubic_sampler.h"
#include "engine/host.h"
#include "engine/remap.h"
#include "engine/settings_record.h"
#include "engine/state.h"

namespace qvx {
namespace {

constexpr uint32_t kYellow = Rgb(255, 255, 0);
constexpr uint32_t kRed = Rgb(255, 0, 0);
constexpr uint32_t kBlue = Rgb(0, 0, 255);
constexpr uint32_t kGreen = Rgb(0, 255, 0);
constexpr uint32_t kReadoutBack = Rgb(170, 170, 120);
constexpr uint32_t kGrey = Rgb(128, 128, 128);

// Tools panel controls written here.
constexpr int kStepLabel1 = 551;
constexpr int kStepLabel3 = 552;
constexpr int kStepLabel5 = 553;
constexpr int kSingleMultiLabel = 596;
constexpr int kBrightnessTrackbars[3] = {599, 600, 601};
constexpr int kRotateReadout = 4003;
constexpr int kDistanceVertReadout = 4004;
constexpr int kDistanceHorzReadout = 4005;
constexpr int kZoomReadout = 4006;
constexpr int kStitchButton = 4007;

constexpr float kMinDistance = 0.01f;
constexpr float kMaxDistance = 2.0f;

// Rectangle positions beyond this place nothing either way; keeping them here leaves
// room for the placement's column arithmetic.
constexpr long double kPositionLimit = 1 << 30;

// The longest finite float takes 45 characters here with sign, point, three decimals and
// terminator, so 64 are enough.
std::string Fixed3(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
  return text;
}

void ShowDistances(int panel) {
  Host& host = TheHost();
  host.SetPanelText(panel, kDistanceVertReadout, Fixed3(Engine.DistanceVert));
  host.SetPanelText(panel, kDistanceHorzReadout, Fixed3(Engine.DistanceHorz));
}

void LimitDistance(float& d) {
  // NaN compares false with both limits and would pass through them, so it is replaced first.
  if (std::isnan(d)) d = 1.0f;
  if (d < kMinDistance) d = kMinDistance;
  if (d > kMaxDistance) d = kMaxDistance;
}

// Square k and working rectangle k hold S x S pixels (a failed set-up leaves them empty).
bool RectangleFits(int k, int s) {
  // The width must equal S exactly because the preview addresses row r at r x S from the first
  // pixel; surplus rows are simply not used.
  const PixelImage& square = FisheyeSquareOf(k);
  const PixelImage& rect = WorkRectOf(k);
  return s > 0 && square.Width() == s && square.Height() >= s && rect.Width() == s &&
         rect.Height() >= s;
}

// The rectangles 1..3 a projection handles, among those whose images fit.
std::vector<int> ChosenRectangles(bool all) {
  std::vector<int> rects;
  // A work area that is no rectangle gives 0, which matches no k, so the list stays empty unless
  // `all` is set.
  const int single = RectOfWorkArea(Engine.WorkArea);
  for (int k = 1; k <= RectangleCount(); ++k) {
    if ((all || k == single) && RectangleFits(k, Engine.FisheyeSize)) rects.push_back(k);
  }
  return rects;
}

void PlaceRectIntoPanorama(int k) {
  if (k == 1) PlaceRect1IntoPanorama();
  if (k == 2) PlaceRect2IntoPanorama();
  if (k == 3) PlaceRect3IntoPanorama();
}

int32_t RectPosition(long double x) {
  // Clamping comes before rounding so that an extreme offset from the settings still fits 32 bits.
  return RoundToInt(std::clamp(x, -kPositionLimit, kPositionLimit));
}

}  // namespace

void UpdateProjectionScales() {
  // Two fisheye sides per angle range: the three-fisheye panorama's width, and in the
  // two-fisheye build a tenth of a side more than its panorama, so that a rectangle
  // spans the same angles in both builds.
  const long double span = Variant.FisheyeCount == 2
                               ? 2.0L * Engine.FisheyeSize
                               : static_cast<long double>(Engine.PanoramaWidth);
  // With S = 1000 in the two-fisheye build, AngleRange 1.0 gives 2000 pixels per radian and
  // AngleRange 2.0 gives 1000.
  Engine.PixelsPerRadian = static_cast<float>(span / static_cast<long double>(Engine.AngleRange));
  Engine.RadiansPerPixel = 1.0f / Engine.PixelsPerRadian;
  // The distances divide, so a smaller one gives a larger scale: 2000 pixels per radian at
  // distance 0.5 become 4000. A distance of zero must be limited before this point.
  Engine.FisheyeScaleY = Engine.PixelsPerRadian / Engine.DistanceVert;
  Engine.FisheyeScaleX = Engine.PixelsPerRadian / Engine.DistanceHorz;
}

void ApplyStitchAdjustments() {
  LimitDistance(Engine.DistanceHorz);
  LimitDistance(Engine.DistanceVert);
  if (std::isnan(Engine.AngleRange) || Engine.AngleRange < 1.0) Engine.AngleRange = 1.0;
  if (Engine.AngleRange > kTwoPiF) Engine.AngleRange = kTwoPiF;
  // Runs after the limits, since it divides by the values just limited, and before the preview,
  // whose grid copies the scales when it is built.
  UpdateProjectionScales();
  for (int panel = 1; panel <= 3; ++panel) {
    ShowDistances(panel);
    TheHost().SetPanelText(panel, kStitchButton, "Ready");
  }
  ProjectFisheyesPreview();
}

void ResetStitchAdjustments() {
  for (float& angle : Engine.FisheyeRotateAngle)
    angle = 0.0f;
  Engine.DistanceHorz = Engine.DistanceVert = 1.0f;
  Engine.AngleRange = 1.0;
  Engine.LensFactorX = Engine.LensFactorY = 1.0f;
  // The scales are derived values and would keep the old corrections if only the fields above were
  // reset.
  UpdateProjectionScales();
  Host& host = TheHost();
  for (int panel = 1; panel <= 3; ++panel) {
    host.SetPanelText(panel, kRotateReadout, "0.00");
    ShowDistances(panel);
    host.SetPanelText(panel, kStitchButton, "Stitch");
  }
}

void InitStitchState() {
  Host& host = TheHost();
  // Asked once, so the whole set-up follows one answer; without panels only Engine and the viewer
  // are initialised.
  const bool panels_exist = host.ViewWindowsCreated();
  // Passes the panorama's current pixel pointer and sizes, with 4 bytes per pixel in the stride,
  // so the work images must already be set up.
  host.SetViewerSource(Engine.Panorama.FirstPixel(), Engine.PanoramaWidth, Engine.PanoramaHeight,
                       4 * Engine.PanoramaWidth);
  Engine.MultiMode = 0;
  if (panels_exist) {
    for (int panel = 1; panel <= 3; ++panel)
      host.SetPanelText(panel, kSingleMultiLabel, "single");
  }
  host.SetViewerStartValues();
  for (int32_t& b : Engine.FisheyeBrightness)
    b = 127;
  Engine.Pi = kPiF;
  host.InitViewerConstants();

  const long double s = Engine.FisheyeSize;
  if (Variant.FisheyeCount == 2) {
    // No third rectangle: rectangle 2 sits between the two halves of rectangle 1.
    Engine.Rect2X = RectPosition(s / 2 * static_cast<long double>(0.9f) + Settings.Rect2XOffset);
    Engine.Rect2Y = 1;
  } else {
    // With S = 1000 and no offsets, rectangle 2 goes to 833 (1000 - 166.67) and rectangle 3 to
    // 167.
    Engine.Rect2X = RectPosition(s - s / 6 + Settings.Rect2XOffset);
    Engine.Rect2Y = 1;
    Engine.Rect3X = RectPosition(s / 6 + Settings.Rect3XOffset);
    Engine.Rect3Y = 1;
  }

  Engine.WorkArea = kWorkAreaRect1;
  for (float& angle : Engine.FisheyeRotateAngle)
    angle = 0.0f;
  host.ResetRectViewZoom();
  Engine.LensFactorX = Engine.LensFactorY = 1.0f;

  if (!panels_exist) return;
  for (int panel = 1; panel <= 3; ++panel) {
    host.SetPanelText(panel, kRotateReadout, "0.00");
    host.SetPanelText(panel, kZoomReadout, "1.00");
    host.SetPanelColours(panel, kStepLabel1, kBlue, kReadoutBack);
    host.SetPanelColours(panel, kStepLabel3, kBlue, kReadoutBack);
    host.SetPanelColours(panel, kStepLabel5, kGreen, kGrey);
    // The distances are not reset in this method; the read-outs show whatever Engine holds.
    ShowDistances(panel);
    host.SetPanelText(panel, kStitchButton, "Stitch");
    for (int id : kBrightnessTrackbars)
      host.SetPanelTrackbar(panel, id, 127);
  }
}

// Reads the squares and writes only the working rectangles before composing, so repeated previews
// do not add up their corrections or lose sharpness in the squares.
void ProjectFisheyesPreview() {
  // The two-fisheye build refreshes both of its rectangles at every call.
  const std::vector<int> rects = ChosenRectangles(
      Variant.FisheyeCount == 2 || Engine.ProjectionDone == 0 || Engine.MultiMode != 0);
  const int s = Engine.FisheyeSize;
  if (!rects.empty()) {
    const int half = Engine.HalfSize;
    // Centred on whole pixel HalfSize, the same value `nearest` adds back, so an offset of zero
    // lands on the square's centre cell.
    const SphereGrid grid(s, s, static_cast<float>(half), static_cast<float>(half));
    const uint32_t* squares[3];
    uint32_t* targets[3];
    const int n = static_cast<int>(rects.size());
    for (int i = 0; i < n; ++i) {
      squares[i] = FisheyeSquareOf(rects[i]).FirstPixel();
      targets[i] = WorkRectOf(rects[i]).FirstPixel();
    }
    // Turns an offset from the centre into a column or row inside the square. With half = 500 and
    // s = 1000, an offset of 620.3 gives 1120, which is held at 999, so places beyond the square
    // repeat its edge pixels. The sum is 64-bit so that a huge offset cannot overflow before the
    // clamp.
    auto nearest = [&](float offset) {
      return static_cast<ptrdiff_t>(
          std::clamp<int64_t>(int64_t{RoundToInt(offset)} + half, 0, s - 1));
    };
    // A row's source cells first, then each square's copies in a loop of their own: the
    // reads of one square do not wait on each other, so many are under way at once.
    ParallelBands(
        s,
        [&](int r0, int r1) {
          // Allocated inside the band so that bands running at once do not share it.
          std::vector<ptrdiff_t> from(static_cast<size_t>(s));
          for (int r = r0; r < r1; ++r) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(r) * s;
            MapSphereRow(grid, r, [&](int c, SourceOffset o) {
              // One index serves every chosen square, because they all have the same size and row
              // length.
              from[c] = nearest(o.oy) * s + nearest(o.ox);
            });
            for (int i = 0; i < n; ++i) {
              const uint32_t* square = squares[i];
              uint32_t* target = targets[i] + row;
              for (int c = 0; c < s; ++c)
                target[c] = square[from[c]];
            }
          }
        },
        std::max(1, 256 / std::max(1, s)));
  }
  // Runs even when no rectangle was chosen, so the panorama is composed at every call.
  ComposePanorama();
}

void ProjectFisheyesFull() {
  Host& host = TheHost();
  // RemapImage pumps messages between chunks of rows, so handlers can run in the middle of this
  // method; the flag stays 1 until the blending is finished.
  Engine.BusyFlag = 1;
  if (Engine.ProjectionDone == 0) {
    host.SetStatusField(" Stitching", kYellow, kRed);
  } else {
    host.SetStatusField(" transform", kYellow, kBlue);
  }
  const int s = Engine.FisheyeSize;
  RemapJob.DstWidth = RemapJob.SrcWidth = s;
  RemapJob.DstHeight = RemapJob.SrcHeight = s;
  RemapJob.DstStride = RemapJob.SrcStride = 4 * s;
  // The commit size is held between nothing and one S x S image of 4-byte pixels, so the copy
  // cannot run past either image whatever FisheyeBytes holds. For S = 1000 the ceiling is
  // 4,000,000 bytes, or 1,000,000 pixels.
  const size_t commit_bytes =
      static_cast<size_t>(std::clamp<int64_t>(Engine.FisheyeBytes, 0, int64_t{4} * s * s));
  // RemapImage takes its mapping from this field and not from the job record, so it must be set
  // before the loop.
  Engine.ProjectionMode = kProjectSphereToFisheye;
  for (int k : ChosenRectangles(Engine.ProjectionDone == 0 || Engine.MultiMode == 1)) {
    RemapJob.SrcPixels = FisheyeSquareOf(k).FirstPixel();
    RemapJob.DstPixels = WorkRectOf(k).FirstPixel();
    RemapImage(RemapJob);
    // The result becomes the source of the next projection. It is copied only after the remap has
    // finished, because the cubic sampling still needs unchanged neighbours in the square.
    ParallelCopy(WorkRectOf(k).FirstPixel(), commit_bytes / 4, FisheyeSquareOf(k).FirstPixel());
    PlaceRectIntoPanorama(k);
  }
  // Set only now, because the status text and the choice of rectangles above both depend on its
  // old value.
  Engine.ProjectionDone = 1;
  Engine.ProjectionMode = kProjectSphereToFisheye;
  // The corrections are now part of the squares; left in place, they would be applied again by the
  // next projection.
  ResetStitchAdjustments();
  // Waits until the loop has placed all chosen rectangles, so the seams are blended from their new
  // pixels.
  BlendAllSeams();
  Engine.BusyFlag = 0;
}

}  // namespace qvx
