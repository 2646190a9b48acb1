#include "engine/fisheye_load.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/parallel.h"
#include "base/pixel_image.h"
#include "base/rounding.h"
#include "codecs/decoded_picture.h"
#include "engine/circle_detection.h"
#include "engine/circle_positioning.h"
#include "engine/host.h"
#include "engine/set_files.h"
#include "engine/set_memory.h"
#include "engine/settings_record.h"
#include "engine/state.h"
#include "engine/work_images.h"

namespace qvx {
namespace {

// The main window's label that shows the size of the set's pictures.
constexpr int kFisheyeSizeLabel = 505;
// 4:3 as the 32-bit float the drum enlargement uses.
constexpr float kDrumAspect = 1.33333f;

// Drum pictures (a band around the horizon) are set in the middle of a black 4:3 picture
// whose height is the old width. Returns false when that picture cannot be allocated.
bool EnlargeDrumPicture() {
  const int oldWidth = Decoded.DecodedWidth;
  const int oldHeight = Decoded.DecodedHeight;
  const int newHeight = oldWidth;
  const int newWidth = RoundToInt(static_cast<long double>(kDrumAspect) * oldWidth);
  const int offX = RoundToInt((newWidth - oldWidth) / 2.0L - 1);
  const int offY = RoundToInt((newHeight - oldHeight) / 2.0L - 1);
  PixelImage enlarged;
  if (!enlarged.Allocate(newWidth, newHeight, kDecodedSpareRows, 0)) return false;
  // Only pixels that land inside the new picture are copied (tiny or tall pictures can
  // have negative offsets).
  const int firstCol = std::max(0, -offX);
  const int lastCol = std::min(oldWidth, newWidth - offX);
  const uint32_t* src = Decoded.DecodedPicture.FirstPixel();
  uint32_t* dst = enlarged.FirstPixel();
  if (firstCol < lastCol) {
    ParallelBands(oldHeight, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        if (y + offY < 0 || y + offY >= newHeight) continue;
        std::memcpy(dst + static_cast<ptrdiff_t>(y + offY) * newWidth + offX + firstCol,
                    src + static_cast<ptrdiff_t>(y) * oldWidth + firstCol,
                    sizeof(uint32_t) * (lastCol - firstCol));
      }
    });
  }
  Decoded.DecodedPicture = std::move(enlarged);
  Decoded.DecodedWidth = newWidth;
  Decoded.DecodedHeight = newHeight;
  return true;
}

// The quarter turn counter-clockwise of a portrait set: turned(H - 1 - r, c) =
// picture(c, r). Tiles of 32 x 32 keep both sides in the cache.
void TurnPicture(const uint32_t* picture, int width, int height, uint32_t* turned) {
  constexpr int kTile = 32;
  const int tileRows = (height + kTile - 1) / kTile;
  ParallelBands(
      tileRows,
      [&](int begin, int end) {
        for (int tr = begin; tr < end; ++tr) {
          const int r0 = tr * kTile, r1 = std::min(height, r0 + kTile);
          for (int c0 = 0; c0 < width; c0 += kTile) {
            const int c1 = std::min(width, c0 + kTile);
            for (int c = c0; c < c1; ++c) {
              uint32_t* out = turned + static_cast<ptrdiff_t>(c) * height + (height - 1);
              for (int r = r0; r < r1; ++r) {
                out[-r] = picture[static_cast<ptrdiff_t>(r) * width + c];
              }
            }
          }
        }
      },
      1);
}

// The cut: CutSquare(c, r) = picture(CutSquareX + c, row), row = r - CutSquareY plus the
// rows the picture has above the square (portrait: H - W), black wherever the source is
// outside columns and rows 1..W-1 and 1..H-1.
void CutSquareFrom(const uint32_t* picture, int width, int height, int64_t rowShift) {
  PixelImage& square = Engine.CutSquare;
  const int side = square.Width();
  if (square.Empty() || square.Height() != side) return;
  const int64_t squareX = Engine.CutSquareX;
  const int64_t firstCol = std::clamp<int64_t>(1 - squareX, 1, int64_t{side} + 1);
  const int64_t lastCol = std::clamp<int64_t>(width - 1 - squareX, 0, side);
  uint32_t* cells = square.FirstPixel();
  ParallelBands(side, [&](int begin, int end) {
    for (int r = begin + 1; r <= end; ++r) {
      uint32_t* out = cells + static_cast<ptrdiff_t>(r - 1) * side;
      const int64_t sy = rowShift + r - Engine.CutSquareY;
      if (sy < 1 || sy > height - 1 || firstCol > lastCol) {
        std::fill_n(out, side, 0u);
        continue;
      }
      std::fill_n(out, firstCol - 1, 0u);
      std::memcpy(out + (firstCol - 1), picture + sy * width + squareX + firstCol,
                  sizeof(uint32_t) * (lastCol - firstCol + 1));
      std::fill(out + lastCol, out + side, 0u);
    }
  });
}

}  // namespace

int LoadAndPositionFisheye(const std::string& fileName) {
  Host& host = TheHost();
  const std::string name = TrimBlanks(fileName);
  const bool firstOfSet = Engine.CirclePositioned == 0;
  // A refused file stops the set: the shots kept for its later files are let go.
  auto refuse = [&](const std::string& reason) {
    if (!reason.empty()) RefuseSetFile(name, reason);
    DropKeptShots();
    return kLoadRefused;
  };

  std::error_code error;
  if (name.empty() || !std::filesystem::exists(name, error)) return refuse("cannot be found");
  if (firstOfSet && (!SetFitsInMemory() || !DetectFisheyeCircle())) return refuse("");
  if (!DecodeSetFile(name)) return refuse("");
  if (Settings.DrumImages == 1) {
    Settings.RunAutoPosition = 0;
    if (!EnlargeDrumPicture()) {
      return refuse(SetOutOfMemoryReason(Decoded.DecodedWidth, Decoded.DecodedHeight));
    }
  }
  int width = Decoded.DecodedWidth;
  int height = Decoded.DecodedHeight;
  if (!firstOfSet && (width != Engine.SetPictureWidth || height != Engine.SetPictureHeight)) {
    return refuse(
        SizeMismatchReason(width, height, Engine.SetPictureWidth, Engine.SetPictureHeight));
  }

  if (firstOfSet) {
    if (!AllocateWorkImages(width, height)) return refuse(SetOutOfMemoryReason(width, height));
    Engine.SetPictureWidth = width;
    Engine.SetPictureHeight = height;
    host.SetMainWindowText(kFisheyeSizeLabel, " Size of fisheye:" + std::to_string(width) + " x " +
                                                  std::to_string(height) + " pixel");
    Engine.PictureBitmapInfo = BitmapInfoHeader{};
    Engine.PictureBitmapInfo.Width = width;
    Engine.PictureBitmapInfo.Height = height;
    host.FitPanoramaToWindow();
  }

  // A landscape picture is shown and cut as decoded, a portrait one from a copy turned a
  // quarter. Pump passes keep the windows alive around the large allocation.
  const bool portrait = Settings.FisheyeMode == 1;
  host.PumpMessages();
  host.PumpMessages();
  PixelImage turned;
  if (portrait && !turned.Allocate(height, width, kDecodedSpareRows, 0)) {
    return refuse(SetOutOfMemoryReason(width, height));
  }
  host.PumpMessages();
  const uint32_t* picture = Decoded.DecodedPicture.FirstPixel();
  if (portrait) {
    TurnPicture(picture, width, height, turned.FirstPixel());
    picture = turned.FirstPixel();
    std::swap(width, height);
    Decoded.DecodedWidth = width;
    Decoded.DecodedHeight = height;
    Engine.PictureBitmapInfo.Width = width;
    Engine.PictureBitmapInfo.Height = height;
  }

  int result = kLoadCut;
  if (firstOfSet) {
    Engine.PositioningPixels = picture;
    if (host.RunCirclePositioningDialog() == kPositioningClosed) result = kLoadDialogClosed;
    Engine.PositioningPixels = nullptr;
    host.UpdateToolsPanels();
    host.UpdateMainWindow(2);
  }
  if (portrait) host.AppendLogLine("start");
  Engine.CirclePositioned = 1;

  CutSquareFrom(picture, width, height, portrait ? int64_t{height} - width : 0);
  if (portrait) {
    host.AppendLogLine("cut ok");
    Decoded.DecodedHeight = Decoded.DecodedWidth;
  } else {
    Decoded.DecodedWidth = Decoded.DecodedHeight;
  }
  host.UpdateMainWindow(1);
  return result;
}

}  // namespace qvx
