/*
 * Builds complete BMP and GIF files in memory as byte vectors. Pictures come in with their bottom
 * row first, and palette formats store each pixel as its colour's position in the list of colours
 * first seen, so table and pixels must use the same list. BMP and GIF output is appended front to
 * back, which means sizes and offsets have to be worked out before the data is written. The
 * run-length variant instead fills fixed header positions and passes its code through unchecked.
 * Limits on depth and colour count are asserted, not reported.
 */
#include "tests/support/bmp_gif_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace qvx::test {
namespace {

// Low byte first, as both formats require. Higher bits are dropped, so a value above 65535 would
// be cut.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The picture's colours in the order they first occur, bottom row first.
std::vector<uint32_t> ColoursOf(const PixelImage& picture) {
  std::vector<uint32_t> colours;
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      // The top byte is masked off so that pixels differing only there share one palette entry.
      const uint32_t c = picture.At(x, y) & 0xFFFFFF;
      if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    }
  }
  return colours;
}

// A colour missing from the list yields the list's size, so callers should pass colours of the
// same picture.
int IndexOf(const std::vector<uint32_t>& colours, uint32_t colour) {
  return static_cast<int>(std::find(colours.begin(), colours.end(), colour & 0xFFFFFF) -
                          colours.begin());
}

// One frame's colour indices (top row first), LZW-coded with 9-bit codes only: a clear
// code before every 254 literals keeps the code table from growing.
void AppendGifFrame(std::vector<uint8_t>& out, int w, int h, const std::vector<uint8_t>& indices) {
  out.push_back(0x2C);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, w);
  Put16(out, h);
  out.push_back(0);  // no local colour table, not interlaced
  out.push_back(8);  // LZW minimum code size
  std::vector<uint8_t> codes;
  uint32_t bits = 0;
  int bitCount = 0;
  auto emit = [&](uint32_t code) {
    // Codes are packed from the low bit up. The clear code 256 sends out a byte 0x00 and leaves a
    // single 1 bit for the next code to follow.
    bits |= code << bitCount;
    bitCount += 9;
    while (bitCount >= 8) {
      codes.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      bitCount -= 8;
    }
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    // After a clear the first literal adds no table entry and the other 253 fill entries 258 to
    // 510, so the decoder never reaches 512 and never switches to 10-bit codes.
    if (i % 254 == 0) emit(256);
    emit(indices[i]);
  }
  emit(257);
  if (bitCount > 0) codes.push_back(static_cast<uint8_t>(bits));
  // A data block's length is one byte, so 600 bytes go out as 255, 255 and 90; the zero-length
  // block after the loop ends the data.
  for (size_t at = 0; at < codes.size(); at += 255) {
    const size_t n = std::min<size_t>(255, codes.size() - at);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), codes.begin() + at, codes.begin() + at + n);
  }
  out.push_back(0);
}

}  // namespace

std::vector<uint8_t> BmpBytes(const PixelImage& picture, int bits, bool topDown, bool coreHeader) {
  assert((bits == 4 || bits == 8 || bits == 24 || bits == 32) && "BmpBytes: 4, 8, 24 or 32 bits");
  const int w = picture.Width(), h = picture.Height();
  const std::vector<uint32_t> colours = ColoursOf(picture);
  const int paletteSize = bits <= 8 ? 1 << bits : 0;
  assert(bits > 8 || static_cast<int>(colours.size()) <= paletteSize);
  const uint32_t headerSize = coreHeader ? 12 : 40;
  // With 8 bits this is 14 + 40 + 1024 = 1078, or 14 + 12 + 768 = 794 with the short header and
  // its 3-byte entries.
  const uint32_t dataOffset = 14 + headerSize + (coreHeader ? 3 : 4) * paletteSize;
  // Rows are padded to whole 4-byte units: three 24-bit pixels need 9 bytes and take 12.
  const int rowBytes = (w * bits + 31) / 32 * 4;
  std::vector<uint8_t> out = {'B', 'M'};
  Put32(out, dataOffset + rowBytes * h);
  Put32(out, 0);
  Put32(out, dataOffset);
  Put32(out, headerSize);
  if (coreHeader) {
    Put16(out, w);
    Put16(out, h);
    Put16(out, 1);
    Put16(out, bits);
  } else {
    Put32(out, w);
    Put32(out, topDown ? -h : h);
    Put16(out, 1);
    Put16(out, bits);
    // No compression, an image size of 0 as uncompressed data permits, and the resolution in
    // pixels per metre on both axes.
    for (uint32_t v : {0, 0, 2835, 2835})
      Put32(out, v);
    Put32(out, paletteSize);
    Put32(out, 0);
  }
  for (int i = 0; i < paletteSize; ++i) {
    const uint32_t c = i < static_cast<int>(colours.size()) ? colours[i] : 0;
    if (coreHeader) {
      out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    } else {
      Put32(out, c);
    }
  }
  for (int k = 0; k < h; ++k) {
    // Row 0 of the picture is its bottom row, so only top-down files need the order reversed.
    const int y = topDown ? h - 1 - k : k;
    std::vector<uint8_t> row(rowBytes);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = picture.At(x, y);
      if (bits >= 24) {
        std::memcpy(&row[x * bits / 8], &p, 3);
        if (bits == 32) row[x * 4 + 3] = 0x80;
      } else if (bits == 8) {
        row[x] = static_cast<uint8_t>(IndexOf(colours, p));
      } else {
        // The left pixel of each pair takes the high half of the byte: indices 2 and 5 make 0x25.
        row[x / 2] |= static_cast<uint8_t>(IndexOf(colours, p) << (x % 2 ? 0 : 4));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<uint8_t> GifBytes(const PixelImage& picture, const GifOptions& options) {
  const int w = picture.Width(), h = picture.Height();
  const std::vector<uint32_t> colours = ColoursOf(picture);
  assert(colours.size() <= 256 && "GifBytes: at most 256 colours");
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, w);
  Put16(out, h);
  out.insert(out.end(), {0xF7, 0, 0});  // a global table of 256 entries
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = i < static_cast<int>(colours.size()) ? colours[i] : 0x808080;
    // GIF stores red first, the reverse of the BMP palette.
    out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  }
  if (options.transparentColour >= 0) {
    const int index = IndexOf(colours, static_cast<uint32_t>(options.transparentColour));
    // This block applies to the next frame only, so it has to come directly before the first
    // frame, and a second frame stays opaque.
    out.insert(out.end(), {0x21, 0xF9, 4, 0x01, 0, 0, uint8_t(index), 0});
  }
  std::vector<uint8_t> indices;
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x)
      indices.push_back(static_cast<uint8_t>(IndexOf(colours, picture.At(x, y))));
  }
  AppendGifFrame(out, w, h, indices);
  // Index 0 is the colour of the bottom left pixel, the first one the colour scan meets.
  if (options.secondFrame) AppendGifFrame(out, w, h, std::vector<uint8_t>(indices.size(), 0));
  out.push_back(0x3B);
  return out;
}

std::vector<uint8_t> RleBmpBytes(int width, int height, int compression,
                                 const std::vector<uint32_t>& palette,
                                 const std::vector<uint8_t>& code) {
  // Starts as zeros, so header fields not set below, such as the image size, read as 0.
  std::vector<uint8_t> b(54);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
      b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  const uint32_t dataOffset = 54 + 4 * static_cast<uint32_t>(palette.size());
  put32(2, dataOffset + static_cast<uint32_t>(code.size()));
  put32(10, dataOffset);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  b[26] = 1;
  b[28] = compression == 1 ? 8 : 4;
  put32(30, compression);
  put32(46, static_cast<uint32_t>(palette.size()));
  for (uint32_t colour : palette) {
    b.insert(b.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 0});
  }
  b.insert(b.end(), code.begin(), code.end());
  return b;
}

}  // namespace qvx::test
