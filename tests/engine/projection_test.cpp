/*
 * Runs the preview and the full projection on three small synthetic fisheye squares and checks
 * pixels, settings and host calls. Each test builds a RecordingHost, then calls SetUpSet, then
 * changes the global Engine fields, because both projections read their input from Engine and the
 * shared work images and not from arguments. ApplyStitchAdjustments limits the corrections,
 * recomputes the scales and writes the preview into the rectangles. ProjectFisheyesFull samples
 * the squares into the rectangles, then copies the rectangles back over the squares and resets the
 * corrections. A test that needs the original squares must therefore look before that commit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/constants.h"
#include "base/parallel.h"
#include "engine/projection.h"
#include "engine/remap.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

// Differs from every Encoded value in the top byte (0xFF against 0x5A), so a rectangle pixel still
// holding it was not copied from a square.
constexpr uint32_t kMarker = 0xFFFFFFFFu;

// Square k's pixel (x, y) holds k, y and x in bits 20.., 10.. and 0.., and 0x5A in its
// fourth byte, so a copied pixel tells exactly where it came from.
uint32_t Encoded(int k, int x, int y) {
  // The fields stay apart only while x and y are below 1024 and k is below 16. Encoded(3, 2, 1) is
  // 0x5A300402.
  return 0x5A000000u | uint32_t(k) << 20 | uint32_t(y) << 10 | uint32_t(x);
}

// A set of side s as loading leaves it: coordinate-encoded squares, rectangles marked.
void SetUpSet(int s) {
  // ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
  // failure here ends the helper but not the calling test.
  ASSERT_TRUE(AllocateWorkImages(s, s));
  for (int k = 1; k <= 3; ++k) {
    PixelImage& square = FisheyeSquareOf(k);
    for (int y = 0; y < s; ++y) {
      for (int x = 0; x < s; ++x)
        square.FirstPixel()[y * s + x] = Encoded(k, x, y);
    }
    PixelImage& rect = WorkRectOf(k);
    for (size_t i = 0; i < size_t(s) * s; ++i)
      rect.FirstPixel()[i] = kMarker;
  }
}

// Rows follow each other without padding, so the width is also the stride. Nothing checks the
// range of x and y.
uint32_t Pixel(const PixelImage& image, int x, int y) {
  return image.FirstPixel()[y * image.Width() + x];
}

// Takes the width as the height too, so it holds for square rectangles only. A single changed
// pixel makes it false.
bool Untouched(int k) {
  const PixelImage& rect = WorkRectOf(k);
  const int s = rect.Width();
  for (int i = 0; i < s * s; ++i) {
    if (rect.FirstPixel()[i] != kMarker) return false;
  }
  return true;
}

std::vector<std::string> CallsStartingWith(const test::RecordingHost& host,
                                           const std::vector<std::string>& prefixes) {
  std::vector<std::string> out;
  for (const std::string& call : host.calls) {
    for (const std::string& p : prefixes) {
      // With start position 0, rfind can match only at the beginning, so a prefix found later in a
      // call does not count.
      if (call.rfind(p, 0) == 0) {
        out.push_back(call);
        // A call that matches two prefixes is still listed once, which keeps the result in
        // recorded order without duplicates.
        break;
      }
    }
  }
  return out;
}

std::vector<std::string> PanelTexts(const std::vector<std::pair<int, std::string>>& fields) {
  std::vector<std::string> out;
  // The panel is the outer loop: all fields of panel 1 come before those of panel 2. Two fields
  // give six strings, and the comparisons depend on this order.
  for (int p = 1; p <= 3; ++p) {
    for (const auto& [id, text] : fields) {
      out.push_back("panel " + std::to_string(p) + " " + std::to_string(id) + " " + text);
    }
  }
  return out;
}

// After a commit the squares hold projected rectangles and AngleRange is 1.0: the
// mapping is then the identity along the middle row and column. Every rectangle pixel is
// written, from its own square, inside it.
TEST(ProjectFisheyesPreview, ReproducesTheMiddleRowAndColumnAtAngleRangeOne) {
  for (int s : {1, 2, 3, 4, 5, 9, 10, 31}) {
    SCOPED_TRACE("S = " + std::to_string(s));
    test::RecordingHost host;
    SetUpSet(s);
    ApplyStitchAdjustments();
    const int h = Engine.HalfSize;
    for (int k = 1; k <= 3; ++k) {
      const PixelImage& rect = WorkRectOf(k);
      const PixelImage& square = FisheyeSquareOf(k);
      for (int i = 0; i < s; ++i) {
        EXPECT_EQ(Pixel(rect, i, h), Pixel(square, i, h)) << "middle row, column " << i;
        EXPECT_EQ(Pixel(rect, h, i), Pixel(square, h, i)) << "middle column, row " << i;
      }
      for (int i = 0; i < s * s; ++i) {
        const uint32_t v = rect.FirstPixel()[i];
        // The top twelve bits are 0x5A followed by the square's number, for example 0x5A3 for
        // square 3. The marker gives 0xFFF here, so this also proves the pixel was written.
        ASSERT_EQ(v >> 20, 0x5A0u + k);
        ASSERT_LT(int(v & 1023), s);
        ASSERT_LT(int((v >> 10) & 1023), s);
      }
    }
    EXPECT_EQ(CallsStartingWith(host, {"panel"}),
              PanelTexts({{4004, "1.000"}, {4005, "1.000"}, {4007, "Ready"}}));
  }
}

// The preview reuses sines and cosines per column and per row; each pixel must still be
// the square's pixel nearest to where the mapper says.
TEST(ProjectFisheyesPreview, TakesThePixelNearestToTheMappedPoint) {
  for (int s : {30, 31}) {
    test::RecordingHost host;
    SetUpSet(s);
    Engine.AngleRange = kTwoPiF;
    // Unequal distances on the two axes make a mix-up of horizontal and vertical show.
    Engine.DistanceHorz = 0.9f;
    Engine.DistanceVert = 1.1f;
    ApplyStitchAdjustments();
    const int h = Engine.HalfSize;
    for (int r = 0; r < s; ++r) {
      for (int c = 0; c < s; ++c) {
        // The mapper reads the scales in Engine, so it may be asked only after
        // ApplyStitchAdjustments has derived them from the settings above.
        const SourceOffset o = MapSphereToFisheye(float(c - h), float(r - h));
        // Rounding comes before the shift to the centre and the clamp last: with h = 15, an offset
        // of -15.6 becomes -16, then -1, then column 0.
        const int x = std::clamp(int(std::nearbyint(o.ox)) + h, 0, s - 1);
        const int y = std::clamp(int(std::nearbyint(o.oy)) + h, 0, s - 1);
        ASSERT_EQ(Pixel(WorkRectOf(3), c, r), Encoded(3, x, y)) << s << ": " << c << "," << r;
      }
    }
  }
}

// A huge fisheye scale sends nearly every source position beyond the square: the preview
// takes the nearest edge pixel, so the rectangle is still written everywhere.
TEST(ProjectFisheyesPreview, PositionsBeyondTheSquareTakeItsEdge) {
  for (int s : {1, 2, 5, 8}) {
    test::RecordingHost host;
    SetUpSet(s);
    Engine.AngleRange = kTwoPiF;
    Engine.DistanceHorz = Engine.DistanceVert = 0.01f;
    ApplyStitchAdjustments();
    for (int i = 0; i < s * s; ++i) {
      const uint32_t v = WorkRectOf(2).FirstPixel()[i];
      const int x = v & 1023, y = (v >> 10) & 1023;
      // The centre pixel is exempt from the edge check below, so only this line would notice it
      // being left unwritten.
      ASSERT_NE(v, kMarker) << s;
      // The centre has offset zero and maps to itself at any scale. For S = 5 that is pixel 2 * 5
      // + 2 = 12.
      ASSERT_TRUE(x == 0 || x == s - 1 || y == 0 || y == s - 1 || i == (s / 2) * s + s / 2)
          << "S " << s << " pixel " << i << " took " << x << "," << y;
    }
  }
}

TEST(ApplyStitchAdjustments, LimitsTheCorrectionsAndShowsTheLimitedValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Inputs first, then the expected limited values. The vertical text precedes the horizontal one
  // because field 4004 shows the vertical distance and 4005 the horizontal.
  struct Case {
    float horz, vert;
    double range;
    float want_horz, want_vert;
    double want_range;
    const char* vert_text;
    const char* horz_text;
  } cases[] = {
      {0.0f, 5.0f, 0.5, 0.01f, 2.0f, 1.0, "2.000", "0.010"},
      {5.0f, 0.0f, 7.0, 2.0f, 0.01f, kTwoPiF, "0.010", "2.000"},
      {0.0099f, 1.2345f, 3.0, 0.01f, 1.2345f, 3.0, "1.235", "0.010"},
      {nan, 1.5f, std::nan(""), 1.0f, 1.5f, 1.0, "1.500", "1.000"},  // a broken settings file
  };
  for (const Case& c : cases) {
    test::RecordingHost host;
    SetUpSet(6);
    Engine.DistanceHorz = c.horz;
    Engine.DistanceVert = c.vert;
    Engine.AngleRange = c.range;
    ApplyStitchAdjustments();
    EXPECT_EQ(Engine.DistanceHorz, c.want_horz);
    EXPECT_EQ(Engine.DistanceVert, c.want_vert);
    EXPECT_EQ(Engine.AngleRange, c.want_range);
    // 12 is twice the side of 6. In the first case the range 0.5 is raised to 1.0, giving 12
    // pixels per radian, and the scales below become about 1200 across and 6 down.
    EXPECT_EQ(Engine.PixelsPerRadian, static_cast<float>(12.0L / c.want_range));
    EXPECT_EQ(Engine.FisheyeScaleX, Engine.PixelsPerRadian / c.want_horz);
    EXPECT_EQ(Engine.FisheyeScaleY, Engine.PixelsPerRadian / c.want_vert);
    EXPECT_EQ(CallsStartingWith(host, {"panel"}),
              PanelTexts({{4004, c.vert_text}, {4005, c.horz_text}, {4007, "Ready"}}));
    EXPECT_FALSE(Untouched(1)) << "the preview ran";
  }
}

// Which rectangles the preview and the full projection handle.
TEST(Projection, FirstProjectionCoversAllThreeThenWorkAreaOrMultiMode) {
  // With projection_done at 0 the other two fields do not matter. Afterwards multi_mode selects
  // all three rectangles, otherwise work_area selects one, and 7 names none.
  struct Case {
    int projection_done, multi_mode, work_area;
    std::set<int> rects;
  } cases[] = {
      {0, 0, kWorkAreaRect2, {1, 2, 3}},
      {1, 0, kWorkAreaRect2, {2}},
      {1, 0, kWorkAreaRect3, {3}},
      {1, 1, kWorkAreaRect1, {1, 2, 3}},
      {1, 0, 7, {}},
  };
  for (bool full : {false, true}) {
    for (const Case& c : cases) {
      test::RecordingHost host;
      // The full projection writes a pixel only where its 4 x 4 block fits in the square. A side
      // below 4 would leave even a handled rectangle untouched.
      SetUpSet(9);
      Engine.ProjectionDone = c.projection_done;
      Engine.MultiMode = c.multi_mode;
      Engine.WorkArea = c.work_area;
      full ? ProjectFisheyesFull() : ApplyStitchAdjustments();
      for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(!Untouched(k), c.rects.count(k) == 1)
            << (full ? "full" : "preview") << " done " << c.projection_done << " multi "
            << c.multi_mode << " area " << c.work_area << " rectangle " << k;
      }
    }
  }
}

TEST(ProjectFisheyesFull, CommitsIntoTheSquaresAndResetsTheCorrections) {
  struct BusyHost : test::RecordingHost {
    std::vector<int> busy_at_pump;
    // Calls the base first so that "pump" is still recorded, then notes BusyFlag as it stands
    // during the projection, since it is back to 0 by the time the test can look.
    void PumpMessages() override {
      RecordingHost::PumpMessages();
      busy_at_pump.push_back(Engine.BusyFlag);
    }
  } host;
  const int s = 51;
  SetUpSet(s);
  // Planted just past the S * S pixels in use: a commit that copied too many rows would carry this
  // value into the square.
  for (int k = 1; k <= 3; ++k)
    WorkRectOf(k).FirstPixel()[s * s] = 0xABCDEFu;  // a spare row
  Engine.AngleRange = kTwoPiF;
  Engine.DistanceHorz = 0.9f;
  // This angle and the lens factor below differ from their reset values of 0 and 1, otherwise the
  // reset could not be seen.
  Engine.FisheyeRotateAngle[1] = 4.0f;
  Engine.LensFactorY = 1.3f;
  Engine.ProjectionMode = kProjectLensScale;  // left over by mistake: the projection is mode 0
  Engine.WorkArea = kWorkAreaRect3;
  // Derives the scales without running the preview, which would overwrite the markers that the
  // corner checks rely on.
  UpdateProjectionScales();
  host.Clear();
  // The base class's Clear knows nothing of this list, so it is emptied separately.
  host.busy_at_pump.clear();
  ProjectFisheyesFull();

  for (int k = 1; k <= 3; ++k) {
    const PixelImage& square = FisheyeSquareOf(k);
    const PixelImage& rect = WorkRectOf(k);
    for (int i = 0; i < s * s; ++i)
      ASSERT_EQ(square.FirstPixel()[i], rect.FirstPixel()[i]);
    EXPECT_EQ(square.FirstPixel()[s * s], 0u) << "spare rows are not committed";
    EXPECT_EQ(Pixel(rect, 0, 0), kMarker) << "a corner's block leaves the square";
    EXPECT_EQ(Pixel(rect, s - 1, s - 1), kMarker);
    // Encoded fields cross byte borders, so blended bytes do not decode to a position. The centre
    // has zero fractions and is copied exactly, which makes it comparable.
    EXPECT_EQ(Pixel(rect, 25, 25) & 0xFFFFFF, Encoded(k, 25, 25) & 0xFFFFFF)
        << "the centre samples the fisheye centre";
    EXPECT_EQ(Pixel(rect, 25, 25) >> 24, 0xFFu) << "the fourth byte is kept";
    EXPECT_NE(Pixel(rect, 40, 25) & 0xFFFFFF, Encoded(k, 40, 25) & 0xFFFFFF)
        << "a horizontal distance of 0.9 widens the middle row: not a lens-scale copy";
  }
  EXPECT_EQ(Engine.ProjectionDone, 1);
  EXPECT_EQ(Engine.ProjectionMode, 0);
  EXPECT_EQ(Engine.BusyFlag, 0);
  EXPECT_EQ(host.busy_at_pump, std::vector<int>{1}) << "153 rows: one pump, while busy";
  EXPECT_EQ(Engine.AngleRange, 1.0);
  EXPECT_EQ(Engine.DistanceHorz, 1.0f);
  EXPECT_EQ(Engine.FisheyeRotateAngle[1], 0.0f);
  EXPECT_EQ(Engine.LensFactorY, 1.0f);
  EXPECT_EQ(Engine.PixelsPerRadian, 2.0f * s);
  const std::vector<std::string> after_commit =
      PanelTexts({{4003, "0.00"}, {4004, "1.000"}, {4005, "1.000"}, {4007, "Stitch"}});
  // Each rectangle's run ends with "progress 0 8". The 128th row overall is row 25 of 0..50 in the
  // third rectangle, since 102 rows precede it, and 25 / 50 of 112 is 56.
  std::vector<std::string> want = {"status  Stitching ffff00 ff0000",
                                   "progress 0 8",
                                   "progress 0 8",
                                   "progress 56 8",
                                   "pump",
                                   "progress 0 8"};
  want.insert(want.end(), after_commit.begin(), after_commit.end());
  EXPECT_EQ(CallsStartingWith(host, {"status", "progress", "pump", "panel"}), want);

  // Later projections are transforms of the rectangle in WorkArea.
  host.Clear();
  // One rectangle now runs, so one "progress 0 8" is expected. The row counter stood at 153 - 128
  // = 25 and reaches only 76, so no pump occurs.
  ProjectFisheyesFull();
  want = {"status  transform ffff00 0000ff", "progress 0 8"};
  want.insert(want.end(), after_commit.begin(), after_commit.end());
  EXPECT_EQ(CallsStartingWith(host, {"status", "progress", "pump", "panel"}), want);
}

// Tiny sides under extreme corrections: every read and write stays inside the images
// (the sanitizer build checks), and the commit still copies the rectangles.
TEST(Projection, TinySidesStayInsideTheirImages) {
  for (int s : {1, 2, 3, 4, 5}) {
    for (float distance : {0.01f, 2.0f}) {
      test::RecordingHost host;
      SetUpSet(s);
      Engine.AngleRange = kTwoPiF;
      Engine.DistanceHorz = distance;
      // Pairs each distance limit with the opposite one: about 2.0 with 0.01, and about 0.01 with
      // 2.0.
      Engine.DistanceVert = 2.01f - distance;
      ApplyStitchAdjustments();
      for (int k = 1; k <= 3; ++k)
        EXPECT_FALSE(Untouched(k)) << s;
      // For sides below 4 no block fits, so the rectangles keep the preview's pixels and the
      // commit copies those.
      ProjectFisheyesFull();
      for (int k = 1; k <= 3; ++k) {
        for (int i = 0; i < s * s; ++i) {
          ASSERT_EQ(FisheyeSquareOf(k).FirstPixel()[i], WorkRectOf(k).FirstPixel()[i]) << s;
        }
      }
    }
  }
}

TEST(Projection, MultiCoreEqualsSingleCore) {
  // Restored by hand near the end, so an ASSERT in this body before that point would leave the
  // changed count to later tests.
  const int saved = WorkerCount();
  std::vector<uint32_t> results[2];
  for (int single = 0; single < 2; ++single) {
    SetWorkerCount(single ? 1 : 8);
    test::RecordingHost host;
    SetUpSet(61);
    Engine.AngleRange = kTwoPiF;
    Engine.DistanceHorz = 0.8f;
    Engine.DistanceVert = 1.3f;
    ApplyStitchAdjustments();
    // The preview's pixels must be collected before the full projection writes into the same
    // rectangles. With the squares added below, each run gathers 6 * 61 * 61 = 22326 pixels.
    for (int k = 1; k <= 3; ++k) {
      const uint32_t* p = WorkRectOf(k).FirstPixel();
      results[single].insert(results[single].end(), p, p + 61 * 61);
    }
    ProjectFisheyesFull();
    for (int k = 1; k <= 3; ++k) {
      const uint32_t* p = FisheyeSquareOf(k).FirstPixel();
      results[single].insert(results[single].end(), p, p + 61 * 61);
    }
  }
  SetWorkerCount(saved);
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
}  // namespace qvx
