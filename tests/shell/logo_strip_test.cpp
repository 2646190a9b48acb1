// ApplyLogo and the stamp of its band: the band's size and pixels for a panorama width
// (every row it covers shown, its edge rows taken from the nearest written row),
// its own resample record under the busy flag, a band no taller than the panorama, a
// band rebuilt for a later panorama of another size, and the refusal without a panorama.
#include "shell/logo_strip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/parallel.h"
#include "engine/remap.h"
#include "engine/state.h"
#include "tests/engine/compose_fixture.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

// Records the busy flag at every message-pump pass of a resample.
class BusyRecordingHost : public test::RecordingHost {
 public:
  void PumpMessages() override {
    busyAtPump.push_back(Engine.BusyFlag);
    RecordingHost::PumpMessages();
  }
  std::vector<int32_t> busyAtPump;
};

// A band picture as the dialog holds it: rows bottom-up, two zero rows on top; every
// pixel nonzero and different across the picture.
void ChooseBand(int width, int height) {
  Logo.LogoWidth = width;
  Logo.LogoHeight = height;
  std::vector<uint32_t> cells(static_cast<size_t>(width) * (height + 2), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      cells[static_cast<size_t>(y) * width + x] = 0x00404040u + ((x * 7 + y * 13) & 0x3F3F3F);
  }
  Logo.LogoPicture.resize(cells.size() * 4);
  std::memcpy(Logo.LogoPicture.data(), cells.data(), Logo.LogoPicture.size());
  Logo.LogoSelected = 1;
}

int64_t Nearest(long double v) {
  return static_cast<int64_t>(std::nearbyint(v));
}

// The band for a panorama `width` wide by the steps of the dialog, computed here apart
// from the code under test: one resample on one core straight into the strip, its rows
// W + 4 pixels long and W apart, each written after the one below. The cells the
// resample leaves unwritten (found by a fill the sampler never writes) take the nearest
// written cell of their column.
std::vector<uint8_t> ReferenceBand(int width) {
  const float s = static_cast<float>(static_cast<long double>(Logo.LogoWidth) / width);
  const long double rows = Logo.LogoHeight / static_cast<long double>(s);
  constexpr uint32_t kUnwritten = 0xFFFFFFFFu;
  std::vector<uint32_t> band(static_cast<size_t>(Nearest(rows * width * 5)) / 4 + 1, kUnwritten);
  std::vector<uint8_t> source = Logo.LogoPicture;
  source.resize(source.size() + 16, 0);
  RemapJobRecord job;
  job.DstWidth = width + 4;
  job.DstHeight = static_cast<int32_t>(Nearest(rows - 1));
  job.DstStride = 4 * width;
  job.DstPixels = band.data();
  job.SrcWidth = Logo.LogoWidth + 4;
  job.SrcHeight = Logo.LogoHeight;
  job.SrcStride = 4 * Logo.LogoWidth;
  job.SrcPixels = reinterpret_cast<const uint32_t*>(source.data());
  job.Scale = s;
  const int workers = WorkerCount();
  SetWorkerCount(1);
  Engine.ProjectionMode = kProjectUniformScale;
  RemapImage(job);
  Engine.ProjectionMode = 0;
  SetWorkerCount(workers);

  const size_t bytes = static_cast<size_t>(Nearest(rows * width * 4));
  band.resize((bytes + 3) / 4);
  for (int x = 0; x < width; ++x) {
    std::vector<size_t> column;
    for (size_t i = static_cast<size_t>(x); i < band.size(); i += static_cast<size_t>(width))
      column.push_back(i);
    auto written = [&](size_t i) { return band[i] != kUnwritten; };
    const auto first = std::find_if(column.begin(), column.end(), written);
    if (first == column.end()) continue;
    const auto last = std::find_if(column.rbegin(), column.rend(), written);
    for (auto i = column.begin(); i != first; ++i)
      band[*i] = band[*first];
    for (auto i = column.rbegin(); i != last; ++i)
      band[*i] = band[*last];
  }
  std::vector<uint8_t> result(band.size() * 4);
  for (size_t i = 0; i < band.size(); ++i) {
    const uint32_t cell = band[i] == kUnwritten ? 0u : band[i] & 0x00FFFFFFu;
    std::memcpy(&result[4 * i], &cell, 4);
  }
  result.resize(bytes);
  return result;
}

class LogoStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    ResetLogoState();
    Variant.FisheyeCount = 3;
  }
  void TearDown() override {
    ResetEngineState();
    ResetLogoState();
  }
  BusyRecordingHost host;
};

// The converter's 3138 x 322 band: s = 0.7845 on a panorama 4000 wide gives 409 resampled
// rows (410 whole rows and part of a 411th in the strip); s = 1.046 at 3000 gives 307,
// s = 1.569 at 2000 gives 204. The resampler leaves the strip's bottom row and its top
// rows unwritten (their 4 x 4 blocks leave the picture); they take the nearest written
// row, so no cell of the strip stays black.
TEST_F(LogoStripTest, ScalesTheBandToThePanoramaWidthUnderTheBusyFlag) {
  for (const int width : {4000, 3000, 2000}) {
    SCOPED_TRACE(width);
    ResetEngineState();
    test::SetUpWorkSet(width / 2);
    ChooseBand(3138, 322);
    const std::vector<uint8_t> expected = ReferenceBand(width);
    RemapJob = RemapJobRecord{};
    RemapJob.DstWidth = 77;
    host.busyAtPump.clear();

    ApplyLogo();

    ASSERT_EQ(Logo.LogoStrip.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(Logo.LogoStrip[i], expected[i]) << "byte " << i;
    EXPECT_EQ(RemapJob.DstWidth, 77) << "the shared resample record stays the projection's";
    EXPECT_EQ(Engine.ProjectionMode, 0);
    EXPECT_EQ(Engine.BusyFlag, 0);
    ASSERT_FALSE(host.busyAtPump.empty());
    for (int32_t busy : host.busyAtPump)
      EXPECT_EQ(busy, 1);
    const uint32_t* cells = reinterpret_cast<const uint32_t*>(Logo.LogoStrip.data());
    for (size_t i = 0; i < Logo.LogoStrip.size() / 4; ++i)
      ASSERT_NE(cells[i], 0u) << "row " << i / width << ", column " << i % width;
    EXPECT_GT(host.Count("refresh panorama view"), 0);
  }
}

TEST_F(LogoStripTest, ABandMadeForAnotherWidthIsMadeAnewForThePanoramaItIsStampedOn) {
  test::SetUpWorkSet(2000);  // 4000 wide
  ChooseBand(3138, 322);
  ApplyLogo();
  const std::vector<uint8_t> at3000 = [] {
    LogoState kept = Logo;
    std::vector<uint8_t> band = ReferenceBand(3000);
    Logo = kept;
    return band;
  }();
  // "Exit" in a later opening forgets the dialog's picture; the band stays applied.
  Logo.LogoPicture.clear();
  Logo.LogoWidth = Logo.LogoHeight = 0;

  ResetEngineState();
  test::SetUpWorkSet(1500);  // a new set: 3000 wide
  StampLogoStrip();
  EXPECT_EQ(Logo.LogoStrip, at3000);
  EXPECT_EQ(std::memcmp(Engine.Panorama.FirstPixel(), at3000.data(), at3000.size()), 0);
  EXPECT_EQ(Engine.Panorama.At(1500, 310), test::kUntouched) << "above the band";
}

TEST_F(LogoStripTest, ABandTallerThanThePanoramaIsCutToItsHeight) {
  test::SetUpWorkSet(100);  // 200 x 100
  ChooseBand(20, 4000);     // s = 0.1: 40000 rows at full scale
  ApplyLogo();
  EXPECT_EQ(Logo.LogoStrip.size(), 200u * 100 * 4);
  const uint32_t* cells = reinterpret_cast<const uint32_t*>(Logo.LogoStrip.data());
  EXPECT_NE(cells[50 * 200 + 100], 0u);
}

TEST_F(LogoStripTest, WithoutAPanoramaOrASelectionNothingIsApplied) {
  ChooseBand(3138, 322);
  Logo.LogoSelected = 0;
  ApplyLogo();
  EXPECT_TRUE(Logo.LogoStrip.empty());
  EXPECT_TRUE(host.calls.empty());

  Logo.LogoSelected = 1;
  ApplyLogo();
  EXPECT_TRUE(Logo.LogoStrip.empty());
  EXPECT_TRUE(host.HasPrefix("message Add a logo: The logo picture cannot be scaled"));
}

}  // namespace
}  // namespace qvx
