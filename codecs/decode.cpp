// The public decoding entry points: the choice of decoder, the move into `Decoded`, and
// the aspect step that turns a picture of about 3:2 into 4:3.
#include "codecs/decode.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "base/rounding.h"
#include "codecs/decoded_picture.h"
#include "codecs/file_reader.h"
#include "codecs/picture_decoders.h"
#include "codecs/picture_file_bound.h"

namespace qvx {

bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
         width * height <= kMaxDecodedPixels;
}

DecodeProblem SizeProblem(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return DecodeProblem::ImpossibleSize;
  return PictureSizeAllowed(width, height) ? DecodeProblem::None : DecodeProblem::TooLarge;
}

bool HeaderClaimsMoreThanFileHolds(int64_t width, int64_t height, int64_t fileBytes) {
  constexpr int64_t kMaxPixelsPerByte = 1000;
  constexpr int64_t kPlausibleAnySize = int64_t{1} << 24;
  if (width <= 0 || height <= 0 || fileBytes < 0) return false;
  // Sides beyond 2^31 are refused as too large before this counts.
  if (width > INT32_MAX || height > INT32_MAX) return false;
  const int64_t pixels = width * height;
  return pixels > kPlausibleAnySize && pixels / kMaxPixelsPerByte > fileBytes;
}

bool PictureHeaderAcceptable(const std::string& fileName, DecodeReport& report) {
  report = DecodeReport{};
  int64_t width = 0, height = 0;
  if (!ReadPictureSize(fileName, width, height)) return true;
  report.width = width;
  report.height = height;
  report.problem = SizeProblem(width, height);
  if (report.problem != DecodeProblem::None) return false;
  ZeroPaddedFile file(fileName);
  report.fileBytes = file.Length();
  if (file.IsOpen() && HeaderClaimsMoreThanFileHolds(width, height, file.Length())) {
    report.problem = DecodeProblem::ClaimsMoreThanItHolds;
    return false;
  }
  return true;
}

PictureFormat SniffPictureFormat(std::span<const uint8_t> bytes) {
  auto startsWith = [&](const char* magic) {
    const size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  if (startsWith("\xFF\xD8\xFF")) return PictureFormat::Jpeg;
  if (startsWith("BM")) return PictureFormat::Bmp;
  if (startsWith("GIF87a") || startsWith("GIF89a")) return PictureFormat::Gif;
  return PictureFormat::Unknown;
}

bool AllocateDecodedPicture(PixelImage& picture, int width, int height) {
  return picture.Allocate(width, height, kDecodedSpareRows, 0);
}

// In:  w x h picture, h rows and the spare rows above them.
// Out: w x h' with h' = w / h x h / 1.333333 when 1.48 < w / h < 1.52 (strict, the bounds
//      as 32-bit floats), the old rows copied o rows up; everything else black.
bool PadPictureToFourThirds(PixelImage& picture) {
  const int width = picture.Width();
  const int height = picture.Height();
  if (width <= 0 || height <= 0) return true;
  const long double ratio = static_cast<long double>(width) / height;
  if (!(ratio > 1.48f && ratio < 1.52f)) return true;

  const int32_t paddedHeight = RoundToInt(ratio * height / 1.333333f);
  // o is -1 only when h' = h (pictures fewer than 8 rows high); such a picture keeps its
  // bottom row at row 0 instead of losing it below the array.
  const int32_t offset = std::max(RoundToInt((paddedHeight - height) / 2.0L - 1), 0);

  PixelImage padded;
  if (!AllocateDecodedPicture(padded, width, paddedHeight)) return false;
  const PixelImage& source = picture;
  ParallelBands(height, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      std::memcpy(padded.FirstPixel() + static_cast<size_t>(r + offset) * width,
                  source.FirstPixel() + static_cast<size_t>(r) * width, 4 * size_t(width));
    }
  });
  picture = std::move(padded);
  return true;
}

void PadToFourThirds() {
  if (!PadPictureToFourThirds(Decoded.DecodedPicture)) return;
  Decoded.DecodedWidth = Decoded.DecodedPicture.Width();
  Decoded.DecodedHeight = Decoded.DecodedPicture.Height();
}

bool DecodePicture(std::span<const uint8_t> bytes, PixelImage& out, DecodeReport& report) {
  out.Release();
  report = DecodeReport{};
  try {
    switch (SniffPictureFormat(bytes)) {
      case PictureFormat::Jpeg:
        return DecodeJpeg(bytes, out, report);
      case PictureFormat::Bmp:
      case PictureFormat::Gif:
        return DecodeBmpOrGif(bytes, out, report);
      case PictureFormat::Unknown:
        report.problem = DecodeProblem::NotAPicture;
        break;
    }
  } catch (const std::bad_alloc&) {
    out.Release();
    report.problem = DecodeProblem::OutOfMemory;
  }
  return false;
}

bool LoadPictureFromMemory(std::span<const uint8_t> bytes) {
  PixelImage picture;
  DecodeReport& report = Decoded.Report;
  if (!DecodePicture(bytes, picture, report)) return false;
  if (!PadPictureToFourThirds(picture)) {
    report.problem = DecodeProblem::OutOfMemory;
    return false;
  }
  Decoded.DecodedWidth = picture.Width();
  Decoded.DecodedHeight = picture.Height();
  Decoded.DecodedPicture = std::move(picture);
  return true;
}

namespace {

// The bytes of a JPEG, BMP or GIF file that decoding its picture can use, read into
// `bytes`: never more than a picture of its header's size can need (MostPictureFileBytes,
// the bound the logo readers refuse a longer file by), and of a JPEG no further than its
// end-of-picture marker. What follows a picture, a camera's trailer of previews or any
// padding, is then never read, so a shot costs the same time and memory however long its
// file. False when the file fails to read; std::bad_alloc when the memory cannot be had.
bool ReadPictureBytes(ZeroPaddedFile& file, std::vector<uint8_t>& bytes) {
  int64_t width = 0, height = 0;
  if (!ReadPictureSizeOf(file, width, height) || !PictureSizeAllowed(width, height))
    width = height = 0;  // the decoder refuses it from its header
  const int64_t most = std::min<int64_t>(MostPictureFileBytes(width, height), INT_MAX);
  const size_t limit = static_cast<size_t>(std::min(file.Length(), most));
  uint8_t head[3] = {};
  if (!file.ReadAt(0, head, sizeof head)) return false;
  if (SniffPictureFormat(head) != PictureFormat::Jpeg) {
    bytes.resize(limit);
    return file.ReadAt(0, bytes.data(), bytes.size());
  }
  // Chunks that double, up to 16 MiB, until the walk finds the end of the picture; a
  // marker segment longer than the chunk is read at once.
  JpegMarkerWalk walk;
  size_t chunk = size_t{64} << 10;
  while (!walk.ended && bytes.size() < limit) {
    const size_t from = bytes.size();
    const size_t toNextMarker = walk.at + 4 > from ? walk.at + 4 - from : 0;
    bytes.resize(from + std::min(std::max(chunk, toNextMarker), limit - from));
    if (!file.ReadAt(static_cast<int64_t>(from), bytes.data() + from, bytes.size() - from))
      return false;
    walk.Over(bytes);
    chunk = std::min(2 * chunk, size_t{16} << 20);
  }
  if (walk.ended && walk.at < bytes.size()) bytes.resize(walk.at);
  return true;
}

}  // namespace

bool DecodePictureFileInto(const std::string& fileName, PixelImage& out, DecodeReport& report) {
  std::string tail = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName;
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (tail == ".tif") return DecodeTiffFile(fileName, out, report);

  out.Release();
  report = DecodeReport{};
  ZeroPaddedFile file(fileName);
  std::vector<uint8_t> bytes;
  if (!file.IsOpen()) {
    report.problem = DecodeProblem::Unreadable;
    return false;
  }
  try {
    if (!ReadPictureBytes(file, bytes)) {
      report.problem = DecodeProblem::Unreadable;
      return false;
    }
  } catch (const std::bad_alloc&) {
    report.problem = DecodeProblem::OutOfMemory;
    return false;
  }
  if (!DecodePicture(bytes, out, report)) return false;
  if (!PadPictureToFourThirds(out)) {
    out.Release();
    report.problem = DecodeProblem::OutOfMemory;
    return false;
  }
  return true;
}

bool DecodePictureFile(const std::string& fileName) {
  PixelImage picture;
  if (!DecodePictureFileInto(fileName, picture, Decoded.Report)) return false;
  Decoded.DecodedWidth = picture.Width();
  Decoded.DecodedHeight = picture.Height();
  Decoded.DecodedPicture = std::move(picture);
  return true;
}

std::string DecodeProblemText(const DecodeReport& report) {
  const std::string size = std::to_string(report.width) + " x " + std::to_string(report.height);
  switch (report.problem) {
    case DecodeProblem::None:
      return report.damaged ? "is damaged: its picture data end early or are broken, so part "
                              "of the picture is missing"
                            : "";
    case DecodeProblem::Unreadable:
      return "cannot be read";
    case DecodeProblem::NotAPicture:
      return "cannot be read as a picture";
    case DecodeProblem::ImpossibleSize:
      return "claims a size of " + size + " pixels, which no picture can have";
    case DecodeProblem::TooLarge:
      return "claims " + size + " pixels, more than a picture may have";
    case DecodeProblem::ClaimsMoreThanItHolds:
      return "claims " + size + " pixels in " + std::to_string(report.fileBytes) +
             " bytes, far more than a picture file of that size can hold";
    case DecodeProblem::OutOfMemory:
      if (report.width <= 0 || report.height <= 0)
        return "cannot be decoded: there is not enough memory to read it";
      return "cannot be decoded: there is not enough memory for a picture of " + size + " pixels";
    case DecodeProblem::NoPictureData:
      return "holds no picture data: the file ends before the picture begins";
    case DecodeProblem::TooManyScans:
      return "holds more than " + std::to_string(kMaxJpegScans) +
             " scans, far more than any camera or program writes";
  }
  return "cannot be read as a picture";
}

}  // namespace qvx
