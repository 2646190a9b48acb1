// The reader of uncompressed 8-bit RGB TIFF files.
//
// In:  a TIFF file, either byte order; only the first directory is read, and of it only
//      the entries below. Bytes the file does not hold read as 0.
// Out: the picture, bottom row first, 0x00RRGGBB (the file's first row is the top row).
//
// The pixels are h rows of 3 x w bytes red, green, blue in one block. Its start is found
// from StripOffsets: with one strip its value is the start; with several it is the
// position of the table of strip offsets, whose first entry is the start. Rows per strip
// and strip byte counts are not read: the strips are taken to lie one after another.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/parallel.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "codecs/file_reader.h"
#include "codecs/picture_decoders.h"

namespace qvx {
namespace {

enum TiffTag : uint16_t {
  kSubfileType = 255,
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kStripOffsets = 273,
  kPlanarConfiguration = 284,
};
constexpr uint16_t kTypeLong = 4;

struct ByteOrder {
  bool bigEndian = false;
  uint32_t Get16(const uint8_t* p) const {
    return bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
  }
  uint32_t Get32(const uint8_t* p) const {
    return bigEndian ? (Get16(p) << 16) | Get16(p + 2) : Get16(p) | (Get16(p + 2) << 16);
  }
};

struct TiffLayout {
  int64_t width = 0;
  int64_t height = 0;
  int64_t stripOffsets = 0;
  uint32_t stripCount = 0;
  uint32_t stripOffsetsType = 0;
  bool pixelsReadable = true;
};

// Reads the header and the first directory; false when the file is refused or fails to
// read, with the cause in `report`. Every refusal ends the reading at once.
bool ReadLayout(ZeroPaddedFile& file, ByteOrder& order, TiffLayout& layout, DecodeReport& report) {
  report.problem = DecodeProblem::NotAPicture;
  uint8_t header[8];
  if (!file.ReadAt(0, header, sizeof header)) return false;
  if (header[0] == 'I' && header[1] == 'I') {
    order.bigEndian = false;
  } else if (header[0] == 'M' && header[1] == 'M') {
    order.bigEndian = true;
  } else {
    return false;
  }
  if (static_cast<int16_t>(order.Get16(header + 2)) != 42) return false;
  const int64_t directory = order.Get32(header + 4);

  uint8_t countField[2];
  if (!file.ReadAt(directory, countField, sizeof countField)) return false;
  const uint32_t entryCount = order.Get16(countField);
  std::vector<uint8_t> entries(size_t{12} * entryCount);
  if (!file.ReadAt(directory + 2, entries.data(), entries.size())) return false;

  for (uint32_t k = 0; k < entryCount; ++k) {
    const uint8_t* entry = entries.data() + 12 * size_t{k};
    const uint32_t tag = order.Get16(entry);
    const uint32_t type = order.Get16(entry + 2);
    const uint32_t count = order.Get32(entry + 4);
    // A LONG fills the value field; every other type is read as the SHORT at its start.
    const uint32_t value = type == kTypeLong ? order.Get32(entry + 8) : order.Get16(entry + 8);
    switch (tag) {
      case kSubfileType:
        if (value != 1) return false;
        break;
      case kImageWidth:
        layout.width = value;
        break;
      case kImageLength:
        layout.height = value;
        break;
      case kBitsPerSample:
        if (count != 3) return false;
        break;
      case kCompression:
        if (value != 1) return false;
        break;
      case kPhotometric:
        if (value < 1 || value > 3) layout.pixelsReadable = false;
        break;
      case kStripOffsets:
        layout.stripOffsets = value;
        layout.stripCount = count;
        layout.stripOffsetsType = type;
        break;
      case kPlanarConfiguration:
        if (value != 1) return false;
        break;
      default:
        break;
    }
  }
  if (layout.width == 0 || layout.height == 0) return false;
  report.width = layout.width;
  report.height = layout.height;
  report.problem = SizeProblem(layout.width, layout.height);
  return report.problem == DecodeProblem::None;
}

// Reads the pixel rows into `picture` (already zeroed at the file's size). Rows that lie
// wholly past the end of the file stay black and are not read; the picture is then
// reported damaged. False when the file fails to read or holds no whole row.
bool ReadPixels(ZeroPaddedFile& file, const ByteOrder& order, const TiffLayout& layout,
                PixelImage& picture, DecodeReport& report) {
  const int width = static_cast<int>(layout.width);
  const int height = static_cast<int>(layout.height);
  const int64_t rowBytes = 3 * layout.width;

  int64_t start = layout.stripOffsets;
  if (layout.stripCount > 1) {
    uint8_t firstEntry[4];
    if (!file.ReadAt(layout.stripOffsets, firstEntry, sizeof firstEntry)) return false;
    start =
        layout.stripOffsetsType == kTypeLong ? order.Get32(firstEntry) : order.Get16(firstEntry);
  }

  // A file that holds not even one whole row has no picture to give: a header alone, or
  // one that claims a size its data do not have.
  if (start + rowBytes > file.Length()) {
    report.problem = DecodeProblem::NoPictureData;
    return false;
  }
  report.damaged = start + rowBytes * layout.height > file.Length();

  // Rows are read in chunks of about 8 MiB and converted in bands over all cores.
  const int chunkRows = static_cast<int>(std::clamp<int64_t>((8 << 20) / rowBytes, 1, height));
  std::vector<uint8_t> chunk(static_cast<size_t>(chunkRows * rowBytes));
  for (int first = 0; first < height; first += chunkRows) {
    const int64_t position = start + first * rowBytes;
    if (position >= file.Length()) break;
    const int rows = std::min(chunkRows, height - first);
    if (!file.ReadAt(position, chunk.data(), static_cast<size_t>(rows * rowBytes))) {
      return false;
    }
    ParallelBands(rows, [&](int begin, int end) {
      for (int k = begin; k < end; ++k) {
        const uint8_t* src = chunk.data() + k * rowBytes;
        uint32_t* dst = picture.Row(height - 1 - (first + k));
        for (int x = 0; x < width; ++x, src += 3) {
          dst[x] = (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
        }
      }
    });
  }
  return true;
}

}  // namespace

bool ReadTiffSize(const std::string& fileName, int64_t& width, int64_t& height) {
  ZeroPaddedFile file(fileName);
  ByteOrder order;
  TiffLayout layout;
  DecodeReport report;
  if (!file.IsOpen() || !ReadLayout(file, order, layout, report)) return false;
  width = layout.width;
  height = layout.height;
  return true;
}

namespace {

bool DecodeTiffInto(const std::string& fileName, PixelImage& out, DecodeReport& report) {
  ZeroPaddedFile file(fileName);
  if (!file.IsOpen()) {
    report.problem = DecodeProblem::Unreadable;
    return false;
  }
  ByteOrder order;
  TiffLayout layout;
  if (!ReadLayout(file, order, layout, report)) return false;

  PixelImage picture;
  if (!AllocateDecodedPicture(picture, static_cast<int>(layout.width),
                              static_cast<int>(layout.height))) {
    report.problem = DecodeProblem::OutOfMemory;
    return false;
  }
  // Photometric values other than 1, 2 and 3 leave the picture black; 1 and 3 are read
  // exactly like 2.
  if (layout.pixelsReadable && !ReadPixels(file, order, layout, picture, report)) {
    if (report.problem == DecodeProblem::None) report.problem = DecodeProblem::Unreadable;
    return false;
  }
  if (!PadPictureToFourThirds(picture)) {
    report.problem = DecodeProblem::OutOfMemory;
    return false;
  }
  out = std::move(picture);
  return true;
}

}  // namespace

bool DecodeTiffFile(const std::string& fileName, PixelImage& out, DecodeReport& report) {
  out.Release();
  report = DecodeReport{};
  try {
    return DecodeTiffInto(fileName, out, report);
  } catch (const std::bad_alloc&) {
    out.Release();
    report.problem = DecodeProblem::OutOfMemory;
    return false;
  }
}

int LoadTiffFile(const std::string& fileName) {
  PixelImage picture;
  if (!DecodeTiffFile(fileName, picture, Decoded.Report)) return 0;
  Decoded.DecodedWidth = picture.Width();
  Decoded.DecodedHeight = picture.Height();
  Decoded.DecodedPicture = std::move(picture);
  return 1;
}

}  // namespace qvx
