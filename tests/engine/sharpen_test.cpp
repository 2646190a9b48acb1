#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/parallel.h"
#include "engine/sharpen.h"
#include "engine/state.h"
#include "tests/engine/corrections_fixture.h"
#include "tests/support/recording_host.h"

namespace qvx {
namespace {

using test::Cells;

TEST(Sharpen, FlatPictureKeepsItsValueBetweenTheBlackRows) {
  test::RecordingHost host;
  constexpr int s = 9, w = 2 * s, h = s;
  test::SetUpSet(s);
  test::FillPicture(Engine.Panorama, [](int, int) { return 0x00646464u; });

  SharpenPanorama();

  const std::vector<uint32_t> cells = Cells(Engine.Panorama);
  for (size_t i = 0; i < cells.size(); ++i) {
    uint32_t expected = 0;  // row 1, the first pixel of row 2, row H, the spare rows
    if (i > size_t{w} && i < size_t{(h - 1) * w}) expected = 0x00646464;
    // The first pixel of row H has the zero spare row above it: s = 255, (1500 + 255) >> 4.
    if (i == size_t{(h - 1) * w}) expected = 0x006D6D6D;
    ASSERT_EQ(cells[i], expected) << "position " << i;
  }
}

TEST(Sharpen, SinglePixelStaysAndItsNeighboursStayBlack) {
  test::RecordingHost host;
  test::SetUpSet(9);
  Engine.Panorama.At(5, 4) = 0x00FFFFFF;
  std::vector<uint32_t> expected = Cells(Engine.Panorama);

  SharpenPanorama();

  EXPECT_EQ(Cells(Engine.Panorama), expected);
}

// The filter by its definition, one lane at a time, over positions W + 1 .. (H - 1) W.
std::vector<uint32_t> ReferenceSharpen(const PixelImage& panorama) {
  const std::vector<uint32_t> in = Cells(panorama);
  std::vector<uint32_t> out(in.size(), 0);
  const size_t w = panorama.Width();
  for (size_t i = w + 1; i <= (panorama.Height() - 1) * w; ++i) {
    uint32_t cell = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const auto lane = [&](size_t j) { return static_cast<int>(in[j] >> shift & 0xFF); };
      const int sum = lane(i - 1) + lane(i + 1) + lane(i - w) + lane(i + w);
      const int sharp = std::clamp(57 * lane(i) - 14 * sum, 0, 255);
      cell |= static_cast<uint32_t>((15 * lane(i) + sharp) >> 4) << shift;
    }
    out[i] = cell;
  }
  return out;
}

TEST(Sharpen, MatchesTheDefinitionOnEveryCoreCount) {
  // Side 37: rows of 74 pixels, so bands end inside a group of four and the row wrap
  // (a row's first pixel takes the last pixel below as its left neighbour) is crossed.
  const int default_workers = WorkerCount();
  for (int workers : {1, default_workers}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    SetWorkerCount(workers);
    test::RecordingHost host;
    test::SetUpSet(37);
    test::FillRandom(Engine.Panorama, 7);
    const std::vector<uint32_t> expected = ReferenceSharpen(Engine.Panorama);

    SharpenPanorama();

    EXPECT_EQ(Cells(Engine.Panorama), expected);
  }
  SetWorkerCount(default_workers);
}

}  // namespace
}  // namespace qvx
