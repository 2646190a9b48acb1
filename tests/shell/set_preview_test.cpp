#include "shell/set_preview.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(SetPreview, PicturesFitThePaneByTheirLongerSide) {
  struct Case {
    int paneWidth, paneHeight, width, height;
    ui::Rect place;
  };
  const Case cases[] = {
      // 4:3 across a 270 x 260 pane: 270 / 1.3333334f = 202.49999, centred at 28.75.
      {270, 260, 640, 480, {0, 29, 270, 231}},
      // Upright: 0.75 x 260 = 195 wide, (270 - 195) / 2 = 37.5 goes to the even 38.
      {270, 260, 30, 40, {38, 0, 233, 260}},
      // Square pictures count as upright and fill the height.
      {270, 240, 100, 100, {15, 0, 255, 240}},
      // Flatter than the pane: across the whole width, over the top and bottom.
      {200, 20, 400, 300, {0, -65, 200, 85}},
  };
  for (const Case& c : cases) {
    const ui::Rect r = PreviewPlacement(c.paneWidth, c.paneHeight, c.width, c.height);
    EXPECT_EQ(r.left, c.place.left) << c.width << "x" << c.height;
    EXPECT_EQ(r.top, c.place.top) << c.width << "x" << c.height;
    EXPECT_EQ(r.right, c.place.right) << c.width << "x" << c.height;
    EXPECT_EQ(r.bottom, c.place.bottom) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace qvx
