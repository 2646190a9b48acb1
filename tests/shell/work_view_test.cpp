// The work view's computations without a window: the zoom clamp and the scroll ranges,
// the mouse-to-panorama mapping, the Clear Logic brush and the seam it re-blends, the
// logo stamp and the panorama's bitmap header.
#include "shell/work_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/compose.h"
#include "engine/seams.h"
#include "engine/state.h"
#include "shell/logo_strip.h"
#include "shell/shell_state.h"
#include "tests/engine/compose_fixture.h"

namespace qvx {
namespace {

// Everything under test lives in globals (Engine, Variant, WorkView, Logo), so each test starts
// from a full reset and leaves one behind. The fisheye count is set again after the resets because
// a test may change it, and the teardown then also undoes that change when an assertion ends the
// test early.
class WorkViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    ResetEngineState();
    ResetWorkViewState();
    ResetShellState();
    ResetLogoState();
    Variant.FisheyeCount = 3;
  }
  // Sets the size alone and allocates no picture, which is enough for tests that only compute.
  // Tests that read or write pixels call SetUpWorkSet instead.
  static void Geometry(int width, int height) {
    Engine.PanoramaWidth = width;
    Engine.PanoramaHeight = height;
  }
};

TEST_F(WorkViewTest, ZoomIsClampedToTheViewWidthAndSetsTheScrollRanges) {
  struct Case {
    int width, height, cw, ch;
    float zoom, clamped;
    int maxX, maxY;
  };
  // The zoom counts panorama pixels per screen pixel, so a maximum is the panorama size divided by
  // the clamped zoom, less the view size, rounded: 4000 / 1.75 - 576 = 1709.7 gives 1710, and 2000
  // / 14 - 400 = -257.1 gives -257.
  const Case cases[] = {
      // f = round(4000 / 576) = 7: the zoom stays within 7 / 4 .. 14.
      {4000, 2000, 576, 400, 1.0f, 1.75f, 1710, 743},
      {4000, 2000, 576, 400, 20.0f, 14.0f, -290, -257},
      {4000, 2000, 576, 400, 5.0f, 5.0f, 224, 0},
      // A panorama narrower than half the view: f would be 0 and the zoom 0; it keeps
      // to 1 / 4 .. 2 instead, and the picture is centred (negative maxima).
      {400, 200, 848, 585, 1.0f, 1.0f, -448, -385},
      {400, 200, 848, 585, 0.1f, 0.25f, 752, 215},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " wide in " << c.cw << ", zoom " << c.zoom);
    Geometry(c.width, c.height);
    WorkView.RectViewZoom = c.zoom;
    // The positions are rescaled along with the maxima, so both are zeroed to keep one case from
    // leaking into the next.
    WorkView.ViewScrollX = WorkView.ViewScrollY = 0;
    WorkView.ViewScrollMaxX = WorkView.ViewScrollMaxY = 0;
    ASSERT_TRUE(ApplyRectViewZoom(c.cw, c.ch));
    EXPECT_EQ(WorkView.RectViewZoom, c.clamped);
    EXPECT_EQ(WorkView.ViewScrollMaxX, c.maxX);
    EXPECT_EQ(WorkView.ViewScrollMaxY, c.maxY);
  }
}

TEST_F(WorkViewTest, ScrollPositionsKeepTheirShareOfTheRange) {
  Geometry(4000, 2000);
  // 4000 / 500 gives f = 8 and a lower limit of 8 / 4 = 2, so this zoom sits exactly on the limit
  // and passes unclamped.
  WorkView.RectViewZoom = 2.0f;  // maxima 2000 - 500 and 1000 - 400
  WorkView.ViewScrollMaxX = 750;
  // A third of the old range, 250 of 750, must become a third of the new one, 500 of 1500.
  WorkView.ViewScrollX = 250;
  WorkView.ViewScrollMaxY = 0;  // counts as 1
  // With the old maximum counting as 1, this position is the full share and lands on the new
  // maximum, 1000 - 400 = 600.
  WorkView.ViewScrollY = 1;
  ASSERT_TRUE(ApplyRectViewZoom(500, 400));
  EXPECT_EQ(WorkView.ViewScrollMaxX, 1500);
  EXPECT_EQ(WorkView.ViewScrollX, 500);
  EXPECT_EQ(WorkView.ViewScrollY, 600);

  const WorkViewState before = WorkView;
  EXPECT_FALSE(ApplyRectViewZoom(0, 400)) << "a minimised view changes nothing";
  EXPECT_EQ(WorkView.RectViewZoom, before.RectViewZoom);
  EXPECT_EQ(WorkView.ViewScrollX, before.ViewScrollX);
}

TEST_F(WorkViewTest, ClampViewScrollKeepsPositionsInTheirRange) {
  struct Case {
    int position, maximum, clamped;
  };
  // A negative maximum belongs to a centred picture. There the maximum wins over the lower limit
  // of 0, so both 10 and -5 end at -20 and the position is in effect fixed.
  const Case cases[] = {
      {-5, 100, 0}, {150, 100, 100}, {50, 100, 50}, {10, -20, -20}, {-5, -20, -20}};
  for (const Case& c : cases) {
    WorkView.ViewScrollX = WorkView.ViewScrollY = c.position;
    WorkView.ViewScrollMaxX = WorkView.ViewScrollMaxY = c.maximum;
    ClampViewScroll();
    EXPECT_EQ(WorkView.ViewScrollX, c.clamped) << c.position << " in 0.." << c.maximum;
    EXPECT_EQ(WorkView.ViewScrollY, c.clamped) << c.position << " in 0.." << c.maximum;
  }
}

// Each axis chooses between scrolling and centring on its own. The view is 300 wide against a
// picture of 400, so x scrolls in both calls: (10 + 30) * 2 = 80.
TEST_F(WorkViewTest, MousePointsMapToThePanoramaScrolledOrCentred) {
  Geometry(800, 400);
  WorkView.RectViewZoom = 2.0f;  // the panorama shows 400 x 200 screen pixels
  WorkView.ViewScrollX = 30;
  WorkView.ViewScrollY = 7;
  // Taller view than the picture: centred, 50 rows above it.
  PanoramaPoint p = MapMouseToPanorama(10, 60, 300, 300);
  EXPECT_EQ(p.px, 80);
  // Centred, the scroll position of 7 plays no part: (60 - 50) * 2 = 20.
  EXPECT_EQ(p.py, 20);
  // Lower view than the picture: scrolled.
  p = MapMouseToPanorama(10, 60, 300, 150);
  EXPECT_EQ(p.px, 80);
  // Scrolled, the position is added before the zoom is applied: (60 + 7) * 2 = 134.
  EXPECT_EQ(p.py, 134);
}

TEST_F(WorkViewTest, BrushDistanceTableRoundsTheDistance) {
  // The table has to be filled before BrushDistance is asked. The lookups below cover both signs
  // and offsets up to 50, the brush radius at a ClearLogicRadius of 25.
  FillBrushDistanceTable();
  EXPECT_EQ(BrushDistance(0, 0), 0);
  EXPECT_EQ(BrushDistance(3, -4), 5);
  EXPECT_EQ(BrushDistance(1, 1), 1);   // 1.414
  EXPECT_EQ(BrushDistance(-2, 2), 3);  // 2.828
  EXPECT_EQ(BrushDistance(-50, 0), 50);
  EXPECT_EQ(BrushDistance(50, -50), 71);
}

// A set of side 300 (panorama 600 x 300) ready for dabs: the view scrolls sideways.
class BrushTest : public WorkViewTest {
 protected:
  void SetUp() override {
    // The base class resets the engine, so it has to run before the work set is built; the other
    // way round the reset would undo the set.
    WorkViewTest::SetUp();
    test::SetUpWorkSet(kS);
    Engine.ClearLogicOn = 1;
    Engine.ClearLogicRadius = 15;  // R = 30
    WorkView.ViewScrollMaxX = 0;
  }
  // Dabs take py from the top, while mask rows count from the bottom starting at 1, hence the
  // flip: py 120 is row 180.
  static uint32_t Cell(int px, int py) { return Engine.ImpositionMask.At(px, kS - py); }
  static constexpr int kS = 300;
};

TEST_F(BrushTest, DabWeightsFollowDistanceFillAndPen) {
  // At the centre (R - 0 - 1)^2 = 841 is shifted right by the fill, then by 2.
  const int centreAdd[5] = {210, 105, 52, 26, 13};
  for (int fill = 0; fill <= 4; ++fill) {
    // Weights add up from dab to dab, so without this the second fill level would be measured on
    // top of the first.
    Engine.ImpositionMask.Clear();
    Engine.ClearLogicFill = static_cast<uint8_t>(fill);
    Engine.ImpositionPenMode = 3;
    PaintImpositionMask(300, 150, 0, 0);
    EXPECT_EQ(Cell(300, 150), ImpositionMaskCell(3, centreAdd[fill])) << "fill " << fill;
    // At distance 10 the base is (30 - 10 - 1)^2 = 361, which gives 90 at fill 0 and 45 at fill 1.
    const int add10 = ((19 * 19) >> fill) >> 2;  // 10 cells away
    EXPECT_EQ(Cell(310, 150), ImpositionMaskCell(3, add10)) << "fill " << fill;
    // At distance 30 the base is (30 - 30 - 1)^2 = 1, and the final shift by 2 brings it to 0 at
    // every fill.
    EXPECT_EQ(Cell(300, 120), ImpositionMaskCell(3, 0)) << "the rim takes the pen, no weight";
    EXPECT_EQ(Cell(300, 119), 0u) << "beyond the rim";
    EXPECT_EQ(Cell(322, 172), 0u) << "31.1 away";
  }
}

TEST_F(BrushTest, RepeatedDabsCapAtTheWeightLimitWithTheLastPen) {
  Engine.ClearLogicFill = 1;
  const int pens[3] = {1, 2, 0};
  // Each dab at fill 1 adds 105 at the centre. The third would reach 315 and stops at 255, and the
  // cell carries the pen of the latest dab, even pen 0.
  const int weights[3] = {105, 210, 255};
  for (int k = 0; k < 3; ++k) {
    Engine.ImpositionPenMode = pens[k];
    PaintImpositionMask(300, 150, 0, 0);
    EXPECT_EQ(Cell(300, 150), ImpositionMaskCell(pens[k], weights[k])) << "dab " << k + 1;
  }
}

TEST_F(BrushTest, EraserClearsEveryCellWithinTheRadius) {
  // The filled square reaches 50 cells from the centre, well past the radius of 30, so the test
  // also sees cells the eraser must leave alone. Their pens run through 0 to 3.
  for (int py = 100; py <= 200; ++py)
    for (int px = 250; px <= 350; ++px)
      Engine.ImpositionMask.At(px, kS - py) = ImpositionMaskCell(px % 4, 200);
  // Mode 4 is the eraser: it sets cells to 0 whatever pen and weight they hold.
  Engine.ImpositionPenMode = 4;
  PaintImpositionMask(300, 150, 0, 0);
  for (int py = 100; py <= 200; ++py) {
    for (int px = 250; px <= 350; ++px) {
      // The rounded distance decides, so the edge is not a strict circle: an offset of (5, 30) is
      // 30.41 away and is erased, while (6, 30) at 30.59 counts as 31 and stays.
      const bool within = BrushDistance(px - 300, py - 150) <= 30;
      ASSERT_EQ(Cell(px, py), within ? 0u : ImpositionMaskCell(px % 4, 200)) << px << "," << py;
    }
  }
}

TEST_F(BrushTest, DabsOutsideTheAllowedBandAreIgnored) {
  // S / 6 = 50: columns 50..550 and rows 50..250 take dabs, and only while the view does
  // not show the whole width with room to spare.
  struct Case {
    int px, py, scrollMax;
    bool paints;
  };
  // Each limit is tried with the last position that paints and the first that does not. The final
  // case lies in the middle of the band, so only its negative scroll maximum can refuse it.
  const Case cases[] = {{50, 150, 0, true},   {49, 150, 0, false},  {550, 150, 0, true},
                        {551, 150, 0, false}, {300, 50, 0, true},   {300, 49, 0, false},
                        {300, 250, 0, true},  {300, 251, 0, false}, {300, 150, -1, false}};
  for (const Case& c : cases) {
    Engine.ImpositionMask.Clear();
    WorkView.ViewScrollMaxX = c.scrollMax;
    PaintImpositionMask(c.px, c.py, 0, 0);
    EXPECT_EQ(Cell(c.px, c.py) != 0, c.paints) << c.px << "," << c.py << " max " << c.scrollMax;
  }
}

TEST_F(WorkViewTest, DabsNearTheEdgesOfASmallPanoramaStayInsideTheMask) {
  // S = 120: the band starts at column 20 and ends at row 70 from the top, so the full
  // brush (R = 50) would reach columns below 1 and the row below the bottom row.
  test::SetUpWorkSet(120);
  Engine.ClearLogicRadius = 25;
  Engine.ImpositionPenMode = 1;
  // Unclipped, the disc would span columns -30 to 70 and rows 0 to 100.
  PaintImpositionMask(20, 70, 0, 0);  // centre row 120 - 70 = 50
  EXPECT_NE(Engine.ImpositionMask.At(20, 50), 0u);
  // Column 1 is 19 cells from the centre and row 1 is 49, both within the radius of 50, so
  // clipping must still paint the outermost column and row.
  EXPECT_NE(Engine.ImpositionMask.At(1, 50), 0u);
  EXPECT_NE(Engine.ImpositionMask.At(20, 1), 0u);
  for (int row = 121; row <= Engine.ImpositionMask.TotalRows(); ++row)
    ASSERT_EQ(Engine.ImpositionMask.At(20, row), 0u) << "spare row " << row;
}

TEST_F(WorkViewTest, DabColumnChoosesTheSeam) {
  Engine.FisheyeSize = 300;  // 0.75 S = 225, 1.25 S = 375
  struct Case {
    int fisheyes, px;
    SeamUnderBrush seam;
  };
  // Both limits belong to the middle, so 225 and 375 are not yet the left or right seam. With two
  // fisheyes there is no middle seam, and the same columns give None.
  const Case cases[] = {
      {3, 224, SeamUnderBrush::Left},   {3, 225, SeamUnderBrush::Middle},
      {3, 375, SeamUnderBrush::Middle}, {3, 376, SeamUnderBrush::Right},
      {2, 224, SeamUnderBrush::Left},   {2, 225, SeamUnderBrush::None},
      {2, 375, SeamUnderBrush::None},   {2, 376, SeamUnderBrush::Right},
  };
  for (const Case& c : cases) {
    Variant.FisheyeCount = c.fisheyes;
    EXPECT_EQ(SeamUnderBrushAt(c.px), c.seam) << c.fisheyes << " fisheyes, px " << c.px;
  }
}

TEST_F(BrushTest, DabReblendsItsSeamAsAFullBlendWould) {
  test::FillNoise(Engine.WorkRect[0], 1);
  test::FillNoise(Engine.WorkRect[1], 2);
  test::FillNoise(Engine.WorkRect[2], 3);
  ComposePanorama();
  // The state before any dab, kept as the reference for the rows the brush must not touch.
  const std::vector<uint32_t> composed = test::Cells(Engine.Panorama);

  // Pen 3 at full weight pulls the left seam toward rectangle 3.
  Engine.ClearLogicFill = 0;
  // One dab at fill 0 adds 210 at the centre, so it takes two to reach the limit of 255, where the
  // centre pixel has to equal rectangle 3 exactly.
  Engine.ImpositionPenMode = 3;
  for (int k = 0; k < 2; ++k)
    PaintImpositionMask(100, 150, 0, 0);  // left seam: Rect3X 50 .. HalfSize 150
  const std::vector<uint32_t> dabbed = test::Cells(Engine.Panorama);
  EXPECT_NE(dabbed, composed);
  // Panorama column 100 is column 51 of the rectangle, because Rect3X is 50 and columns count from
  // 1. The comparison leaves out the top byte, which is not colour.
  const uint32_t rect3 = Engine.WorkRect[2].At(100 - Engine.Rect3X + 1, 150 - Engine.Rect3Y);
  EXPECT_EQ(Engine.Panorama.At(100, 150) & 0xFFFFFF, rect3 & 0xFFFFFF);

  // Every row the dab changed was re-blended, and nothing outside its rows and its seam.
  BlendLeftSeam();
  EXPECT_EQ(test::Cells(Engine.Panorama), dabbed);
  BlendMiddleSeam();
  BlendRightSeam();
  EXPECT_EQ(test::Cells(Engine.Panorama), dabbed);
  const int W = Engine.PanoramaWidth;
  for (int row = 1; row <= kS; ++row) {
    // Rows 120 to 180 are the dab's centre row 150 with 30 rows either side. Elsewhere the
    // panorama must still match the first composition.
    if (row >= 120 && row <= 180) continue;
    for (int X = 1; X <= W; ++X)
      ASSERT_EQ(dabbed[(row - 1) * W + X - 1], composed[(row - 1) * W + X - 1]) << X << "," << row;
  }
}

TEST_F(WorkViewTest, LogoStripIsStampedOverTheBottomRowsWithinThePanorama) {
  test::SetUpWorkSet(60);  // panorama 120 x 60
  const size_t pictureBytes = 120 * 60 * 4;
  struct Case {
    size_t stripBytes;
    size_t stamped;
  };
  // Half a row; more than the picture.
  const Case cases[] = {{0, 0}, {240, 240}, {pictureBytes + 4000, pictureBytes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stripBytes);
    test::Fill(Engine.Panorama, test::kUntouched);
    Logo.LogoStrip.assign(c.stripBytes, 0xAB);
    Logo.StripPanoramaWidth = 120;
    Logo.StripPanoramaHeight = 60;
    RefreshPanoramaView();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(Engine.Panorama.FirstPixel());
    // Counts the unbroken run of strip bytes from the first pixel, which is the start of the
    // bottom row.
    size_t stamped = 0;
    while (stamped < pictureBytes && bytes[stamped] == 0xAB)
      ++stamped;
    EXPECT_EQ(stamped, c.stamped);
    if (stamped < pictureBytes) {
      EXPECT_EQ(Engine.Panorama.FirstPixel()[stamped / 4 + 1], test::kUntouched);
    }
    // Cells from 7200 on lie behind the picture's last row. A stamp that copied the whole of the
    // longest strip would run into them.
    for (size_t i = 120 * 60; i < Engine.Panorama.CellCount(); ++i)
      ASSERT_EQ(Engine.Panorama.FirstPixel()[i], 0u) << "spare cell " << i;
  }
}

TEST_F(WorkViewTest, PanoramaBitmapInfoDescribesBottomUp32BitRows) {
  Geometry(4000, 2000);
  // A leftover value that the initialisation has to bring back to 0.
  WorkView.PanoramaBitmapInfo.SizeImage = 99;
  InitPanoramaBitmapInfo();
  // Comparing raw bytes checks the field order and packing as well as the values. They are
  // little-endian: 4000 is 0x0FA0 and 2000 is 0x07D0, and the positive height marks bottom-up
  // rows.
  const uint8_t expected[40] = {40, 0, 0, 0, 0xA0, 0x0F, 0, 0, 0xD0, 0x07, 0, 0, 1, 0,
                                32, 0, 0, 0, 0,    0,    0, 0, 0,    0,    0, 0, 0, 0,
                                0,  0, 0, 0, 0,    0,    0, 0, 0,    0,    0, 0};
  EXPECT_EQ(std::memcmp(&WorkView.PanoramaBitmapInfo, expected, 40), 0);
}

TEST_F(WorkViewTest, FitWithoutAViewAndResetSetTheZoom) {
  Geometry(4000, 2000);
  // Fitting comes first so that the zoom is away from 1 when the reset is checked.
  FitPanoramaToWindow();
  EXPECT_EQ(WorkView.RectViewZoom, 1.78f);
  ResetRectViewZoom();
  EXPECT_EQ(WorkView.RectViewZoom, 1.0f);
}

TEST_F(WorkViewTest, ScrollToSelectedRectBringsTheRectangleToTheLeftEdge) {
  Engine.Rect2X = 250;
  Engine.Rect2Y = 1;
  Engine.Rect3X = 50;
  Engine.Rect3Y = 3;
  struct Case {
    int workArea, maximum, x, y;
  };
  const Case cases[] = {{kWorkAreaRect1, 400, 0, 0},
                        {kWorkAreaRect2, 400, 250, 1},
                        {kWorkAreaRect3, 400, 50, 3},
                        {kWorkAreaRect2, 100, 100, 1},  // clamped to the range
                        {7, 400, 17, 17}};              // left as it was
  for (const Case& c : cases) {
    Engine.WorkArea = c.workArea;
    WorkView.ViewScrollMaxX = WorkView.ViewScrollMaxY = c.maximum;
    // 17 matches no rectangle coordinate, so a position still at 17 shows that nothing was
    // written. That is what work area 7, which names no rectangle, must give.
    WorkView.ViewScrollX = WorkView.ViewScrollY = 17;
    ScrollToSelectedRect();
    EXPECT_EQ(WorkView.ViewScrollX, c.x) << "work area " << c.workArea;
    EXPECT_EQ(WorkView.ViewScrollY, c.y) << "work area " << c.workArea;
  }
}

}  // namespace
}  // namespace qvx
