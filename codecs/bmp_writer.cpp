// The BMP writer.
//
// In:  a bottom-up view of 32-bit cells.
// Out: the file: header, then the rows from the bottom one up, in one write.

#include "codecs/bmp_writer.h"

#include <span>
#include <vector>

namespace qvx {
namespace {

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

}  // namespace

std::optional<BmpHeader> BuildBmpHeader(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return std::nullopt;
  const uint64_t fileSize =
      kBmpHeaderBytes + 4 * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (fileSize > UINT32_MAX) return std::nullopt;

  BmpHeader h{};
  uint8_t* p = h.bytes;
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<uint32_t>(fileSize));
  Put32(p + 10, kBmpHeaderBytes);  // offset of the pixels; the reserved words stay 0
  Put32(p + 14, 40);               // information header size
  Put32(p + 18, static_cast<uint32_t>(width));
  Put32(p + 22, static_cast<uint32_t>(height));  // positive: rows bottom-up
  Put16(p + 26, 1);                              // planes
  Put16(p + 28, 32);                             // bits per pixel
  // Compression, image size, resolutions and colour counts are all 0.
  return h;
}

FileWriteResult WriteBmpFile(const std::string& path, const PixelView& view) {
  const std::optional<BmpHeader> header = BuildBmpHeader(view.width, view.height);
  if (!header) {
    return {false, "A BMP file cannot hold a picture of " + std::to_string(view.width) + " x " +
                       std::to_string(view.height) + " pixels (at most 4 GiB)."};
  }
  const size_t rowBytes = 4 * static_cast<size_t>(view.width);
  std::vector<std::span<const uint8_t>> parts;
  parts.emplace_back(header->bytes, kBmpHeaderBytes);
  if (view.stride == view.width) {
    parts.emplace_back(reinterpret_cast<const uint8_t*>(view.pixels), rowBytes * view.height);
  } else {
    for (int r = 0; r < view.height; ++r) {
      parts.emplace_back(reinterpret_cast<const uint8_t*>(view.Row(r)), rowBytes);
    }
  }
  return ReplaceFileContents(path, parts);
}

}  // namespace qvx
