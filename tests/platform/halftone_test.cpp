/*
 * Checks the stretching of pictures by comparing exact pixel values: averages when shrinking,
 * interpolation when growing, plain copies at equal size. Small pictures are filled by hand,
 * turned into a block and rendered for a destination rectangle and the part of it that is visible.
 * The results must not depend on the storage order of the rows, on clipping or on the number of
 * workers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/parallel.h"
#include "platform/halftone.h"

namespace qvx::platform {
namespace {

// A picture stored bottom-up whose pixel at (x, y from the top) has the given colour.
struct Picture {
  int width, height;
  std::vector<uint32_t> cells;
  Picture(int w, int h) : width(w), height(h), cells(static_cast<size_t>(w) * h) {}
  // Row 0 from the top is the last stored row: with a height of 40, y = 0 lands in row 39.
  uint32_t& At(int x, int yFromTop) { return cells[(height - 1 - yFromTop) * width + x]; }
  // The block is built on a pointer into the cells, so the picture has to outlive its use.
  PixelBlock Block() const { return {cells.data(), width, height, width, true}; }
};

std::vector<uint32_t> Render(const PixelBlock& source, PixelRect dest, PixelRect visible) {
  // The filler has a non-zero top byte, unlike the pictures' colours, so a pixel left unwritten
  // shows up in the comparison.
  std::vector<uint32_t> out(static_cast<size_t>(visible.width) * visible.height, 0xDEADBEEF);
  StretchHalftone(source, dest, visible, out.data(), visible.width);
  return out;
}

TEST(Halftone, ConstantPictureStaysConstantAtAnyScale) {
  Picture picture(37, 23);
  for (uint32_t& c : picture.cells)
    c = 0x00C08040;
  // Smaller both ways, larger both ways, narrower but taller, and unchanged. Shares that did not
  // add up to a whole would shift the colour.
  const PixelRect dests[] = {{0, 0, 5, 3}, {0, 0, 100, 61}, {0, 0, 10, 80}, {0, 0, 37, 23}};
  for (PixelRect dest : dests) {
    std::vector<uint32_t> out = Render(picture.Block(), dest, dest);
    for (uint32_t c : out)
      ASSERT_EQ(c, 0x00C08040u) << dest.width << "x" << dest.height;
  }
}

TEST(Halftone, ShrinkingAveragesTheCoveredAreaWithPartialShares) {
  // Three columns 0, 90, 180 onto two: each screen pixel covers one and a half columns.
  Picture picture(3, 1);
  picture.At(0, 0) = 0;
  picture.At(1, 0) = 90;
  picture.At(2, 0) = 180;
  // Left: (0 + 90 / 2) / 1.5 = 30. Right: (90 / 2 + 180) / 1.5 = 150.
  EXPECT_EQ(Render(picture.Block(), {0, 0, 2, 1}, {0, 0, 2, 1}), (std::vector<uint32_t>{30, 150}));

  // A 2 x 2 checker of black and white onto one pixel: the mean grey of each channel.
  Picture checker(2, 2);
  checker.At(0, 0) = checker.At(1, 1) = 0x00FFFFFF;
  // Two of four pixels at 255 give 127.5, which rounds up to 128, 0x80.
  EXPECT_EQ(Render(checker.Block(), {0, 0, 1, 1}, {0, 0, 1, 1}), std::vector<uint32_t>{0x808080});
}

TEST(Halftone, GrowingInterpolatesBetweenNeighbours) {
  Picture picture(2, 1);
  picture.At(1, 0) = 0x0000FF00;
  // The screen pixels' centres fall at -0.25, 0.25, 0.75 and 1.25 counted between the two source
  // centres. The outer two are held at the ends; the inner ones give 63.75 and 191.25, rounded to
  // 0x40 and 0xBF.
  EXPECT_EQ(Render(picture.Block(), {0, 0, 4, 1}, {0, 0, 4, 1}),
            (std::vector<uint32_t>{0, 0x4000, 0xBF00, 0xFF00}));
}

TEST(Halftone, VisiblePartEqualsThatPartOfTheWholeAndRowsKeepTheirOrder) {
  Picture picture(64, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x)
      picture.At(x, y) = static_cast<uint32_t>(x * 3 + y * 1000);
  // Top-down storage of the same picture gives the same result.
  std::vector<uint32_t> topDown(picture.cells.size());
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x)
      topDown[y * 64 + x] = picture.At(x, y);
  PixelBlock topDownBlock{topDown.data(), 64, 40, 64, false};

  // The first rectangle shrinks the picture and starts outside the window at the top left; the
  // second grows it and runs out at the bottom right.
  for (PixelRect dest : {PixelRect{-7, -3, 27, 17}, PixelRect{5, 2, 150, 97}}) {
    PixelRect all = dest;
    std::vector<uint32_t> whole = Render(picture.Block(), dest, all);
    EXPECT_EQ(Render(topDownBlock, dest, all), whole);
    PixelRect window{0, 0, 12, 9};
    // For the first rectangle the part starts at (0, 0), so its first pixel is compared with
    // column 7, row 3 of the whole.
    PixelRect part = VisiblePart(dest, window);
    std::vector<uint32_t> clipped = Render(picture.Block(), dest, part);
    for (int y = 0; y < part.height; ++y)
      for (int x = 0; x < part.width; ++x)
        ASSERT_EQ(clipped[y * part.width + x],
                  whole[(y + part.y - dest.y) * dest.width + (x + part.x - dest.x)]);
  }
  EXPECT_EQ(VisiblePart({0, 0, 10, 10}, {20, 0, 5, 5}).width, 0);
}

TEST(Halftone, OneToOneCopiesAndWorkerCountDoesNotMatter) {
  Picture picture(300, 200);
  for (size_t i = 0; i < picture.cells.size(); ++i)
    picture.cells[i] = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFF;
  // The 5 x 5 part starts at (10, 20), so cell 24, its last, is source pixel (14, 24).
  std::vector<uint32_t> copy = Render(picture.Block(), {0, 0, 300, 200}, {10, 20, 5, 5});
  EXPECT_EQ(copy[0], picture.At(10, 20));
  EXPECT_EQ(copy[24], picture.At(14, 24));

  PixelRect dest{0, 0, 77, 131};
  std::vector<uint32_t> parallel = Render(picture.Block(), dest, dest);
  int workers = WorkerCount();
  // The count outlives this call, so the former one is put back for the tests that follow.
  SetWorkerCount(1);
  std::vector<uint32_t> single = Render(picture.Block(), dest, dest);
  SetWorkerCount(workers);
  EXPECT_EQ(parallel, single);
}

}  // namespace
}  // namespace qvx::platform
