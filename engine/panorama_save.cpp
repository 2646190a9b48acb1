#include "engine/panorama_save.h"

#include <algorithm>
#include <cstdint>

#include "base/parallel.h"
#include "base/rounding.h"
#include "codecs/bmp_writer.h"
#include "codecs/jpeg_encoder.h"
#include "engine/host.h"
#include "engine/settings_record.h"
#include "engine/state.h"

namespace qvx {
namespace {

// BusyFlag is 1 from the start of a save to its end, whatever way it ends.
struct BusyWhileSaving {
  BusyWhileSaving() { Engine.BusyFlag = 1; }
  ~BusyWhileSaving() { Engine.BusyFlag = 0; }
};

bool HasPanorama() {
  const PixelImage& p = Engine.Panorama;
  return !p.Empty() && Engine.PanoramaWidth == p.Width() && Engine.PanoramaHeight >= 1 &&
         Engine.PanoramaHeight <= p.Height();
}

constexpr char kNoPanorama[] = "There is no panorama to save.";
constexpr char kNoMemory[] = "There is not enough memory for the picture to be saved.";

// What a writer writes: the panorama itself, or in the two-fisheye build its save frame.
struct SavedPicture {
  PixelImage frame;
  PixelView view;
};

// Fills `out` with the picture to save; false when the frame cannot be allocated.
bool PictureToSave(SavedPicture& out) {
  const int32_t w = Engine.PanoramaWidth, h = Engine.PanoramaHeight;
  if (Variant.FisheyeCount != 2) {
    out.view = {Engine.Panorama.FirstPixel(), w, h, w};
    return true;
  }
  const int32_t h2 = SaveFrameHeight(w);
  if (!out.frame.Allocate(w, h2, 0, 1)) return false;
  const uint32_t* panorama = Engine.Panorama.FirstPixel();
  uint32_t* frame = out.frame.FirstPixel();
  ParallelBands(h2, [&](int begin, int end) {
    for (int y = begin + 1; y <= end; ++y) {
      const int32_t r = SaveFrameSourceRow(y, h2, h);
      if (r >= 1 && r <= h) {
        std::copy_n(panorama + static_cast<size_t>(r - 1) * w, w,
                    frame + static_cast<size_t>(y - 1) * w);
      }
    }
  });
  out.view = out.frame.View();
  return true;
}

// The sound when the file was written; otherwise the file and the reason, for the user.
int Report(const std::string& fileName, bool written, const std::string& reason) {
  if (written) {
    TheHost().PlaySound("OK", "SOUND6");
    return 1;
  }
  TheHost().ShowMessage("Panorama not saved",
                        "The panorama could not be saved as\n" + fileName + "\n\n" + reason);
  return 0;
}

}  // namespace

int32_t SaveFrameHeight(int32_t panoramaWidth) {
  return RoundToInt(static_cast<long double>(panoramaWidth) / 2);
}

int32_t SaveFrameSourceRow(int32_t y, int32_t frameHeight, int32_t panoramaHeight) {
  if (panoramaHeight <= 0) return 0;
  return RoundToInt(static_cast<long double>(frameHeight) / panoramaHeight * y);
}

int SavePanoramaJpeg(const std::string& fileName) {
  BusyWhileSaving busy;
  if (!HasPanorama()) return Report(fileName, false, kNoPanorama);
  SavedPicture picture;
  if (!PictureToSave(picture)) return Report(fileName, false, kNoMemory);
  // An edited settings file may hold any index; the encoder takes every quality outside
  // 50..100 as 75, so the product only has to stay within 32 bits.
  const int64_t quality = 60 + 5 * static_cast<int64_t>(Settings.JpegQualityIndex);
  const JpegResult result =
      WriteJpegFile(fileName, picture.view.pixels, picture.view.width, picture.view.height, 32,
                    static_cast<int32_t>(std::clamp<int64_t>(quality, 0, 1000)));
  return Report(fileName, result.Ok(), result.reason);
}

int SavePanoramaBmp(const std::string& fileName) {
  BusyWhileSaving busy;
  if (!HasPanorama()) return Report(fileName, false, kNoPanorama);
  SavedPicture picture;
  if (!PictureToSave(picture)) return Report(fileName, false, kNoMemory);
  const FileWriteResult result = WriteBmpFile(fileName, picture.view);
  return Report(fileName, result.ok, result.reason);
}

}  // namespace qvx
