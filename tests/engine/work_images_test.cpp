/*
 * Checks how the global Engine state is rebuilt when a set of work images is allocated, refused or
 * released. Each test first puts the images or some state values into a used condition, calls
 * AllocateWorkImages or ReleaseWorkImages, and then looks at what is left: geometry, pixels, start
 * values or block addresses. A RecordingHost notes the calls that reach the host as strings, so
 * three of the tests can also check which calls were made. Engine and Settings outlive a single
 * test, so the tests set the values they want to see reset themselves.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "base/constants.h"
#include "engine/projection.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

// A failed ASSERT_TRUE returns from the test body at once. Resetting in the destructor covers that
// way out too, so the extreme offsets of the last case cannot shift the geometry in later tests.
class OffsetsGuard {
 public:
  ~OffsetsGuard() { Settings.Rect2XOffset = Settings.Rect3XOffset = 0; }
};

// The pointers lead to members of the global Engine, so the list stays usable after the images are
// re-created; pixel addresses have to be fetched again through FirstPixel(). CutSquare is not in
// the list, and callers that need it add it themselves.
std::vector<PixelImage*> ClearedImages() {
  return {&Engine.FisheyeSquare[0], &Engine.FisheyeSquare[1], &Engine.FisheyeSquare[2],
          &Engine.WorkRect[0],      &Engine.WorkRect[1],      &Engine.WorkRect[2],
          &Engine.Panorama,         &Engine.ImpositionMask};
}

// Overwrites the cells the images have now, so that a later check for zero can pass only if the
// next set cleared or replaced them.
void FillAll(uint32_t value) {
  for (PixelImage* image : ClearedImages()) {
    for (size_t i = 0; i < image->CellCount(); ++i)
      image->FirstPixel()[i] = value;
  }
  for (size_t i = 0; i < Engine.CutSquare.CellCount(); ++i)
    Engine.CutSquare.FirstPixel()[i] = value;
}

// An image without cells passes for any value, which is why ExpectImage compares the dimensions as
// well.
bool AllCellsAre(const PixelImage& image, uint32_t value) {
  for (size_t i = 0; i < image.CellCount(); ++i) {
    if (image.FirstPixel()[i] != value) return false;
  }
  return true;
}

// EXPECT checks let one wrong dimension be reported together with the others, and the name tells
// which image failed, since the same lines serve all of them.
void ExpectImage(const PixelImage& image, int width, int height, int spare, const char* name) {
  EXPECT_EQ(image.Width(), width) << name;
  EXPECT_EQ(image.Height(), height) << name;
  EXPECT_EQ(image.SpareRows(), spare) << name;
  EXPECT_EQ(image.LowerBound(), 1) << name;
  EXPECT_TRUE(AllCellsAre(image, 0)) << name << " is not entirely zero";
}

// Every set re-creates the images at its own side, whatever the previous set left, and
// brings the corrections and modes back to their start values.
TEST(AllocateWorkImages, GeometryImagesAndResetsForEachSide) {
  OffsetsGuard guard;
  test::RecordingHost host;
  struct Case {
    int s, rect3_offset, rect2_offset;
    // The expected numbers fit these rules: half is S / 2 rounded down, rect1_left_half_x is 2S -
    // half, and rect3_x and rect2_x are S / 6 and 5S / 6 plus their offsets, ties going to the
    // even neighbour. For S = 9 with offsets 1 and -1 that is 1.5 + 1 = 2.5, giving 2, and 7.5 - 1
    // = 6.5, giving 6. The extreme offsets must end at plus and minus 2^30 instead of overflowing.
    int half, rect1_left_half_x, rect3_x, rect2_x;
  } cases[] = {
      {9, 0, 0, 4, 14, 2, 8},  // 1.5 and 7.5 round to the even neighbours
      {10, 0, 0, 5, 15, 2, 8},
      {15, 0, 0, 7, 23, 2, 12},
      {3, 0, 0, 1, 5, 0, 2},
      {1, 0, 0, 0, 2, 0, 1},
      {2, 0, 0, 1, 3, 0, 2},
      {9, 1, -1, 4, 14, 2, 6},
      {9, INT_MAX, INT_MIN, 4, 14, 1 << 30, -(1 << 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("S = " + std::to_string(c.s));
    // From here on, state is moved away from its start values before the call; otherwise the reset
    // checks would also pass if nothing had been reset.
    FillAll(0xFFFFFFFFu);
    // Only one element of each three-element array is changed, at a different index each time,
    // while the loop below checks all three.
    Engine.ColourAdjust[1] = 3;
    Engine.FisheyeBrightness[2] = 200;
    Engine.ProjectionDone = Engine.MultiMode = 1;
    Engine.AngleRange = 3.0;
    Engine.DistanceHorz = Engine.DistanceVert = 1.7f;
    Engine.WorkArea = kWorkAreaRect3;
    Engine.StepMultiplier = 1;
    Engine.PendingAction = kActionStitch;
    Engine.FisheyeRotateAngle[0] = 12.0f;
    Engine.LensFactorX = Engine.LensFactorY = 0.9f;
    Settings.Rect3XOffset = c.rect3_offset;
    Settings.Rect2XOffset = c.rect2_offset;
    // One host serves all the cases, so the calls recorded for the previous side must go before
    // the whole list is compared.
    host.Clear();

    // The first argument is larger than S in every case, and no expectation depends on it: the
    // second one gives the side.
    ASSERT_TRUE(AllocateWorkImages(c.s * 4 / 3 + 7, c.s));
    EXPECT_EQ(Engine.FisheyeSize, c.s);
    EXPECT_EQ(Engine.PanoramaHeight, c.s);
    EXPECT_EQ(Engine.PanoramaWidth, 2 * c.s);
    EXPECT_EQ(Engine.HalfSize, c.half);
    EXPECT_EQ(Engine.Rect1LeftHalfX, c.rect1_left_half_x);
    EXPECT_EQ(Engine.Rect3X, c.rect3_x);
    EXPECT_EQ(Engine.Rect2X, c.rect2_x);
    EXPECT_EQ(Engine.Rect2Y, 1);
    EXPECT_EQ(Engine.Rect3Y, 1);
    EXPECT_EQ(Engine.FisheyeBytes, 4 * c.s * c.s);
    for (int k = 0; k < 3; ++k) {
      ExpectImage(Engine.FisheyeSquare[k], c.s, c.s, kWorkSpareRows, "square");
      ExpectImage(Engine.WorkRect[k], c.s, c.s, kWorkSpareRows, "rectangle");
      EXPECT_EQ(Engine.ColourAdjust[k], 127);
      EXPECT_EQ(Engine.FisheyeBrightness[k], 127);
      EXPECT_EQ(Engine.FisheyeRotateAngle[k], 0.0f);
    }
    ExpectImage(Engine.Panorama, 2 * c.s, c.s, kWorkSpareRows, "panorama");
    ExpectImage(Engine.ImpositionMask, 2 * c.s, c.s, kWorkSpareRows, "mask");
    ExpectImage(Engine.CutSquare, c.s, c.s, 0, "cut square");
    EXPECT_EQ(Engine.ProjectionDone, 0);
    EXPECT_EQ(Engine.MultiMode, 0);
    EXPECT_EQ(Engine.AngleRange, 1.0);
    EXPECT_EQ(Engine.DistanceHorz, 1.0f);
    EXPECT_EQ(Engine.DistanceVert, 1.0f);
    EXPECT_EQ(Engine.WorkArea, kWorkAreaRect1);
    EXPECT_EQ(Engine.StepMultiplier, 5);
    EXPECT_EQ(Engine.PendingAction, kActionNone);
    EXPECT_EQ(Engine.LensFactorX, 1.0f);
    EXPECT_EQ(Engine.LensFactorY, 1.0f);
    EXPECT_EQ(Engine.Pi, kPiF);
    EXPECT_EQ(Engine.PixelsPerRadian, static_cast<float>(2 * c.s));
    EXPECT_EQ(Engine.RadiansPerPixel, 1.0f / (2 * c.s));
    EXPECT_EQ(Engine.FisheyeScaleX, static_cast<float>(2 * c.s));
    EXPECT_EQ(Engine.FisheyeScaleY, static_cast<float>(2 * c.s));
    // No tools panel exists before the first set is shown.
    const std::string source = "viewer source " + std::to_string(2 * c.s) + " " +
                               std::to_string(c.s) + " " + std::to_string(8 * c.s);
    // The whole list is compared, so an extra, missing or reordered call fails. For S = 9 the
    // source entry reads "viewer source 18 9 72", where 72 is 18 cells of 4 bytes.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{
                  "reset colour sliders", "pump", source, "viewer start values", "viewer constants",
                  "reset rect view zoom", "viewer tables", "panorama bitmap info"}));
  }
}

TEST(AllocateWorkImages, FromTheSecondSetOnResetsTheToolsPanels) {
  test::RecordingHost host;
  // This flag alone stands for an earlier set having been shown; the test allocates just one.
  host.view_windows_created = true;
  // No expected panel text contains 0.5, so the panels have to be filled after the reset.
  Engine.DistanceVert = 0.5f;
  ASSERT_TRUE(AllocateWorkImages(8, 6));
  std::vector<std::string> want = {"reset colour sliders", "pump", "viewer source 12 6 48"};
  for (int p = 1; p <= 3; ++p)
    want.push_back("panel " + std::to_string(p) + " 596 single");
  want.insert(want.end(), {"viewer start values", "viewer constants", "reset rect view zoom"});
  // The panels are visited in two rounds: the "single" entries come before the viewer start
  // values, these only after the zoom reset.
  for (int p = 1; p <= 3; ++p) {
    const std::string n = std::to_string(p);
    want.insert(
        want.end(),
        {"panel " + n + " 4003 0.00", "panel " + n + " 4006 1.00",
         "colours " + n + " 551 0000ff aaaa78", "colours " + n + " 552 0000ff aaaa78",
         "colours " + n + " 553 00ff00 808080", "panel " + n + " 4004 1.000",
         "panel " + n + " 4005 1.000", "panel " + n + " 4007 Stitch", "trackbar " + n + " 599 127",
         "trackbar " + n + " 600 127", "trackbar " + n + " 601 127"});
  }
  want.insert(want.end(), {"viewer tables", "panorama bitmap info"});
  EXPECT_EQ(host.calls, want);
}

// A side that cannot be allocated, and a set given up, leave the state before any set:
// no images and a zero geometry; the views are handed the empty panorama instead of
// keeping the released one (and repainted, once they exist: never before the first set),
// and every routine that works on the images copes.
TEST(AllocateWorkImages, RefusedSideOrReleasedSetLeavesAnEmptyUsableState) {
  const struct Case {
    const char* name;
    std::function<void()> giveUp;
    bool views;    // whether the view windows exist
    int repaints;  // of the views
  } cases[] = {
      {"side 0", [] { EXPECT_FALSE(AllocateWorkImages(10, 0)); }, true, 0},
      {"side -5", [] { EXPECT_FALSE(AllocateWorkImages(10, -5)); }, true, 0},
      {"side INT_MAX", [] { EXPECT_FALSE(AllocateWorkImages(10, INT_MAX)); }, true, 0},
      {"released", [] { ReleaseWorkImages(); }, true, 1},
      {"released before the views exist", [] { ReleaseWorkImages(); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingHost host;
    host.view_windows_created = c.views;
    ASSERT_TRUE(AllocateWorkImages(10, 10));
    // Both values differ from what is expected after giving up, so the checks below show that they
    // were reset.
    Engine.SetInWorkImages = 1;
    Engine.WorkArea = kWorkAreaRect3;
    // Drops the calls of the successful allocation, so the counts below belong to giveUp alone.
    host.Clear();
    c.giveUp();
    EXPECT_EQ(Engine.SetInWorkImages, 0);
    EXPECT_EQ(Engine.FisheyeSize, 0);
    EXPECT_EQ(Engine.PanoramaWidth, 0);
    EXPECT_EQ(Engine.FisheyeBytes, 0);
    EXPECT_EQ(Engine.WorkArea, kWorkAreaRect1);
    EXPECT_TRUE(Engine.Panorama.Empty());
    EXPECT_TRUE(Engine.FisheyeSquare[0].Empty());
    EXPECT_TRUE(Engine.CutSquare.Empty());
    EXPECT_EQ(host.Count("viewer source 0 0 0"), 1);
    EXPECT_EQ(host.Count("viewer tables"), 1);
    // Only a release with existing views repaints them; a refused side expects no repaint even
    // though the views exist.
    EXPECT_EQ(host.Count("repaint cleared views"), c.repaints);
    // Both routines must finish without any images, and the projection must still report itself
    // done.
    ApplyStitchAdjustments();
    ProjectFisheyesFull();
    EXPECT_EQ(Engine.ProjectionDone, 1);
  }
}

// A set of the same side reuses the blocks of the last set, and they come back blank.
TEST(AllocateWorkImages, ASetOfTheSameSideReusesTheBlocksZeroFilled) {
  test::RecordingHost host;
  ASSERT_TRUE(AllocateWorkImages(12, 9));
  // A reused block keeps this pattern unless the new set clears it.
  FillAll(0x01020304u);
  std::vector<PixelImage*> images = ClearedImages();
  images.push_back(&Engine.CutSquare);
  // These addresses are kept only for comparison and are not read through after the next set.
  std::vector<const uint32_t*> blocks;
  for (PixelImage* image : images)
    blocks.push_back(image->FirstPixel());

  ASSERT_TRUE(AllocateWorkImages(12, 9));
  for (size_t k = 0; k < images.size(); ++k) {
    EXPECT_EQ(images[k]->FirstPixel(), blocks[k]) << "image " << k;
    EXPECT_TRUE(AllCellsAre(*images[k], 0)) << "image " << k;
  }
  // A change of side must not carry the old 9 x 9 geometry over.
  ASSERT_TRUE(AllocateWorkImages(14, 10));
  ExpectImage(Engine.FisheyeSquare[0], 10, 10, kWorkSpareRows, "square 0 of the new side");
  ExpectImage(Engine.CutSquare, 10, 10, 0, "cut square of the new side");
}

}  // namespace
}  // namespace qvx
