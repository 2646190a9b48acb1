#include "shell/logo_strip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compose.h"
#include "engine/host.h"
#include "engine/remap.h"
#include "engine/state.h"

namespace qvx {

LogoState Logo;

void ResetLogoState() {
  Logo = LogoState{};
}

namespace {

// The nearest integer, an exact half to the even neighbour (the default rounding mode).
int64_t Nearest(long double value) {
  return static_cast<int64_t>(std::nearbyint(value));
}

// Bytes beyond the band picture's two zero rows: the sampler's four extra columns reach
// up to three pixels past them when the picture is one pixel wide.
constexpr size_t kBandPadding = 16;

}  // namespace

void BuildLogoStrip() {
  const int32_t width = Engine.PanoramaWidth;
  const int32_t height = Engine.PanoramaHeight;
  const float s = static_cast<float>(static_cast<long double>(Logo.BandWidth) / width);
  const long double rows = Logo.BandHeight / static_cast<long double>(s);

  RemapJobRecord job;
  int64_t stripBytes = 0;
  if (rows <= height) {
    job.DstHeight = static_cast<int32_t>(Nearest(rows - 1));
    stripBytes = Nearest(rows * width * 4);
  } else {
    job.DstHeight = height - 1;
    stripBytes = int64_t{4} * width * height;
  }
  const int64_t written = int64_t{4} * width * std::max(job.DstHeight, 0) + 16;
  const int64_t room = std::max(rows <= height ? Nearest(rows * width * 5) : stripBytes, written);
  Logo.LogoStrip.assign(static_cast<size_t>(room), 0);

  job.DstWidth = width + 4;
  job.DstStride = 4 * width;
  job.DstPixels = reinterpret_cast<uint32_t*>(Logo.LogoStrip.data());
  job.SrcWidth = Logo.BandWidth + 4;
  job.SrcHeight = Logo.BandHeight;
  job.SrcStride = 4 * Logo.BandWidth;
  job.SrcPixels = reinterpret_cast<const uint32_t*>(Logo.BandPicture.data());
  job.Scale = s;

  const int32_t wasBusy = Engine.BusyFlag;
  Engine.BusyFlag = 1;
  Engine.ProjectionMode = kProjectUniformScale;
  RemapImage(job);
  Engine.ProjectionMode = kProjectSphereToFisheye;
  Engine.BusyFlag = wasBusy;

  Logo.LogoStrip.resize(static_cast<size_t>(stripBytes));
  Logo.StripPanoramaWidth = width;
  Logo.StripPanoramaHeight = height;
}

void ApplyLogo() {
  if (Logo.LogoSelected == 0 || Logo.LogoPicture.empty()) return;
  if (Engine.Panorama.Empty() || Engine.PanoramaWidth <= 0 || Engine.PanoramaHeight <= 0 ||
      Logo.LogoWidth <= 0 || Logo.LogoHeight <= 0) {
    TheHost().ShowMessage("Add a logo",
                          "The logo picture cannot be scaled: there is no panorama to put it on.");
    return;
  }
  Logo.BandPicture = Logo.LogoPicture;
  Logo.BandPicture.resize(Logo.LogoPicture.size() + kBandPadding, 0);
  Logo.BandWidth = Logo.LogoWidth;
  Logo.BandHeight = Logo.LogoHeight;
  BuildLogoStrip();
  ComposePanorama();
  TheHost().RefreshPanoramaView();
}

void StampLogoStrip() {
  PixelImage& panorama = Engine.Panorama;
  if (Logo.LogoStrip.empty() || panorama.Empty()) return;
  if (Logo.StripPanoramaWidth != Engine.PanoramaWidth ||
      Logo.StripPanoramaHeight != Engine.PanoramaHeight) {
    if (Logo.BandPicture.empty() || Engine.PanoramaWidth <= 0 || Engine.PanoramaHeight <= 0) return;
    BuildLogoStrip();
  }
  const size_t pictureBytes = static_cast<size_t>(panorama.StrideBytes()) * panorama.Height();
  std::memcpy(panorama.FirstPixel(), Logo.LogoStrip.data(),
              std::min(Logo.LogoStrip.size(), pictureBytes));
}

}  // namespace qvx
