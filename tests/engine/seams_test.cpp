/*
 * Runs the left, right and middle seam blenders on small synthetic rectangles and checks the
 * pixels they write into the panorama. The tests share the global Engine: a set-up call prepares
 * its rectangles and positions, the test then overrides fields such as SeamSize, Rect3X or the
 * mask, and the blender reads those fields and writes Engine.Panorama in place. Overrides
 * therefore have to come after the set-up and before the blend. Expected values are either small
 * tables worked out by hand or a slow pixel-by-pixel recomputation. Where a test checks what must
 * stay unwritten, it compares with kUntouched or with a copy of the panorama taken before
 * blending.
 */
#include "engine/seams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "engine/compose.h"
#include "engine/host.h"
#include "engine/state.h"
#include "tests/engine/compose_fixture.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

using test::Cells;
using test::Fill;
using test::FillNoise;
using test::kUntouched;
using test::RecordingHost;
using test::SetUpWorkSet;

// A left seam of overlap HalfSize - rect3x between constant rectangles 1 (A) and 3 (B).
void SetUpLeftSeam(int s, int rect3x, uint32_t a, uint32_t b) {
  SetUpWorkSet(s);
  // Set after SetUpWorkSet, which gives the rectangles their default positions. Tests that want
  // another overlap change this field, because the overlap is HalfSize - Rect3X.
  Engine.Rect3X = rect3x;
  Fill(WorkRectOf(1), a);
  Fill(WorkRectOf(3), b);
}

// Equal channels let one number stand for the blend. With A at 0 and B at 255, the resulting grey
// is the weight of B times 255, rounded.
uint32_t Grey(int v) {
  return Rgb(v, v, v);
}

struct ColumnValue {
  int j;  // X - Rect3X
  uint32_t value;
};

TEST(Seams, RampAtSeamSize040AcrossAnOverlapOf90) {
  RecordingHost host;
  SetUpLeftSeam(200, 10, Grey(0), Grey(255));  // ov = 100 - 10
  Engine.SeamSize = 0.40f;
  BlendLeftSeam();
  // With t = j / 90 the weight of B is 5 (t - 0.4), held to 0..1. For j = 40, t is 0.4444 and the
  // weight 0.2222, so the grey is 56.7, rounded to 57. The ramp starts at j = 36 (t = 0.4) and is
  // full at j = 54 (t = 0.6). At j = 45 the result is 127, not 128, because 0.40f is slightly
  // above 0.4 and the product falls just short of 127.5.
  const ColumnValue cases[] = {{0, Grey(0)},    {36, Grey(0)},   {37, Grey(14)},  {40, Grey(57)},
                               {45, Grey(127)}, {53, Grey(241)}, {54, Grey(255)}, {90, Grey(255)}};
  for (const ColumnValue& cv : cases) {
    EXPECT_EQ(Engine.Panorama.At(10 + cv.j, 100), cv.value) << "j " << cv.j;
  }
  // The seam covers X = 10 to 100 inclusive, 91 columns for an overlap of 90. The neighbours on
  // both sides still hold the fill value, since no rectangle was placed here.
  EXPECT_EQ(Engine.Panorama.At(9, 100), kUntouched);
  EXPECT_EQ(Engine.Panorama.At(101, 100), kUntouched);
}

TEST(Seams, RampAtSeamSize048IsFourColumnsWideAndRoundsTiesToEven) {
  RecordingHost host;
  SetUpLeftSeam(220, 10, Rgb(0, 2, 1), Rgb(200, 4, 3));  // ov = 110 - 10
  Engine.SeamSize = 0.48f;
  BlendLeftSeam();
  // w is about 0.25, 0.5, 0.75 and 0.9999998 in columns 49..52; at w = 0.75 green 3.5
  // rounds to 4 and blue 2.5 to 2.
  const ColumnValue cases[] = {{48, Rgb(0, 2, 1)},   {49, Rgb(50, 2, 1)},  {50, Rgb(100, 3, 2)},
                               {51, Rgb(150, 4, 2)}, {52, Rgb(200, 4, 3)}, {53, Rgb(200, 4, 3)}};
  for (const ColumnValue& cv : cases) {
    EXPECT_EQ(Engine.Panorama.At(10 + cv.j, 50), cv.value) << "j " << cv.j;
  }
}

// The order of the calls is the point of this test: a blender remembers the factor of the last
// listed seam size it saw, so each result depends on the blends before it.
TEST(Seams, EachBlenderKeepsItsRampFactorForUnlistedSeamSizes) {
  RecordingHost host;
  SetUpLeftSeam(200, 10, Grey(0), Grey(255));
  Engine.Rect2X = 190;  // right seam: ov = 200 + 190 - 300 = 90
  Fill(WorkRectOf(2), Grey(255));
  const int right_mid = 300 + 44;  // j = 45, t = 0.5
  // A lambda rather than a value, because the pixel has to be read again after each blend.
  auto left_mid = [] { return Engine.Panorama.At(10 + 45, 100); };

  Engine.SeamSize = 0.35f;  // no factor yet: the ramp weight is 0
  BlendLeftSeam();
  EXPECT_EQ(left_mid(), Grey(0));
  Engine.SeamSize = 0.40f;
  BlendLeftSeam();
  EXPECT_EQ(left_mid(), Grey(127));
  // The remembered factor gives 5 x 0.15 = 0.75, and 0.75 x 255 = 191.25 rounds to 191. A factor
  // reset to 0 would give grey 0 instead.
  Engine.SeamSize = 0.35f;  // k stays 5: w = 5 (0.5 - 0.35)
  BlendLeftSeam();
  EXPECT_EQ(left_mid(), Grey(191));
  BlendRightSeam();  // the right blender has never seen a listed size
  // Grey 0 is rectangle 1, the A side of the right seam. Were the factor shared with the left
  // blender, which holds 5 by now, rectangle 2's 255 would show through.
  EXPECT_EQ(Engine.Panorama.At(right_mid, 100), Grey(0));
}

TEST(Seams, MorphIsTheByteAverageWithColourOffsetsAndIgnoresMaskAndSmoothing) {
  RecordingHost host;
  SetUpWorkSet(200);
  FillNoise(WorkRectOf(1), 1);
  FillNoise(WorkRectOf(3), 3);
  // Pen 3 at full weight would turn the whole seam into rectangle 3, so a mask that was not
  // ignored could not go unnoticed.
  Fill(Engine.ImpositionMask, ImpositionMaskCell(3, 255));
  Engine.ClearLogicOn = 1;
  Engine.GaussianSeamFilter = 1;
  Engine.MorphMode = 1;
  Engine.ColourAdjust[0] = 0;    // red +128
  Engine.ColourAdjust[2] = 255;  // blue -127
  UpdateColourOffsets();
  BlendLeftSeam();
  // Indexed by byte lane from the lowest: blue, green, red, then the fourth byte, which is
  // averaged but gets no offset.
  const int offset[4] = {-127, 0, 128, 0};
  // Starts at row 2 because rectangle 3 is read one row lower, at y - 1, and row 0 does not exist
  // in these 1-based pictures.
  for (int y = 2; y <= 200; ++y) {
    for (int x = Engine.Rect3X; x <= Engine.HalfSize; ++x) {
      const uint32_t a = WorkRectOf(1).At(x + Engine.HalfSize, y);
      const uint32_t b = WorkRectOf(3).At(x - Engine.Rect3X + 1, y - 1);
      uint32_t expected = 0;
      for (int lane = 0; lane < 4; ++lane) {
        // The halving drops the remainder before the offset is added, so bytes 3 and 4 average to
        // 3. The clamp comes last: an average of 200 with red's +128 ends at 255.
        const int avg =
            static_cast<int>(((a >> (8 * lane)) & 0xFF) + ((b >> (8 * lane)) & 0xFF)) / 2;
        expected |= static_cast<uint32_t>(std::clamp(avg + offset[lane], 0, 255)) << (8 * lane);
      }
      ASSERT_EQ(Engine.Panorama.At(x, y), expected) << x << "," << y;
    }
  }
}

struct MaskCase {
  const char* name;
  uint32_t cell;
  int clearLogicOn;
  // Column within the overlap of 90. Columns 10 and 80 lie outside the ramp, where the unmasked
  // result is purely A or purely B, so a change there comes from the mask alone.
  int j;
  uint32_t expected;
};

// The mask moves the blended pixel toward its pen's rectangle by weight / 255. Weight 128 takes
// red from 10 to 10 + 190 x 0.502 = 105. The weight is not capped at 1: 256 overshoots red to
// 200.7, giving 201, and only the final byte is limited, which is why 65535 ends in white. Pen 0
// picks the nearer side, with t = 0.5 still counting as A.
TEST(Seams, ClearLogicMaskPullsTowardThePensRectangle) {
  const uint32_t a = Rgb(10, 20, 30), b = Rgb(200, 150, 100);
  const MaskCase cases[] = {
      {"pen 3 full weight in A's margin", ImpositionMaskCell(3, 255), 1, 10, b},
      {"pen 2 is not on the left seam", ImpositionMaskCell(2, 255), 1, 10, a},
      {"pen 1 full weight in B's margin", ImpositionMaskCell(1, 255), 1, 80, a},
      {"pen 0 at t = 0.5 toward A", ImpositionMaskCell(0, 255), 1, 45, a},
      {"pen 0 just above 0.5 toward B", ImpositionMaskCell(0, 255), 1, 46, b},
      {"half weight", ImpositionMaskCell(3, 128), 1, 10, Rgb(105, 85, 65)},
      {"weight 0", ImpositionMaskCell(3, 0), 1, 10, a},
      {"weight 256, beyond the brush", ImpositionMaskCell(3, 256), 1, 10, Rgb(201, 151, 100)},
      {"weight 65535 saturates", ImpositionMaskCell(3, 0xFFFF), 1, 10, Rgb(255, 255, 255)},
      {"unknown pen", ImpositionMaskCell(7, 255), 1, 10, a},
      {"mask switched off", ImpositionMaskCell(3, 255), 0, 10, a},
  };
  for (const MaskCase& mc : cases) {
    SCOPED_TRACE(mc.name);
    RecordingHost host;
    SetUpLeftSeam(200, 10, a, b);
    Engine.SeamSize = 0.40f;
    Engine.ClearLogicOn = mc.clearLogicOn;
    // The mask is addressed in panorama coordinates, so this is the same position as the pixel
    // checked below.
    Engine.ImpositionMask.At(10 + mc.j, 100) = mc.cell;
    BlendLeftSeam();
    EXPECT_EQ(Engine.Panorama.At(10 + mc.j, 100), mc.expected);
  }
}

// Each pixel (c, r) with c in firstCol..lastCol and c and r in 9..S-9 replaced by the
// byte means of the 16 x 16 cells from it on in storage order; other pixels as they are.
std::vector<uint32_t> BlockMeans(const PixelImage& rect, int firstCol, int lastCol) {
  const int s = rect.Width();
  // The means go into a copy while the sums read the rectangle itself, so a pixel already averaged
  // never feeds into a later block.
  std::vector<uint32_t> out(rect.FirstPixel(), rect.FirstPixel() + static_cast<size_t>(s) * s);
  const uint32_t* cells = rect.FirstPixel();
  for (int r = 9; r <= s - 9; ++r) {
    for (int c = std::max(9, firstCol); c <= std::min(s - 9, lastCol); ++c) {
      uint32_t mean = 0;
      for (int lane = 0; lane < 4; ++lane) {
        int sum = 0;
        for (int dr = 0; dr < 16; ++dr) {
          for (int dc = 0; dc < 16; ++dc) {
            // The offset is linear, so a block that reaches past the last column continues at the
            // start of the next row. With S = 200, column 187 and dc = 14 land on the first cell
            // of the following row.
            sum += (cells[(r - 1 + dr) * s + (c - 1) + dc] >> (8 * lane)) & 0xFF;
          }
        }
        // A shift by 8 divides by the 256 cells of the block and drops the fraction, so a sum of
        // 25599 gives 99.
        mean |= static_cast<uint32_t>(sum >> 8) << (8 * lane);
      }
      out[static_cast<size_t>(r - 1) * s + (c - 1)] = mean;
    }
  }
  return out;
}

// The panorama after an unsmoothed left seam over rectangle k replaced by `picture`.
std::vector<uint32_t> LeftSeamWith(int k, const std::vector<uint32_t>& picture) {
  PixelImage& rect = WorkRectOf(k);
  // As many cells are saved as the picture has, so the picture must be exactly the size of the
  // rectangle. The rectangle is restored after the blend, which lets the next call start from the
  // original noise.
  const std::vector<uint32_t> saved(rect.FirstPixel(), rect.FirstPixel() + picture.size());
  std::copy(picture.begin(), picture.end(), rect.FirstPixel());
  // Stays off after the return; a caller that wants smoothing has to switch it on again.
  Engine.GaussianSeamFilter = 0;
  BlendLeftSeam();
  std::copy(saved.begin(), saved.end(), rect.FirstPixel());
  return Cells(Engine.Panorama);
}

TEST(Seams, GaussianSmoothsOnlyTheWeakerSideInsideTheRampAndItsMargins) {
  // ov 90; ov 27, whose blocks on A run past the row end; ov 17, where B's column 8 is
  // left unsmoothed and 9 is smoothed; ov 19, where A's column 191 is smoothed and 192
  // is not.
  for (int rect3x : {10, 73, 83, 81}) {
    SCOPED_TRACE(rect3x);
    RecordingHost host;
    SetUpWorkSet(200);
    Engine.Rect3X = rect3x;
    FillNoise(WorkRectOf(1), 1);
    FillNoise(WorkRectOf(3), 3);
    Engine.SeamSize = 0.40f;
    // A mask toward rectangle 1 or 3 by column: its target is the side as smoothed.
    PixelView mask = Engine.ImpositionMask.View();
    for (int r = 0; r < mask.height; ++r) {
      for (int c = 0; c < mask.width; ++c)
        mask.At(c, r) = ImpositionMaskCell(1 + c % 2 * 2, 100);
    }
    Engine.ClearLogicOn = 1;
    // Passing the rectangle's own cells changes nothing, so this is the ordinary unsmoothed blend.
    const std::vector<uint32_t> plain = LeftSeamWith(3, Cells(WorkRectOf(3)));
    const int ov = Engine.HalfSize - rect3x;
    // Smoothing one side in advance and blending without the filter gives the result the filter
    // should reach wherever that side is the weaker one. Mask targets are covered too, since they
    // read the same replaced rectangle.
    const std::vector<uint32_t> mean_b = LeftSeamWith(3, BlockMeans(WorkRectOf(3), 1, ov + 1));
    const std::vector<uint32_t> mean_a =
        LeftSeamWith(1, BlockMeans(WorkRectOf(1), rect3x + Engine.HalfSize, 2 * Engine.HalfSize));
    Engine.GaussianSeamFilter = 1;
    BlendLeftSeam();
    const std::vector<uint32_t> smooth = Cells(Engine.Panorama);
    // Guards against a filter that does nothing, which could otherwise pass wherever plain values
    // are expected.
    EXPECT_NE(smooth, plain);

    const int s = 200, w = 400;
    auto inside = [&](int v) { return v >= 9 && v <= s - 9; };
    for (int y = 2; y <= s; ++y) {
      for (int j = 0; j <= ov; ++j) {
        const int x = rect3x + j;
        const size_t i = static_cast<size_t>(y - 1) * w + (x - 1);
        // This is 0.4 < t < 0.6 in whole numbers, which avoids rounding at the ends. For an
        // overlap of 90 it holds for j = 37 to 53.
        const bool ramp = 5 * j > 2 * ov && 5 * j < 3 * ov;
        const bool weak_b = 2 * j <= ov;
        const std::vector<uint32_t>* expected = &plain;
        // The limits 9 to S - 9 apply to the rectangle's own coordinates, not the panorama's: B is
        // read at column j + 1 and row y - 1, A at column x + HalfSize and row y.
        if (ramp && weak_b && inside(j + 1) && inside(y - 1)) expected = &mean_b;
        if (ramp && !weak_b && inside(x + Engine.HalfSize) && inside(y)) expected = &mean_a;
        ASSERT_EQ(smooth[i], (*expected)[i]) << "j " << j << " y " << y;
      }
    }
  }
}

struct RowsCase {
  int rect2y, rect3y;
  const char* seam;
  int firstRow, lastRow;
};

// The left seam's rows follow Rect3Y and the right seam's follow Rect2Y. The middle seam joins
// those two rectangles and blends only rows valid for both: for 5 and -3, it starts at 7 like the
// right seam and ends at 56 like the left.
TEST(Seams, RowsBlendedFollowTheVerticalPositions) {
  const RowsCase cases[] = {
      {1, 1, "left", 2, 60},  {1, 1, "right", 3, 60},  {1, 1, "middle", 3, 60},
      {5, -3, "left", 1, 56}, {5, -3, "right", 7, 60}, {5, -3, "middle", 7, 56},
  };
  for (const RowsCase& rc : cases) {
    SCOPED_TRACE(testing::Message() << rc.seam << " " << rc.rect2y << " " << rc.rect3y);
    RecordingHost host;
    SetUpWorkSet(60);  // HalfSize 30, Rect3X 10, Rect2X 50, Rect1LeftHalfX 90: every ov 20
    Engine.Rect2Y = rc.rect2y;
    Engine.Rect3Y = rc.rect3y;
    // Morph mode makes the blend a plain average whatever the column, so one column in the middle
    // of each seam is enough.
    Engine.MorphMode = 1;
    Fill(WorkRectOf(1), Grey(10));
    Fill(WorkRectOf(2), Grey(100));
    Fill(WorkRectOf(3), Grey(200));
    PlaceRect1IntoPanorama();
    PlaceRect2IntoPanorama();
    PlaceRect3IntoPanorama();
    const std::string seam = rc.seam;
    int x = 0;
    uint32_t average = 0;
    if (seam == "left") {
      x = 20, average = Grey(105);
      BlendLeftSeam();
    } else if (seam == "right") {
      x = 100, average = Grey(55);
      BlendRightSeam();
    } else {
      x = 60, average = Grey(150);
      BlendMiddleSeam();
    }
    for (int y = 1; y <= 60; ++y) {
      const bool blended = y >= rc.firstRow && y <= rc.lastRow;
      // The averages 105, 55 and 150 differ from the placed greys 10, 100 and 200, so a match
      // means the row was blended and not merely placed.
      EXPECT_EQ(Engine.Panorama.At(x, y) == average, blended) << "row " << y;
    }
  }
}

struct OverlapCase {
  const char* seam;
  int32_t rect2x, rect3x;
  int column;  // the one column written, 0 for none
  uint32_t value;
  int firstRow;
};

// The paired cases sit at overlap 0 and -1. For the right seam, 60 + 30 - 90 = 0 writes one
// column, and Rect2X = 29 gives -1 and writes none. The middle seam writes nothing even at 0.
TEST(Seams, OverlapZeroWritesOneColumnOrNothingAndNegativeWritesNothing) {
  const OverlapCase cases[] = {
      {"left", 50, 30, 30, Grey(200), 2},  // takes B
      {"left", 50, 31, 0, 0, 0},           //
      {"right", 30, 10, 90, Grey(10), 3},  // takes A
      {"right", 29, 10, 0, 0, 0},          //
      {"middle", 50, -10, 0, 0, 0},        //
      {"middle", 50, -11, 0, 0, 0},        //
  };
  for (const OverlapCase& oc : cases) {
    SCOPED_TRACE(testing::Message() << oc.seam << " " << oc.rect2x << " " << oc.rect3x);
    RecordingHost host;
    SetUpWorkSet(60);
    Engine.Rect2X = oc.rect2x;
    Engine.Rect3X = oc.rect3x;
    Fill(WorkRectOf(1), Grey(10));
    Fill(WorkRectOf(2), Grey(100));
    Fill(WorkRectOf(3), Grey(200));
    const std::string seam = oc.seam;
    if (seam == "left") BlendLeftSeam();
    if (seam == "right") BlendRightSeam();
    if (seam == "middle") BlendMiddleSeam();
    // Scans the whole panorama, which no rectangle was placed into, so a stray write in any other
    // column or row fails as well.
    for (int y = 1; y <= 60; ++y) {
      for (int x = 1; x <= 120; ++x) {
        const bool written = x == oc.column && y >= oc.firstRow;
        ASSERT_EQ(Engine.Panorama.At(x, y), written ? oc.value : kUntouched) << x << "," << y;
      }
    }
  }
}

// Rectangles with noise, a painted mask and smoothing on, placed into the panorama.
void SetUpPlacedBusySet(int s) {
  SetUpWorkSet(s);
  for (int k = 1; k <= 3; ++k)
    FillNoise(WorkRectOf(k), 10 + k);
  // Columns cycle through pens 0 to 3 and the weights vary with both column and row, so a blend
  // using the wrong mask row is likely to show.
  PixelView mask = Engine.ImpositionMask.View();
  for (int r = 0; r < mask.height; ++r) {
    for (int c = 0; c < mask.width; ++c)
      mask.At(c, r) = ImpositionMaskCell(c % 4, (c + 3 * r) % 256);
  }
  Engine.ClearLogicOn = 1;
  Engine.GaussianSeamFilter = 1;
  PlaceRect1IntoPanorama();
  PlaceRect2IntoPanorama();
  PlaceRect3IntoPanorama();
}

struct RangeCase {
  int seam;  // 0 left, 1 right, 2 middle
  int firstRow, lastRow;
  // The requested range cut to rows 1 to 120; a last row below the first means that no row may
  // change.
  int expectFirst, expectLast;
};

TEST(Seams, RowRangeReblendGivesTheFullRunsRowsAndLeavesOtherRows) {
  const RangeCase cases[] = {
      {0, 40, 50, 40, 50}, {1, 40, 50, 40, 50},          {2, 40, 50, 40, 50},
      {0, -5, 3, 1, 3},    {2, 118, kAllRows, 118, 120}, {1, 60, 59, 0, -1},
  };
  const std::function<void(int, int)> blend[] = {[](int f, int l) { BlendLeftSeam(f, l); },
                                                 [](int f, int l) { BlendRightSeam(f, l); },
                                                 [](int f, int l) { BlendMiddleSeam(f, l); }};
  for (const RangeCase& rc : cases) {
    SCOPED_TRACE(testing::Message() << rc.seam << ": " << rc.firstRow << ".." << rc.lastRow);
    RecordingHost host;
    SetUpPlacedBusySet(120);
    const std::vector<uint32_t> placed = Cells(Engine.Panorama);
    blend[rc.seam](1, kAllRows);
    const std::vector<uint32_t> full = Cells(Engine.Panorama);
    // Blending changes the panorama in place, so the placed state is put back before the partial
    // run. Without this, rows outside the range would still hold the full blend.
    std::copy(placed.begin(), placed.end(), Engine.Panorama.FirstPixel());
    blend[rc.seam](rc.firstRow, rc.lastRow);
    const std::vector<uint32_t> partial = Cells(Engine.Panorama);
    const size_t w = 240;
    for (int y = 1; y <= 120; ++y) {
      const std::vector<uint32_t>& expected =
          y >= rc.expectFirst && y <= rc.expectLast ? full : placed;
      EXPECT_TRUE(std::equal(partial.begin() + (y - 1) * w, partial.begin() + y * w,
                             expected.begin() + (y - 1) * w))
          << "row " << y;
    }
  }
}

TEST(Seams, ZoneColumnsBeyondThePanoramaOrItsRectanglesAreLeftAsPlaced) {
  RecordingHost host;
  SetUpPlacedBusySet(60);
  // The right seam would run to X = 140 of 120: nothing wraps into the next row's start.
  Engine.Rect2X = 80;
  // Rectangle 3 so far left that the left seam's B lies outside rectangle 3's storage.
  Engine.Rect3X = -1000000;
  // Placed again after the positions changed, and before the copy, so that later differences come
  // from the blenders alone.
  PlaceRect1IntoPanorama();
  const std::vector<uint32_t> placed = Cells(Engine.Panorama);
  BlendLeftSeam();
  BlendRightSeam();
  const std::vector<uint32_t> blended = Cells(Engine.Panorama);
  bool right_seam_wrote = false;
  for (int y = 1; y <= 60; ++y) {
    for (int x = 1; x <= 120; ++x) {
      const size_t i = static_cast<size_t>(y - 1) * 120 + (x - 1);
      // Columns up to 89 lie before the right seam. They catch both a left seam that writes
      // despite having no valid B pixels and right-seam columns 121 to 140 wrapping into X = 1 to
      // 20 of the next row.
      if (x <= 89) {
        ASSERT_EQ(blended[i], placed[i]) << x << "," << y;
      } else if (blended[i] != placed[i]) {
        right_seam_wrote = true;
      }
    }
  }
  // Shows that the right seam still blends its columns inside the panorama instead of being
  // skipped altogether.
  EXPECT_TRUE(right_seam_wrote);
}

}  // namespace
}  // namespace qvx
