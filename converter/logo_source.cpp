#include "converter/logo_source.h"

#include <new>
#include <optional>
#include <vector>

#include "codecs/decode.h"
#include "codecs/picture_file_bound.h"
#include "converter/converter_state.h"
#include "converter/logo_band.h"
#include "platform/files.h"

namespace qvx {

namespace {

// The most bytes a logo's file may hold: those of a 500 x 500 picture.
constexpr int64_t kMostLogoFileBytes = MostPictureFileBytes(kLogoSide, kLogoSide);

// The size that "Convert" refuses, given to every refused picture.
constexpr int32_t kRefusedSide = 480;
constexpr int32_t kEmptyListSide = 240;

void Refuse() {
  Converter.SourceWidth = Converter.SourceHeight = kRefusedSide;
  Converter.LogoSourceBuffer.Clear();
  Converter.SourceDamaged = false;
  Converter.SourcePath.clear();
}

// The size label's text for a file refused with `report`.
std::string RefusalText(const std::string& name, const DecodeReport& report) {
  if (report.problem == DecodeProblem::Unreadable || report.problem == DecodeProblem::NotAPicture)
    return " Cannot read the image: " + name;
  return " " + name + " " + DecodeProblemText(report);
}

// Reads and decodes the file `name` at `path` into the source buffer. Returns empty text,
// or the size label's text when the file is refused: from its header, or from its length
// before it is read, so that no file larger than a logo's can be is read whole.
std::string ReadIntoSource(const std::string& path, const std::string& name, DecodeReport& report) {
  if (!PictureHeaderAcceptable(path, report)) return RefusalText(name, report);
  const int64_t fileBytes = platform::FileSize(path);
  if (fileBytes > kMostLogoFileBytes) {
    // A header that gave no size is no picture's.
    if (report.width <= 0) return RefusalText(name, {.problem = DecodeProblem::NotAPicture});
    return " " + name + " is too large to be a logo: " + std::to_string(fileBytes) + " bytes";
  }
  try {
    const std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
    if (!bytes) return RefusalText(name, {.problem = DecodeProblem::Unreadable});
    if (!LoadPictureIntoBuffer(*bytes, Converter.LogoSourceBuffer, Converter.SourceWidth,
                               Converter.SourceHeight, report)) {
      return RefusalText(name, report);
    }
    return "";
  } catch (const std::bad_alloc&) {
    report.problem = DecodeProblem::OutOfMemory;
    return RefusalText(name, report);
  }
}

}  // namespace

bool LoadPictureIntoBuffer(std::span<const uint8_t> fileBytes, PixelImage& buffer, int32_t& width,
                           int32_t& height, DecodeReport& report) {
  PixelImage picture;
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
  const std::string joined = platform::JoinPath(folder, name);
  const std::string path = platform::ResolvePath(joined).value_or(joined);
  DecodeReport report;
  std::string message = ReadIntoSource(path, name, report);
  if (!message.empty()) {
    Refuse();
  } else {
    message = SizeTest();
    Converter.SourceDamaged = message.empty() && report.damaged;
    Converter.SourcePath = message.empty() ? path : std::string();
  }
  RefreshPreviewBitmapInfo();
  return message;
}

std::string DamagedSourceText(const std::string& path) {
  return "\"" + path + "\" " + DecodeProblemText({.damaged = true}) + ".";
}

void ShowEmptySource() {
  Converter.SourceWidth = Converter.SourceHeight = kEmptyListSide;
  Converter.LogoSourceBuffer.Clear();
  Converter.SourceDamaged = false;
  Converter.SourcePath.clear();
  RefreshPreviewBitmapInfo();
}

void RefreshPreviewBitmapInfo() {
  Converter.PreviewBitmapInfo = BitmapInfoHeader{};
  Converter.PreviewBitmapInfo.Width = Converter.SourceWidth;
  Converter.PreviewBitmapInfo.Height = -Converter.SourceHeight;
}

}  // namespace qvx
