#include "shell/viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "base/pixel_image.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "engine/work_images.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

constexpr uint32_t kSentinel = 0xAB123456;

// A viewer set up as a set load leaves it: source, start values, constants, tables.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetViewerState(); }
  void TearDown() override {
    SetWorkerCount(default_workers_);
    ResetViewerState();
  }

  // A panorama of width x height with the two spare rows the renderer may read.
  void UsePanorama(int width, int height) {
    ASSERT_TRUE(panorama_.Allocate(width, height, 2, 1));
    SetViewerSource(panorama_.FirstPixel(), width, height, 4 * width);
    SetViewerStartValues();
    InitViewerConstants();
    BuildViewerTables();
  }

  void FillPanorama(uint32_t (*pixel)(int col, int row)) {
    for (int r = 0; r < panorama_.Height(); ++r) {
      for (int c = 0; c < panorama_.Width(); ++c)
        panorama_.FirstPixel()[r * panorama_.Width() + c] = pixel(c, r);
    }
  }

  // Tables for a panorama width, without pixels.
  void UseWidth(int width) {
    SetViewerSource(nullptr, width, width / 2, 4 * width);
    BuildViewerTables();
  }

  // Renders the view (degrees) into a buffer filled with kSentinel.
  void Show(float yaw, float pitch, float fov = 65.0f) {
    Viewer.ViewerYaw = yaw;
    Viewer.ViewerPitch = pitch;
    Viewer.ViewerFov = fov;
    std::fill(Viewer.ViewerBuffer.begin(), Viewer.ViewerBuffer.end(), kSentinel);
    ASSERT_TRUE(PrepareViewerFrame(true));
  }

  uint32_t FramePixel(int c, int r) const {
    return Viewer.ViewerBuffer[r * Viewer.ViewerWidth + c];
  }

  std::vector<uint32_t> Frame() const {
    return {Viewer.ViewerBuffer.begin(),
            Viewer.ViewerBuffer.begin() + Viewer.ViewerWidth * Viewer.ViewerHeight};
  }

  test::RecordingHost host_;
  PixelImage panorama_;
  int default_workers_ = WorkerCount();
};

TEST_F(ViewerTest, TablesForTwoPanoramaWidths) {
  struct Case {
    int width;
    int32_t first, second, diagonal, beforeLast, last, extra;
  };
  // Entry i is the angle of t = (i + 1) / 4096 in 8.8 fixed-point source pixels, rounded
  // after adding 0.5; entry 4096 uses pi as a 32-bit float, so it may differ from 4095.
  for (const Case& k : {Case{12000, 120, 239, 384000, 767881, 768000, 768000},
                        Case{800, 8, 16, 25600, 51193, 51200, 51201}}) {
    SCOPED_TRACE(k.width);
    UseWidth(k.width);
    const int32_t* atan = Viewer.ViewerAtanTable;
    EXPECT_EQ(atan[0], k.first);
    EXPECT_EQ(atan[1], k.second);
    EXPECT_EQ(atan[2047], k.diagonal);
    EXPECT_EQ(atan[4094], k.beforeLast);
    EXPECT_EQ(atan[4095], k.last);
    EXPECT_EQ(atan[4096], k.extra);
    EXPECT_EQ(Viewer.ViewerQuarterTurn, 64 * k.width);
    EXPECT_EQ(Viewer.ViewerHalfTurn, 128 * k.width);
    for (int i = 1; i < 4096; ++i)
      ASSERT_GT(atan[i], atan[i - 1]) << i;
  }

  const int32_t* hypot = Viewer.ViewerHypotTable;
  EXPECT_EQ(hypot[0], 4096);
  EXPECT_EQ(hypot[2047], 4579);  // t = 1/2
  EXPECT_EQ(hypot[4095], 5793);
  EXPECT_EQ(hypot[4096], 5793);
}

TEST_F(ViewerTest, TableAtan2FollowsTheAngleInEveryOctant) {
  UseWidth(12000);
  const int32_t quarter = Viewer.ViewerQuarterTurn;
  const int32_t half = Viewer.ViewerHalfTurn;
  const int32_t t0 = Viewer.ViewerAtanTable[0];

  // The axes: x = 0 is a quarter turn either way; y = 0 reads the table's first step.
  EXPECT_EQ(TableAtan2(0, 5), quarter);
  EXPECT_EQ(TableAtan2(0, -5), -quarter);
  EXPECT_EQ(TableAtan2(0, 0), -quarter);
  EXPECT_EQ(TableAtan2(7, 0), -t0);
  EXPECT_EQ(TableAtan2(-7, 0), half - t0);
  EXPECT_EQ(TableAtan2(1000, 1000), Viewer.ViewerAtanTable[2048]);

  // One point in each octant, near the largest ray components the renderer forms: the
  // result is atan2 in 8.8 source pixels, off by at most one table step (up to 2/4096
  // radian where the table is steepest) and the rounding.
  const double unitsPerRadian = 256.0 * 12000 / (2 * M_PI);
  const int32_t points[8][2] = {{500000, 123456},  {123456, 500000},   {-123456, 500000},
                                {-500000, 123456}, {-500000, -123456}, {-123456, -500000},
                                {123456, -500000}, {500000, -123456}};
  for (const auto& p : points) {
    SCOPED_TRACE(::testing::Message() << p[0] << ", " << p[1]);
    const double expected = std::atan2(p[1], p[0]) * unitsPerRadian;
    EXPECT_NEAR(TableAtan2(p[0], p[1]), expected, 2.0 / 4096 * unitsPerRadian + 1);
    // Mirror images: y negated negates the angle, x negated takes it from a half turn.
    EXPECT_EQ(TableAtan2(p[0], -p[1]), -TableAtan2(p[0], p[1]));
    if (p[1] > 0) {
      EXPECT_EQ(TableAtan2(-p[0], p[1]), half - TableAtan2(p[0], p[1]));
    }
  }
}

TEST_F(ViewerTest, FixedPointMatrixOfAView) {
  UsePanorama(240, 120);
  struct Case {
    float yaw, pitch, fov;
    int32_t fixed[9];
  };
  // Each entry is the rotation entry times 131072 / fov, rounded after adding 0.5, so a
  // zero entry gives the tie 0.5 and rounds to the even 0.
  const Case cases[] = {
      {0, 0, 65, {369, 0, 0, 0, 369, 0, 0, 0, 115537}},
      {-90, 0, 65, {0, 0, -115536, 0, 369, 0, 369, 0, 0}},
      {30, -20, 40, {296, -58, 88213, 0, 322, 64214, -170, -101, 152788}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.yaw << " " << k.pitch << " " << k.fov);
    Show(k.yaw, k.pitch, k.fov);
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(Viewer.ViewerRotationFixed[i], k.fixed[i]) << i;
  }
}

TEST_F(ViewerTest, WhitePanoramaRendersAs253) {
  UsePanorama(400, 200);
  FillPanorama([](int, int) -> uint32_t { return 0xFFFFFF; });
  // Views that keep away from the pole above the top row (whose neighbour is a spare row).
  const float views[][3] = {
      {-90, 0, 65}, {0, 0, 65}, {179.5f, 40, 65}, {30, 80, 100}, {-60, -30, 24}};
  for (const auto& view : views) {
    SCOPED_TRACE(::testing::Message() << view[0] << " " << view[1] << " " << view[2]);
    Show(view[0], view[1], view[2]);
    for (uint32_t pixel : Frame())
      ASSERT_EQ(pixel, 0xFDFDFDu);
  }
}

// Blue holds the column, green the row: the frame tells where each ray sampled.
uint32_t ColumnRowRamp(int col, int row) {
  return static_cast<uint32_t>(row << 8 | col);
}

TEST_F(ViewerTest, FrameShowsThePerspectiveOfTheViewDirection) {
  UsePanorama(240, 120);
  FillPanorama(ColumnRowRamp);
  // The bilinear weights sum to 255 twice and the mix truncates: a ramp value v reads
  // back as about 253/255 of v.
  const double gain = 253.0 / 255.0;
  const int centreC = -Viewer.ViewerXMin - 1;  // the ray x = 0
  const int centreR = -Viewer.ViewerYMin;      // the ray y = 0

  struct Case {
    float yaw, pitch;
    double col, row;  // source position at the frame centre
  };
  // Yaw 0 looks at the middle column; -90 (the start value) a quarter of the width from
  // the left; positive pitch looks down, and rows run upwards.
  for (const Case& k : {Case{0, 0, 120, 60}, Case{-90, 0, 60, 60}, Case{90, 0, 180, 60},
                        Case{0, 30, 120, 40}, Case{0, -30, 120, 80}}) {
    SCOPED_TRACE(::testing::Message() << "yaw " << k.yaw << " pitch " << k.pitch);
    Show(k.yaw, k.pitch);
    const uint32_t centre = FramePixel(centreC, centreR);
    EXPECT_NEAR((centre & 255) / gain, k.col, 1.5);
    EXPECT_NEAR((centre >> 8 & 255) / gain, k.row, 1.5);
  }

  // Every frame pixel against the perspective of a pinhole camera turned by pitch about
  // x and then by yaw about the vertical axis.
  const float yaw = 25, pitch = 20;
  Show(yaw, pitch);
  const double focal = Viewer.ViewerWidth / (2 * std::tan(65.0 * M_PI / 360));
  const double p = pitch * M_PI / 180, y = yaw * M_PI / 180;
  int checked = 0;
  for (int r = 0; r < Viewer.ViewerHeight; r += 7) {
    for (int c = 0; c < Viewer.ViewerWidth; c += 7) {
      const double fx = Viewer.ViewerXMin + 1 + c, fy = Viewer.ViewerYMin + r;
      const double ay = fy * std::cos(p) - focal * std::sin(p);
      const double az = fy * std::sin(p) + focal * std::cos(p);
      const double bx = fx * std::cos(y) + az * std::sin(y);
      const double bz = -fx * std::sin(y) + az * std::cos(y);
      const double perRadian = 240 / (2 * M_PI);
      const double col = std::atan2(bx, bz) * perRadian + 120;
      const double row = std::atan2(ay, std::hypot(bx, bz)) * perRadian + 60;
      const uint32_t pixel = FramePixel(c, r);
      SCOPED_TRACE(::testing::Message() << "frame " << c << ", " << r);
      EXPECT_NEAR((pixel & 255) / gain, col, 1.5);
      EXPECT_NEAR((pixel >> 8 & 255) / gain, row, 1.5);
      ++checked;
    }
  }
  EXPECT_GT(checked, 2000);
}

TEST_F(ViewerTest, RaysOutsideThePanoramaKeepThePreviousFrame) {
  UsePanorama(240, 120);
  FillPanorama([](int, int) -> uint32_t { return 0x808080; });
  // Straight up: latitude a full quarter turn gives the row above the top.
  Show(0, -90);
  const std::vector<uint32_t> frame = Frame();
  const int centre = (-Viewer.ViewerYMin) * Viewer.ViewerWidth + (-Viewer.ViewerXMin - 1);
  EXPECT_EQ(frame[centre], kSentinel);
  EXPECT_EQ(frame[0], 0x7F7F7Fu);  // the frame's corner is well inside
}

// The frame pixel (c, r) computed step by step as the renderer's contract states it,
// one channel at a time in plain integers; kSentinel where the ray misses the source.
uint32_t ReferencePixel(int c, int r, const uint32_t* source) {
  const ViewerState& v = Viewer;
  const int32_t* m = v.ViewerRotationFixed;
  const int64_t x = v.ViewerXMin + 1 + c, y = v.ViewerYMin + r;
  const auto wrap = [](int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  };
  const int32_t X = wrap(m[0] * x + m[1] * y + m[2]);
  const int32_t Y = wrap(m[4] * y + m[5]);
  const int32_t Z = wrap(m[6] * x + m[7] * y + m[8]);
  const int32_t lon = TableAtan2(Z, X);
  const int64_t a = std::abs(int64_t{X}), b = std::abs(int64_t{Z});
  int64_t h = 0;
  if (b > a) {
    h = (int64_t{v.ViewerHypotTable[a * 4096 / b]} * b) >> 12;
  } else if (a != 0) {
    h = (int64_t{v.ViewerHypotTable[b * 4096 / a]} * a) >> 12;
  }
  const int32_t lat = TableAtan2(static_cast<int32_t>(h), Y);
  const int W = v.ViewerSourceWidth, H = v.ViewerSourceHeight;
  const int col = (lon >> 8) + W / 2, row = (lat >> 8) + H / 2;
  if (col < 0 || row < 0 || col > W - 1 || row > H - 1) return kSentinel;
  const int fx = lon & 255, fy = lat & 255;
  const uint32_t* p = source + static_cast<int64_t>(row) * W + col;
  uint32_t pixel = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const auto byte = [&](const uint32_t* q) { return static_cast<int>(*q >> shift & 255); };
    const int lower = (byte(p) * (255 - fx) + byte(p + 1) * fx) >> 4;
    const int upper = (byte(p + W) * (255 - fx) + byte(p + W + 1) * fx) >> 4;
    pixel |= static_cast<uint32_t>((lower * (255 - fy) * 16 + upper * fy * 16) >> 16) << shift;
  }
  return pixel;
}

TEST_F(ViewerTest, FrameEqualsThePlainPerPixelArithmetic) {
  // An odd width: the back seam reads the first cell of the next row, and the row under
  // the pole reads the spare rows above the top; both hold random values here.
  UsePanorama(301, 150);
  std::mt19937 random(11);
  uint32_t* cells = panorama_.FirstPixel();
  for (size_t i = 0; i < panorama_.CellCount(); ++i)
    cells[i] = random();
  const float views[][3] = {{170, -75, 100}, {-180, 30, 65}, {-90, 0, 24.6f}, {45, 89, 80}};
  for (const auto& view : views) {
    SCOPED_TRACE(::testing::Message() << view[0] << " " << view[1] << " " << view[2]);
    Show(view[0], view[1], view[2]);
    int missed = 0;
    for (int r = 0; r < Viewer.ViewerHeight; ++r) {
      for (int c = 0; c < Viewer.ViewerWidth; ++c) {
        const uint32_t expected = ReferencePixel(c, r, cells);
        ASSERT_EQ(FramePixel(c, r), expected) << "frame " << c << ", " << r;
        missed += expected == kSentinel;
      }
    }
    if (view[1] == -75) {
      EXPECT_GT(missed, 0);  // the cap around straight up
    }
  }
}

TEST_F(ViewerTest, ManyCoresRenderTheSameFrameAsOne) {
  UsePanorama(1200, 600);
  std::mt19937 random(7);
  for (int r = 0; r < 600; ++r) {
    for (int c = 0; c < 1200; ++c)
      panorama_.FirstPixel()[r * 1200 + c] = random() & 0xFFFFFF;
  }
  ASSERT_TRUE(SetViewerSizeFromIndex(6));
  for (const auto& view : {std::pair{-90.0f, 0.0f}, std::pair{170.0f, -75.0f}}) {
    SetWorkerCount(1);
    Show(view.first, view.second);
    const std::vector<uint32_t> single = Frame();
    SetWorkerCount(default_workers_ > 1 ? default_workers_ : 4);
    Show(view.first, view.second);
    EXPECT_EQ(Frame(), single);
  }
}

TEST_F(ViewerTest, StartValuesConstantsAndSizes) {
  SetViewerStartValues();
  InitViewerConstants();
  EXPECT_EQ(Viewer.ViewerFov, 65.0f);
  EXPECT_EQ(Viewer.ViewerYaw, -90.0f);
  EXPECT_EQ(Viewer.ViewerPitch, 0.0f);
  EXPECT_EQ(Viewer.DegToRad, 0.017453292f);
  EXPECT_EQ(Viewer.ViewerXMin, -199);
  EXPECT_EQ(Viewer.ViewerXMax, 200);
  EXPECT_EQ(Viewer.ViewerYMin, -150);
  EXPECT_EQ(Viewer.ViewerYMax, 149);
  EXPECT_EQ(Viewer.ViewerBitmapInfo.Width, 400);
  EXPECT_EQ(Viewer.ViewerBitmapInfo.Height, 300);

  struct Size {
    int index, width, height, xMin, yMin;
  };
  for (const Size& s : {Size{1, 300, 224, -149, -112}, Size{2, 320, 240, -159, -120},
                        Size{3, 360, 270, -179, -135}, Size{4, 400, 300, -199, -150},
                        Size{5, 480, 360, -239, -180}, Size{6, 640, 480, -319, -240}}) {
    SCOPED_TRACE(s.index);
    ASSERT_TRUE(SetViewerSizeFromIndex(s.index));
    EXPECT_EQ(Viewer.ViewerWidth, s.width);
    EXPECT_EQ(Viewer.ViewerHeight, s.height);
    EXPECT_EQ(Viewer.ViewerXMin, s.xMin);
    EXPECT_EQ(Viewer.ViewerXMax, s.xMin + s.width - 1);
    EXPECT_EQ(Viewer.ViewerYMin, s.yMin);
    EXPECT_EQ(Viewer.ViewerYMax, s.yMin + s.height - 1);
    EXPECT_EQ(Viewer.ViewerBitmapInfo.Size, 40);
    EXPECT_EQ(Viewer.ViewerBitmapInfo.Width, s.width);
    EXPECT_EQ(Viewer.ViewerBitmapInfo.Height, s.height);
    EXPECT_EQ(Viewer.ViewerBitmapInfo.BitCount, 32);
  }
  for (int bad : {0, 7, -1}) {
    EXPECT_FALSE(SetViewerSizeFromIndex(bad));
    EXPECT_EQ(Viewer.ViewerWidth, 640);
  }
}

TEST_F(ViewerTest, ArrowKeysTurnByThreeQuartersOfADegreePerRepaint) {
  UsePanorama(240, 120);
  struct Case {
    int key;
    float yaw, pitch;  // after one repaint from yaw -90, pitch 0
  };
  for (const Case& k :
       {Case{39, -89.25f, 0}, Case{37, -90.75f, 0}, Case{40, -90, 0.75f}, Case{38, -90, -0.75f}}) {
    SCOPED_TRACE(k.key);
    SetViewerStartValues();
    Viewer.ViewerAction = kViewerActionRight;
    EXPECT_TRUE(ViewerKeyDown(k.key));
    EXPECT_EQ(Viewer.ViewerAction, kViewerActionNone);
    ASSERT_TRUE(PrepareViewerFrame(true));
    EXPECT_EQ(Viewer.ViewerYaw, k.yaw);
    EXPECT_EQ(Viewer.ViewerPitch, k.pitch);
    ASSERT_TRUE(PrepareViewerFrame(true));  // held: key repeat or any other repaint
    EXPECT_EQ(Viewer.ViewerYaw, 2 * k.yaw + 90);
    EXPECT_TRUE(ViewerKeyUp(k.key));
    ASSERT_TRUE(PrepareViewerFrame(true));
    EXPECT_EQ(Viewer.ViewerYaw, 2 * k.yaw + 90);
  }
  EXPECT_FALSE(ViewerKeyDown('A'));
  EXPECT_FALSE(ViewerKeyUp('A'));
}

TEST_F(ViewerTest, YawWrapsAndPitchStopsAtTheLimits) {
  UsePanorama(240, 120);
  ViewerKeyDown(kViewerActionRight);
  Viewer.ViewerYaw = 179.25f;
  PrepareViewerFrame(true);
  EXPECT_EQ(Viewer.ViewerYaw, 180.0f);
  PrepareViewerFrame(true);
  EXPECT_EQ(Viewer.ViewerYaw, -179.25f);

  ViewerKeyDown(kViewerActionLeft);
  Viewer.ViewerYaw = -179.5f;
  PrepareViewerFrame(true);
  EXPECT_EQ(Viewer.ViewerYaw, 179.75f);

  // A far drag turns by many full turns at once and still lands within -180..180.
  ViewerLeftButtonDown(0, 0);
  ViewerMouseMove(30000, 0, 1);
  PrepareViewerFrame(true);
  EXPECT_EQ(Viewer.ViewerYaw, std::fmod(179.75f + 1500.0f, 360.0f) - 360.0f);
  ViewerLeftButtonUp();

  struct Case {
    int fisheyes, key;
    float start, limit;
  };
  for (const Case& k :
       {Case{3, kViewerActionDown, 89.5f, 90}, Case{3, kViewerActionUp, -89.5f, -90},
        Case{2, kViewerActionDown, 59.5f, 60}, Case{2, kViewerActionUp, -89.5f, -90}}) {
    SCOPED_TRACE(::testing::Message() << k.fisheyes << " fisheyes, key " << k.key);
    Variant.FisheyeCount = k.fisheyes;
    ViewerKeyDown(k.key);
    Viewer.ViewerPitch = k.start;
    PrepareViewerFrame(true);
    EXPECT_EQ(Viewer.ViewerPitch, k.limit);
    PrepareViewerFrame(true);
    EXPECT_EQ(Viewer.ViewerPitch, k.limit);
    ViewerKeyUp(k.key);
  }
  Variant.FisheyeCount = 3;
}

TEST_F(ViewerTest, ZoomStepsUntilTheFieldOfViewPassesItsLimit) {
  UsePanorama(240, 120);
  struct Case {
    int key, steps;
    float lo, hi;
    const char* firstReadout;
    const char* lastReadout;
  };
  // Shift zooms in (divide by 1.02) until 25 is passed, Ctrl out until 100 is reached.
  for (const Case& k :
       {Case{16, 49, 24.5f, 25.0f, "0.91", "0.35"}, Case{17, 22, 100.0f, 102.0f, "0.95", "1.43"}}) {
    SCOPED_TRACE(k.key);
    SetViewerStartValues();
    host_.Clear();
    ASSERT_TRUE(ViewerKeyDown(k.key));
    Viewer.ViewerMoving = 1;  // a zoom that ends also stops a turn in progress
    float previous = Viewer.ViewerFov;
    int steps = 0;
    for (int repaint = 0; repaint < 100 && Viewer.ViewerZoomIn + Viewer.ViewerZoomOut != 0;
         ++repaint) {
      PrepareViewerFrame(true);
      if (Viewer.ViewerFov != previous) ++steps;
      previous = Viewer.ViewerFov;
    }
    EXPECT_EQ(steps, k.steps);
    EXPECT_GE(Viewer.ViewerFov, k.lo);
    EXPECT_LE(Viewer.ViewerFov, k.hi);
    EXPECT_EQ(Viewer.ViewerMoving, 0);
    ASSERT_EQ(host_.calls.size(), static_cast<size_t>(k.steps + 1));
    EXPECT_EQ(host_.calls.front(), std::string("panel 3 4006 ") + k.firstReadout);
    EXPECT_EQ(host_.calls.back(), std::string("panel 3 4006 ") + k.lastReadout);
  }
  // Releasing the key ends the zoom without a repaint.
  ViewerKeyDown(16);
  EXPECT_FALSE(ViewerKeyUp(16));
  EXPECT_EQ(Viewer.ViewerZoomIn, 0);
  ViewerKeyDown(17);
  EXPECT_EQ(Viewer.ViewerZoomIn, 0);
  EXPECT_FALSE(ViewerKeyUp(17));
  EXPECT_EQ(Viewer.ViewerZoomOut, 0);
}

TEST_F(ViewerTest, TimerRepeatsAnActionFor165Ticks) {
  UsePanorama(240, 120);
  ASSERT_TRUE(SetViewerSizeFromIndex(1));
  Viewer.ViewerAction = kViewerActionRight;
  int repaints = 0;
  for (int tick = 0; tick < 200; ++tick) {
    if (ViewerTimerTick()) {
      ++repaints;
      PrepareViewerFrame(true);
    }
  }
  EXPECT_EQ(repaints, 165);
  EXPECT_EQ(Viewer.ViewerAction, kViewerActionNone);
  EXPECT_EQ(Viewer.ViewerTickCount, 0);
  EXPECT_EQ(Viewer.ViewerYaw, 33.75f);  // -90 + 165 x 0.75

  struct Case {
    int action;
    int moving, zoomIn, zoomOut;
  };
  for (const Case& k : {Case{kViewerActionZoomIn, 0, 1, 0}, Case{kViewerActionZoomOut, 0, 0, 1},
                        Case{kViewerActionDrag, 1, 0, 0}, Case{kViewerActionUp, 1, 0, 0}}) {
    SCOPED_TRACE(k.action);
    Viewer.ViewerMoving = Viewer.ViewerZoomIn = Viewer.ViewerZoomOut = 0;
    Viewer.ViewerAction = k.action;
    EXPECT_TRUE(ViewerTimerTick());
    EXPECT_EQ(Viewer.ViewerMoving, k.moving);
    EXPECT_EQ(Viewer.ViewerZoomIn, k.zoomIn);
    EXPECT_EQ(Viewer.ViewerZoomOut, k.zoomOut);
    EXPECT_EQ(Viewer.ViewerTickCount, 1);
    Viewer.ViewerAction = kViewerActionNone;
    EXPECT_FALSE(ViewerTimerTick());
    EXPECT_EQ(Viewer.ViewerTickCount, 0);
  }
}

TEST_F(ViewerTest, DragTurnsByTheDistanceFromThePressPoint) {
  UsePanorama(240, 120);
  Viewer.ViewerZoomIn = 1;
  EXPECT_TRUE(ViewerLeftButtonDown(100, 100));
  EXPECT_EQ(Viewer.ViewerZoomIn, 0);
  EXPECT_EQ(Viewer.ViewerDragState, 2);
  EXPECT_TRUE(ViewerMouseMove(110, 96, 1));
  EXPECT_EQ(Viewer.ViewerAction, kViewerActionDrag);
  PrepareViewerFrame(true);
  EXPECT_FLOAT_EQ(Viewer.ViewerYaw, -89.5f);
  EXPECT_FLOAT_EQ(Viewer.ViewerPitch, -0.2f);
  // Held still, the timer keeps it turning.
  EXPECT_TRUE(ViewerTimerTick());
  PrepareViewerFrame(true);
  EXPECT_FLOAT_EQ(Viewer.ViewerYaw, -89.0f);

  // A move with another button combination only follows the pointer.
  EXPECT_FALSE(ViewerMouseMove(100, 100, 1 | 8));
  EXPECT_EQ(Viewer.ViewerPointer.x, 100);

  // Leaving the window ends the drag at the next repaint, which draws nothing.
  ViewerMouseMove(500, 100, 1);
  std::fill(Viewer.ViewerBuffer.begin(), Viewer.ViewerBuffer.end(), kSentinel);
  const float yaw = Viewer.ViewerYaw;
  EXPECT_FALSE(PrepareViewerFrame(false));
  EXPECT_EQ(Viewer.ViewerYaw, yaw);
  EXPECT_EQ(Viewer.ViewerMoving, 0);
  EXPECT_EQ(Viewer.ViewerAction, kViewerActionNone);
  EXPECT_EQ(Viewer.ViewerDragState, 1);
  EXPECT_EQ(Viewer.ViewerBuffer[0], kSentinel);

  ViewerLeftButtonDown(10, 10);
  EXPECT_TRUE(ViewerLeftButtonUp());
  EXPECT_EQ(Viewer.ViewerMoving, 0);
  EXPECT_EQ(Viewer.ViewerDragState, 1);
  // Outside the window without a drag the repaint draws as usual.
  EXPECT_TRUE(PrepareViewerFrame(false));
}

TEST_F(ViewerTest, NoSourceRendersNothing) {
  SetViewerStartValues();
  InitViewerConstants();
  std::fill(Viewer.ViewerBuffer.begin(), Viewer.ViewerBuffer.end(), kSentinel);
  EXPECT_TRUE(PrepareViewerFrame(true));
  EXPECT_EQ(Viewer.ViewerBuffer[0], kSentinel);
}

// The viewer's part of the host, as the shell's host forwards it.
class ViewerForwardingHost : public test::RecordingHost {
 public:
  void SetViewerSource(const uint32_t* pixels, int width, int height, int strideBytes) override {
    qvx::SetViewerSource(pixels, width, height, strideBytes);
  }
  void SetViewerStartValues() override { qvx::SetViewerStartValues(); }
  void InitViewerConstants() override { qvx::InitViewerConstants(); }
  void BuildViewerTables() override { qvx::BuildViewerTables(); }
};

TEST(ViewerSetUp, EverySetShowsItsOwnPanoramaFromTheStartView) {
  ViewerForwardingHost host;
  ResetViewerState();
  for (int side : {60, 90}) {
    SCOPED_TRACE(side);
    ViewerKeyDown(kViewerActionRight);
    Viewer.ViewerYaw = 12;
    ASSERT_TRUE(AllocateWorkImages(side * 4 / 3, side));
    EXPECT_EQ(Viewer.ViewerSourcePixels, Engine.Panorama.FirstPixel());
    EXPECT_EQ(Viewer.ViewerSourceWidth, 2 * side);
    EXPECT_EQ(Viewer.ViewerSourceHeight, side);
    EXPECT_EQ(Viewer.ViewerSourceStride, 8 * side);
    // A full turn spans the new width.
    EXPECT_EQ(Viewer.ViewerQuarterTurn, 64 * 2 * side);
    EXPECT_NEAR(Viewer.ViewerAtanTable[4095], 64 * 2 * side, 1);
    EXPECT_EQ(Viewer.ViewerYaw, -90.0f);
    EXPECT_EQ(Viewer.ViewerMoving, 0);

    PixelView panorama = Engine.Panorama.View();
    for (int r = 0; r < panorama.height; ++r) {
      for (int c = 0; c < panorama.width; ++c)
        panorama.At(c, r) = 0xFFFFFF;
    }
    ASSERT_TRUE(PrepareViewerFrame(true));
    EXPECT_EQ(Viewer.ViewerBuffer[0], 0xFDFDFDu);
    EXPECT_EQ(Viewer.ViewerBuffer[400 * 300 - 1], 0xFDFDFDu);
  }
  ResetViewerState();
}

}  // namespace
}  // namespace qvx
