#include "engine/panorama_save.h"

#include <algorithm>
#include <cstdint>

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

PixelView PanoramaView() {
  return {Engine.Panorama.FirstPixel(), Engine.PanoramaWidth, Engine.PanoramaHeight,
          Engine.PanoramaWidth};
}

constexpr char kNoPanorama[] = "There is no panorama to save.";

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

int SavePanoramaJpeg(const std::string& fileName) {
  BusyWhileSaving busy;
  if (!HasPanorama()) return Report(fileName, false, kNoPanorama);
  // An edited settings file may hold any index; the encoder takes every quality outside
  // 50..100 as 75, so the product only has to stay within 32 bits.
  const int64_t quality = 60 + 5 * static_cast<int64_t>(Settings.JpegQualityIndex);
  const JpegResult result = WriteJpegFile(
      fileName, Engine.Panorama.FirstPixel(), Engine.PanoramaWidth, Engine.PanoramaHeight, 32,
      static_cast<int32_t>(std::clamp<int64_t>(quality, 0, 1000)));
  return Report(fileName, result.Ok(), result.reason);
}

int SavePanoramaBmp(const std::string& fileName) {
  BusyWhileSaving busy;
  if (!HasPanorama()) return Report(fileName, false, kNoPanorama);
  const FileWriteResult result = WriteBmpFile(fileName, PanoramaView());
  return Report(fileName, result.ok, result.reason);
}

}  // namespace qvx
