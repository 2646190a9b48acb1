/*
 * Turns the shared decoded picture for portrait sets and paints it into the preview pane. Both
 * routines work on the global Decoded, whose cells and two sizes must agree, so each refuses a
 * picture with fewer cells than width times height. The rotation builds a second image and puts it
 * in place at the end; the paint callback asks PreviewPlacement where the picture goes and leaves
 * the stretching to the canvas.
 */
#include "shell/set_preview.h"

#include "base/parallel.h"
#include "base/pixel_image.h"
#include "base/rounding.h"
#include "codecs/decoded_picture.h"
#include "platform/canvas.h"
#include "shell/set_dialog.h"

namespace qvx {

void RotatePreviewImage() {
  ui::PumpMessage();
  const int width = Decoded.DecodedWidth;
  const int height = Decoded.DecodedHeight;
  PixelImage& picture = Decoded.DecodedPicture;
  if (width <= 0 || height <= 0 || picture.CellCount() < static_cast<size_t>(width) * height) {
    return;
  }
  PixelImage turned;
  if (!turned.Allocate(height, width, kDecodedSpareRows, 0)) return;
  const uint32_t* src = picture.FirstPixel();
  uint32_t* dst = turned.FirstPixel();
  // Each band owns whole rows of the turned image, so two bands never write the same cell. With
  // width 3 and height 2, source cell (2, 0) lands at index 2 * 2 + 1 = 5, the end of the last
  // row.
  ParallelBands(width, [&](int begin, int end) {
    for (int x = begin; x < end; ++x) {
      uint32_t* row = dst + static_cast<ptrdiff_t>(x) * height + (height - 1);
      for (int y = 0; y < height; ++y)
        row[-y] = src[static_cast<ptrdiff_t>(y) * width + x];
    }
  });
  picture = std::move(turned);
  Decoded.DecodedWidth = height;
  Decoded.DecodedHeight = width;
}

ui::Rect PreviewPlacement(int paneWidth, int paneHeight, int pictureWidth, int pictureHeight) {
  const float ratio = static_cast<float>(pictureWidth) / static_cast<float>(pictureHeight);
  const long double r = ratio;
  ui::Rect place;
  // A square picture takes the second branch. A 300 x 200 picture in a 200 x 150 pane has ratio
  // 1.5, height round(133.33) = 133, top round(8.33) = 8 and bottom 141.
  if (pictureHeight < pictureWidth) {
    const int height = RoundToInt(paneWidth / r);
    place.left = 0;
    place.top = RoundToInt((paneHeight - paneWidth / r) / 2);
    place.right = paneWidth;
    place.bottom = place.top + height;
  } else {
    const int width = RoundToInt(r * paneHeight);
    place.left = RoundToInt((paneWidth - r * paneHeight) / 2);
    place.top = 0;
    place.right = place.left + width;
    place.bottom = paneHeight;
  }
  return place;
}

intptr_t SetPreviewPaintProc(ui::Window pane, const ui::Message& message) {
  if (message.msg != ui::WM_PAINT) return 0;
  const int width = Decoded.DecodedWidth;
  const int height = Decoded.DecodedHeight;
  const PixelImage& picture = Decoded.DecodedPicture;
  // The pane draws only a picture that holds all the cells its sizes promise.
  if (width <= 0 || height <= 0 || picture.Empty() ||
      picture.CellCount() < static_cast<size_t>(width) * height) {
    return 0;
  }
  BitmapInfoHeader& info = SetDialog.PreviewBitmapInfo;
  info = BitmapInfoHeader{};
  info.Width = width;
  info.Height = height;
  const ui::Rect client = ui::GetClientRect(pane);
  const ui::Rect place = PreviewPlacement(client.Width(), client.Height(), width, height);
  message.canvas->StretchHalftone(place, {picture.FirstPixel(), width, height, width, true});
  return 0;
}

}  // namespace qvx
