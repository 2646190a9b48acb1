// The pixel size a picture file's header claims, from the header alone.
//
// In:  a file name. TIFF by name (the reader's own header check); otherwise JPEG (the
//      first start-of-frame marker, found by walking the marker segments), BMP (the core
//      or Windows header) or GIF (the logical screen) by the first bytes.
// Out: width and height before the aspect step. Only a few small reads of the file.
#include <cstdlib>

#include "codecs/decode.h"
#include "codecs/file_reader.h"
#include "codecs/picture_decoders.h"

namespace qvx {
namespace {

bool JpegSize(ZeroPaddedFile& file, int64_t& width, int64_t& height) {
  int64_t at = 2;
  for (int markers = 0; markers < 10000 && at < file.Length(); ++markers) {
    uint8_t head[9];
    if (!file.ReadAt(at, head, sizeof head) || head[0] != 0xFF) return false;
    const uint8_t marker = head[1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      height = (head[5] << 8) | head[6];
      width = (head[7] << 8) | head[8];
      return true;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // a scan or the end before a frame
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    at += 2 + ((head[2] << 8) | head[3]);
  }
  return false;
}

}  // namespace

bool ReadPictureSize(const std::string& fileName, int64_t& width, int64_t& height) {
  std::string tail = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName;
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (tail == ".tif") return ReadTiffSize(fileName, width, height);
  ZeroPaddedFile file(fileName);
  return ReadPictureSizeOf(file, width, height);
}

bool ReadPictureSizeOf(ZeroPaddedFile& file, int64_t& width, int64_t& height) {
  uint8_t head[26];
  if (!file.IsOpen() || !file.ReadAt(0, head, sizeof head)) return false;
  const auto le16 = [&](int at) { return int64_t{head[at]} | int64_t{head[at + 1]} << 8; };
  const auto le32 = [&](int at) { return static_cast<int32_t>(le16(at) | le16(at + 2) << 16); };
  switch (SniffPictureFormat(std::span<const uint8_t>(head, sizeof head))) {
    case PictureFormat::Jpeg:
      return JpegSize(file, width, height);
    case PictureFormat::Bmp:
      if (le32(14) == 12) {
        width = le16(18);
        height = le16(20);
      } else {
        width = le32(18);
        height = std::llabs(le32(22));
      }
      return true;
    case PictureFormat::Gif:
      width = le16(6);
      height = le16(8);
      return true;
    case PictureFormat::Unknown:
      break;
  }
  return false;
}

}  // namespace qvx
