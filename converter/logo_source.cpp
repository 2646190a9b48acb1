#include "converter/logo_source.h"

#include <optional>
#include <vector>

#include "codecs/decode.h"
#include "converter/converter_state.h"
#include "converter/logo_band.h"
#include "platform/files.h"

namespace qvx {

namespace {

// The size that "Convert" refuses, given to every refused picture.
constexpr int32_t kRefusedSide = 480;
constexpr int32_t kEmptyListSide = 240;

void Refuse() {
  Converter.SourceWidth = Converter.SourceHeight = kRefusedSide;
  Converter.LogoSourceBuffer.Clear();
}

}  // namespace

bool LoadPictureIntoBuffer(std::span<const uint8_t> fileBytes, PixelImage& buffer, int32_t& width,
                           int32_t& height) {
  PixelImage picture;
  DecodeReport report;
  if (!DecodePicture(fileBytes, picture, report)) return false;
  width = picture.Width();
  height = picture.Height();
  if (width != kLogoSide || height != kLogoSide || buffer.Width() != kLogoSide ||
      buffer.Height() < kLogoSide) {
    return true;
  }
  // The decoded picture is bottom-up; the buffer takes the top row first.
  for (int r = 0; r < kLogoSide; ++r) {
    const uint32_t* from = picture.Row(kLogoSide - 1 - r);
    uint32_t* to = buffer.Row(r);
    for (int c = 0; c < kLogoSide; ++c)
      to[c] = from[c];
  }
  return true;
}

std::string SizeTest() {
  if (Converter.SourceWidth == kLogoSide && Converter.SourceHeight == kLogoSide) return "";
  const std::string message =
      " Inadmissible size of the image: " + std::to_string(Converter.SourceWidth) + "x" +
      std::to_string(Converter.SourceHeight);
  Refuse();
  return message;
}

std::string LoadLogoSource(const std::string& folder, const std::string& name) {
  Converter.LogoSourceBuffer.Clear();
  const std::optional<std::vector<uint8_t>> bytes =
      platform::ReadWholeFile(platform::JoinPath(folder, name));
  std::string message;
  if (!bytes || !LoadPictureIntoBuffer(*bytes, Converter.LogoSourceBuffer, Converter.SourceWidth,
                                       Converter.SourceHeight)) {
    Refuse();
    message = " Cannot read the image: " + name;
  } else {
    message = SizeTest();
  }
  RefreshPreviewBitmapInfo();
  return message;
}

void ShowEmptySource() {
  Converter.SourceWidth = Converter.SourceHeight = kEmptyListSide;
  Converter.LogoSourceBuffer.Clear();
  RefreshPreviewBitmapInfo();
}

void RefreshPreviewBitmapInfo() {
  Converter.PreviewBitmapInfo = BitmapInfoHeader{};
  Converter.PreviewBitmapInfo.Width = Converter.SourceWidth;
  Converter.PreviewBitmapInfo.Height = -Converter.SourceHeight;
}

}  // namespace qvx
