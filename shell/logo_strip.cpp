#include "shell/logo_strip.h"

#include <algorithm>
#include <cstring>

#include "engine/state.h"

namespace qvx {

LogoState Logo;

void ResetLogoState() {
  Logo = LogoState{};
}

void StampLogoStrip() {
  PixelImage& panorama = Engine.Panorama;
  if (Logo.LogoStrip.empty() || panorama.Empty()) return;
  const size_t pictureBytes = static_cast<size_t>(panorama.StrideBytes()) * panorama.Height();
  std::memcpy(panorama.FirstPixel(), Logo.LogoStrip.data(),
              std::min(Logo.LogoStrip.size(), pictureBytes));
}

}  // namespace qvx
