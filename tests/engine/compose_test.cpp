/*
 * Checks how three work rectangles are placed into the panorama, how colour offsets are added on
 * the way, and how ComposePanorama joins placement and seam blending. The tests allocate a small
 * set, move rectangles 2 and 3 through the global Engine, run the code and compare the panorama
 * with a slow reference, with the separate steps, or with a run on another worker count.
 * Allocating resets positions and offsets, so a test changes them only after the set-up call. A
 * recording host logs the calls that refresh the views.
 */
#include "engine/compose.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "engine/seams.h"
#include "engine/state.h"
#include "platform/process.h"
#include "tests/engine/compose_fixture.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

using test::Cells;
using test::FillNoise;
using test::RecordingHost;
using test::SetUpWorkSet;

// Rectangle k pixel (c, r) holds red 50 k, green r, blue c and k in the fourth byte.
void FillCoordinates() {
  // Columns and rows count from 1 here. Up to side 255 each pixel of a rectangle gets its own
  // value, so a shift by even one pixel is noticed.
  for (int k = 1; k <= 3; ++k) {
    PixelImage& rect = WorkRectOf(k);
    for (int r = 1; r <= Engine.FisheyeSize; ++r) {
      for (int c = 1; c <= Engine.FisheyeSize; ++c) {
        rect.At(c, r) = (static_cast<uint32_t>(k) << 24) | Rgb(50 * k, r & 0xFF, c & 0xFF);
      }
    }
  }
}

// The placement table applied pixel by pixel to `cells` (colour offsets zero).
std::vector<uint32_t> ReferencePlacement(std::vector<uint32_t> cells) {
  // 64-bit arithmetic, because the cases go to the limits of int32_t and adding a column or row
  // there would overflow.
  const int64_t s = Engine.FisheyeSize, w = Engine.PanoramaWidth, h = Engine.PanoramaHeight;
  auto put = [&](int k, int64_t c, int64_t r, int64_t x, int64_t y, bool dropAtEdges) {
    // Rectangles 2 and 3 may hang over the edges. Pixels outside are dropped, and so are those for
    // panorama column 1 and row 1.
    if (dropAtEdges && !(x > 1 && x <= w && y > 1 && y <= h)) return;
    cells[(y - 1) * w + (x - 1)] = WorkRectOf(k).At(static_cast<int>(c), static_cast<int>(r));
  };
  // Rectangle 1 is split: for side 60, columns 1..30 go to panorama columns 91..120 and columns
  // 31..59 to 1..29. Its last column is not placed.
  for (int64_t r = 1; r <= s; ++r) {
    for (int64_t c = 1; c <= Engine.HalfSize; ++c)
      put(1, c, r, Engine.Rect1LeftHalfX + c, r, false);
    for (int64_t c = Engine.HalfSize + 1; c <= s - 1; ++c)
      put(1, c, r, c - Engine.HalfSize, r, false);
  }
  const int64_t pos[2][2] = {{Engine.Rect2X, Engine.Rect2Y}, {Engine.Rect3X, Engine.Rect3Y}};
  // Rectangle 3 comes after 2 and so wins where they overlap. Column 1 of both is skipped, and a Y
  // of 1 puts rectangle row 1 into panorama row 2.
  for (int k = 2; k <= 3; ++k) {
    for (int64_t r = 1; r <= s; ++r) {
      for (int64_t c = 2; c <= s; ++c)
        put(k, c, r, pos[k - 2][0] + c - 1, pos[k - 2][1] + r, true);
    }
  }
  return cells;
}

struct Geometry {
  const char* name;
  int s;
  int32_t rect2x, rect2y, rect3x, rect3y;
};

TEST(Placement, EveryRectanglePixelLandsWhereTheTableSaysAndNowhereElse) {
  const Geometry cases[] = {
      {"home", 60, 50, 1, 10, 1},
      {"rect 2 past the right edge", 60, 100, 1, 10, 1},
      {"rect 3 at X 0", 60, 50, 1, 0, 1},
      {"rect 2 at Y 0", 60, 50, 0, 10, 1},
      {"moved up and down", 60, 40, 25, 20, -30},
      {"rect 3 over rect 2", 60, 30, 3, 25, 1},
      {"far away", 60, 1000000, -1000000, -1000000, 1000000},
      {"integer limits", 60, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX},
      {"odd side", 61, 51, 1, 10, 1},
      {"side 1", 1, 1, 1, 0, 1},
      {"side 2", 2, 2, 1, 0, 1},
  };
  for (const Geometry& g : cases) {
    SCOPED_TRACE(g.name);
    RecordingHost host;
    SetUpWorkSet(g.s);
    Engine.Rect2X = g.rect2x;
    Engine.Rect2Y = g.rect2y;
    Engine.Rect3X = g.rect3x;
    Engine.Rect3Y = g.rect3y;
    FillCoordinates();
    // Taken before the placements, so that pixels the table does not name are expected to keep
    // their kUntouched value.
    const std::vector<uint32_t> expected = ReferencePlacement(Cells(Engine.Panorama));
    PlaceRect1IntoPanorama();
    PlaceRect2IntoPanorama();
    PlaceRect3IntoPanorama();
    EXPECT_EQ(Cells(Engine.Panorama), expected);
  }
}

TEST(Placement, HomeGeometryShowsRect1RightHalfRect3Rect2Rect1LeftHalf) {
  RecordingHost host;
  SetUpWorkSet(60);  // HalfSize 30, Rect1LeftHalfX 90, Rect3X 10, Rect2X 50
  FillCoordinates();
  PlaceRect1IntoPanorama();
  PlaceRect2IntoPanorama();
  PlaceRect3IntoPanorama();
  const PixelImage& pano = Engine.Panorama;
  EXPECT_EQ(pano.At(1, 5), WorkRectOf(1).At(31, 5));
  EXPECT_EQ(pano.At(110, 5), WorkRectOf(1).At(20, 5));
  EXPECT_EQ(pano.At(120, 5), WorkRectOf(1).At(30, 5));
  // Panorama column 11 is 10 + 2 - 1 and row 6 is 1 + 5, the first column of rectangle 3 that is
  // placed.
  EXPECT_EQ(pano.At(11, 6), WorkRectOf(3).At(2, 5));
  EXPECT_EQ(pano.At(60, 6), WorkRectOf(3).At(51, 5));  // rectangle 3 lies over 2
  // Rectangle 3 ends at column 10 + 60 - 1 = 69, so rectangle 2 shows here: 50 + 31 - 1 = 80.
  EXPECT_EQ(pano.At(80, 6), WorkRectOf(2).At(31, 5));
  // Panorama row 1 gets nothing from rectangles 2 and 3.
  EXPECT_EQ(pano.At(80, 1), test::kUntouched);
}

// The three settings are slider values whose offset is 128 minus the value. The pixels are written
// as fourth byte, red, green, blue, and the fourth byte passes unchanged.
struct OffsetCase {
  int red, green, blue;
  uint32_t in, out;
};

TEST(ColourOffsets, EachChannelGetsItsOwnOffsetWithSaturation) {
  const OffsetCase cases[] = {
      {127, 127, 127, 0x5AFF0064, 0x5AFF0165},  // all +1, 255 stays 255
      {0, 128, 128, 0x07C86432, 0x07FF6432},    // red +128 clamps at 255
      {0, 128, 128, 0x07646432, 0x07E46432},    // red 100 -> 228
      {128, 128, 255, 0x11223364, 0x11223300},  // blue -127 clamps at 0
      {128, 128, 255, 0x112233C8, 0x11223349},  // blue 200 -> 73
      {255, 0, 128, 0x00FF80FF, 0x0080FFFF},    // red -127, green +128
  };
  for (const OffsetCase& oc : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << oc.in);
    RecordingHost host;
    SetUpWorkSet(20);
    test::Fill(WorkRectOf(2), oc.in);
    Engine.ColourAdjust[0] = oc.red;
    Engine.ColourAdjust[1] = oc.green;
    Engine.ColourAdjust[2] = oc.blue;
    // UpdateColourOffsets is not called here: the placement itself has to turn the new adjustments
    // into offsets, which the second check below then reads from Engine.
    PlaceRect2IntoPanorama();
    EXPECT_EQ(Engine.Panorama.At(Engine.Rect2X + 4, 7), oc.out);
    EXPECT_EQ(AddColourOffsets(oc.in, Engine.ColourOffsets), oc.out);
  }
}

// The panel's page steps leave ColourAdjust unbounded. Far out of 0..255 a channel
// saturates as it does at the edge of the range, and never wraps round the 16-bit lane.
TEST(ColourOffsets, AdjustmentsFarOutOfRangeSaturateWithoutWrapping) {
  // In range, 100 gives the offset +28 and 0x80 + 28 = 0x9C; 200 gives -72 and 0x38. Green and
  // blue have offset 0 and must come out as they went in.
  const struct {
    int32_t adjust;
    uint32_t out;  // red of 0x80 after the offset 128 - adjust
  } cases[] = {
      {-127, 0xFF}, {-40000, 0xFF}, {-65408, 0xFF},    {INT32_MIN, 0xFF},  // +255 and beyond
      {383, 0x00},  {65664, 0x00},  {INT32_MAX, 0x00},                     // -255 and beyond
      {100, 0x9C},  {200, 0x38},                                           // in range: as before
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adjust);
    Engine.ColourAdjust[0] = c.adjust;
    Engine.ColourAdjust[1] = Engine.ColourAdjust[2] = 128;
    UpdateColourOffsets();
    EXPECT_EQ(AddColourOffsets(0x00804020, Engine.ColourOffsets), c.out << 16 | 0x4020);
  }
  for (int32_t adjust = 0; adjust <= 255; ++adjust) {
    Engine.ColourAdjust[0] = adjust;
    UpdateColourOffsets();
    // The offsets follow the byte order of a pixel, blue first, so red is index 2 here but index 0
    // in ColourAdjust.
    EXPECT_EQ(Engine.ColourOffsets[2], 128 - adjust) << "the offsets of the range are unchanged";
  }
}

TEST(ColourOffsets, PackedRowEqualsPixelByPixel) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    int16_t offsets[4];
    for (int16_t& o : offsets) {
      const int pick = static_cast<int>(rng() % 4);
      // A quarter of the offsets each are the lowest and highest 16-bit values, where an addition
      // without saturation would wrap; the rest lie in -256..255.
      o = pick == 0 ? INT16_MIN : pick == 1 ? INT16_MAX : static_cast<int16_t>(rng() % 512 - 256);
    }
    // Lengths 0 to 11 include the empty row and rows that leave a remainder after the packed
    // steps.
    const int count = static_cast<int>(rng() % 12);
    std::vector<uint32_t> src(count), packed(count), single(count);
    for (uint32_t& p : src)
      p = static_cast<uint32_t>(rng());
    AddColourOffsetsRow(src.data(), packed.data(), count, offsets);
    for (int i = 0; i < count; ++i)
      single[i] = AddColourOffsets(src[i], offsets);
    EXPECT_EQ(packed, single);
  }
}

// Notes the priority class at the moment the views are refreshed.
class PriorityProbeHost : public RecordingHost {
 public:
  // Starts as Normal, so the RealTime check fails if no refresh happens.
  platform::PriorityClass at_refresh = platform::PriorityClass::Normal;
  void RefreshPanoramaView() override {
    at_refresh = platform::CurrentProcessPriority();
    // Forwarded so that the call still appears in the recorded list the test compares.
    RecordingHost::RefreshPanoramaView();
  }
};

TEST(ComposePanorama, RefreshesThenShowsPositionsAtRealTimeAndReturnsToNormal) {
  PriorityProbeHost host;
  SetUpWorkSet(40);
  host.Clear();
  // Starting from High shows that composing ends at Normal and does not go back to the class it
  // found.
  platform::SetProcessPriority(platform::PriorityClass::High);
  ComposePanorama();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"refresh panorama view", "area position 2"}));
  EXPECT_EQ(host.at_refresh, platform::PriorityClass::RealTime);
  EXPECT_EQ(platform::CurrentProcessPriority(), platform::PriorityClass::Normal);
}

TEST(ComposePanorama, BeforeAnySetTouchesNoImageButStillRefreshes) {
  RecordingHost host;
  ComposePanorama();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"refresh panorama view", "area position 2"}));
  EXPECT_TRUE(Engine.Panorama.Empty());
}

// A busy set: noise in every rectangle, a painted mask with every pen, colour offsets.
void SetUpBusySet(int s) {
  SetUpWorkSet(s);
  for (int k = 1; k <= 3; ++k)
    FillNoise(WorkRectOf(k), k);
  PixelView mask = Engine.ImpositionMask.View();
  for (int r = 0; r < mask.height; ++r) {
    for (int c = 0; c < mask.width; ++c) {
      // The mask has patches 7 columns wide and 5 rows high, about a third of them painted, with
      // pens 0 to 4 and second values from 0 to 255.
      mask.At(c, r) = (c / 7 + r / 5) % 3 == 0 ? ImpositionMaskCell((c + r) % 5, (c * r) % 256) : 0;
    }
  }
  Engine.ClearLogicOn = 1;
  Engine.GaussianSeamFilter = 1;
  // Red gets the offset +38 and blue -72; green stays at 128, which is no offset.
  Engine.ColourAdjust[0] = 90;
  Engine.ColourAdjust[2] = 200;
}

TEST(ComposePanorama, AllCoresGiveTheSingleCoreResultBitForBit) {
  const int saved = WorkerCount();
  for (int morph = 0; morph <= 1; ++morph) {
    RecordingHost host;
    SetUpBusySet(300);
    Engine.MorphMode = morph;
    Engine.Rect3Y = 4;
    Engine.Rect2Y = -2;
    // Composing overwrites the panorama, so its start is kept and copied back before the second
    // run. Otherwise that run would begin with the first one's result.
    const std::vector<uint32_t> before = Cells(Engine.Panorama);
    SetWorkerCount(1);
    ComposePanorama();
    const std::vector<uint32_t> single = Cells(Engine.Panorama);
    std::copy(before.begin(), before.end(), Engine.Panorama.FirstPixel());
    // At least 4 workers, so that the work is shared out even on a machine with fewer cores.
    SetWorkerCount(std::max(saved, 4));
    ComposePanorama();
    EXPECT_EQ(Cells(Engine.Panorama), single) << "morph " << morph;
  }
  SetWorkerCount(saved);
}

TEST(ComposePanorama, EqualsEachPlacementThenEachSeamInTurn) {
  const Geometry cases[] = {
      {"home", 120, 100, 1, 20, 1},
      {"rectangles 2 and 3 swapped, zones overlapping", 120, 30, -4, 70, 6},
      {"rectangle 3 over the right seam", 120, 100, 3, 150, -2},
  };
  for (const Geometry& g : cases) {
    SCOPED_TRACE(g.name);
    RecordingHost host;
    SetUpBusySet(g.s);
    Engine.Rect2X = g.rect2x;
    Engine.Rect2Y = g.rect2y;
    Engine.Rect3X = g.rect3x;
    Engine.Rect3Y = g.rect3y;
    const std::vector<uint32_t> before = Cells(Engine.Panorama);
    ComposePanorama();
    const std::vector<uint32_t> composed = Cells(Engine.Panorama);
    std::copy(before.begin(), before.end(), Engine.Panorama.FirstPixel());
    // The order is part of the result: where rectangles or seam zones overlap, a later step works
    // on pixels an earlier one wrote. The sequence is rectangles 1, 2, 3, then the left, right and
    // middle seams.
    PlaceRect1IntoPanorama();
    PlaceRect2IntoPanorama();
    PlaceRect3IntoPanorama();
    BlendLeftSeam();
    BlendRightSeam();
    BlendMiddleSeam();
    EXPECT_EQ(Cells(Engine.Panorama), composed);
  }
}

TEST(ComposePanorama, RectanglesMovedAnywhereStayInsideEveryImage) {
  const Geometry cases[] = {
      {"far right and up", 90, 1000000, 1000000, 1000000, 1000000},
      {"far left and down", 90, -1000000, -1000000, -1000000, -1000000},
      {"integer limits", 90, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX},
      {"swapped", 90, 10, 1, 80, 1},
      {"one row off the top", 90, 75, 89, 15, 88},
      {"beyond the wrapped rows", 90, 300, 1, -300, 1},
      {"side 1", 1, 0, 0, 0, 0},
      {"side 18", 18, 15, 1, 3, 1},
  };
  for (const Geometry& g : cases) {
    SCOPED_TRACE(g.name);
    for (int morph = 0; morph <= 1; ++morph) {
      RecordingHost host;
      SetUpBusySet(g.s);
      Engine.MorphMode = morph;
      Engine.Rect2X = g.rect2x;
      Engine.Rect2Y = g.rect2y;
      Engine.Rect3X = g.rect3x;
      Engine.Rect3Y = g.rect3y;
      // Composing may read the mask but not write it, so a copy is compared afterwards.
      const std::vector<uint32_t> mask = Cells(Engine.ImpositionMask);
      ComposePanorama();
      EXPECT_EQ(Cells(Engine.ImpositionMask), mask);
      // The spare rows above the panorama are never written.
      const uint32_t* spare = Engine.Panorama.FirstPixel() +
                              static_cast<size_t>(Engine.PanoramaWidth) * Engine.PanoramaHeight;
      // The set-up fills only the picture rows, so the spare rows start as zeros and a write past
      // the last picture row would leave a trace in them.
      const size_t spare_cells = static_cast<size_t>(Engine.PanoramaWidth) * kWorkSpareRows;
      EXPECT_EQ(std::vector<uint32_t>(spare, spare + spare_cells),
                std::vector<uint32_t>(spare_cells, 0));
    }
  }
}

}  // namespace
}  // namespace qvx
