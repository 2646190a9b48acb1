// Run-length coded BMP decoding (RLE8 and RLE4).
//
// In:  a whole BMP file in memory with a 40-byte (or longer) header, compression 1 with
//      8 bits per pixel or compression 2 with 4, a colour table, bottom-up rows.
// Out: the picture at its pixel size, bottom row first, 0x00RRGGBB; pixels that no run
//      reaches (skipped by a delta or an early end of line) are black.
//
// The code is a string of byte pairs. A pair (n, v) with n > 0 is a run of n pixels:
// index v (RLE8), or the two nibbles of v in turn, high first (RLE4). A pair (0, e) is an
// escape: 0 ends the line, 1 ends the picture, 2 moves right and up by the next two
// bytes, and 3..255 starts e pixels given literally (bytes or nibbles), padded to an even
// number of bytes. A run or a move that goes past the picture's edge is cut there; the
// code never writes outside the picture, and its end is the end of the file at the
// latest (the picture is then marked damaged).
#include <algorithm>
#include <cstdint>

#include "codecs/picture_decoders.h"

namespace qvx {
namespace {

class RlePainter {
 public:
  RlePainter(PixelImage& picture, const uint32_t* palette) : picture_(picture), palette_(palette) {}

  void Put(uint32_t index) {
    if (x_ < picture_.Width() && y_ < picture_.Height()) picture_.Row(y_)[x_] = palette_[index];
    ++x_;
  }
  void EndLine() {
    x_ = 0;
    ++y_;
  }
  void Move(int dx, int dy) {
    x_ += dx;
    y_ += dy;
  }
  bool Done() const { return y_ >= picture_.Height(); }

 private:
  PixelImage& picture_;
  const uint32_t* palette_;
  int64_t x_ = 0, y_ = 0;
};

// Returns true when the code ended with its end-of-picture escape (or filled the picture).
bool PaintRuns(std::span<const uint8_t> code, bool fourBit, RlePainter& painter) {
  size_t at = 0;
  while (!painter.Done()) {
    if (at + 2 > code.size()) return false;
    const uint32_t count = code[at], value = code[at + 1];
    at += 2;
    if (count > 0) {
      for (uint32_t k = 0; k < count; ++k)
        painter.Put(fourBit ? (k % 2 == 0 ? value >> 4 : value & 15) : value);
      continue;
    }
    if (value == 0) {
      painter.EndLine();
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (at + 2 > code.size()) return false;
      painter.Move(code[at], code[at + 1]);
      at += 2;
    } else {
      const size_t bytes = fourBit ? (value + 1) / 2 : value;
      if (at + bytes > code.size()) return false;
      for (uint32_t k = 0; k < value; ++k) {
        const uint32_t byte = code[at + (fourBit ? k / 2 : k)];
        painter.Put(fourBit ? (k % 2 == 0 ? byte >> 4 : byte & 15) : byte);
      }
      at += (bytes + 1) & ~size_t{1};
    }
  }
  return true;
}

}  // namespace

bool IsRleBmp(std::span<const uint8_t> bytes) {
  if (bytes.size() < 34 || Le32(bytes, 14) < 40) return false;
  const uint32_t compression = Le32(bytes, 30);
  return compression == 1 || compression == 2;
}

bool DecodeRleBmp(std::span<const uint8_t> bytes, PixelImage& out, DecodeReport& report) {
  out.Release();
  report = DecodeReport{};
  report.problem = DecodeProblem::NotAPicture;
  if (!IsRleBmp(bytes) || bytes.size() < 50) return false;
  const uint32_t headerSize = Le32(bytes, 14);
  const int32_t width = static_cast<int32_t>(Le32(bytes, 18));
  const int32_t height = static_cast<int32_t>(Le32(bytes, 22));
  const uint32_t bitsPerPixel = Le16(bytes, 28);
  const bool fourBit = Le32(bytes, 30) == 2;
  report.width = width;
  report.height = height;
  // Run-length code is bottom-up only; the compression fixes the pixel size.
  if (height <= 0 || bitsPerPixel != (fourBit ? 4u : 8u)) return false;
  if (SizeProblem(width, height) != DecodeProblem::None) {
    report.problem = SizeProblem(width, height);
    return false;
  }

  const uint32_t maxColours = fourBit ? 16 : 256;
  uint32_t colours = Le32(bytes, 46);
  if (colours == 0 || colours > maxColours) colours = maxColours;
  uint32_t palette[256] = {};
  const uint64_t tableAt = 14 + uint64_t{headerSize};
  for (uint32_t k = 0; k < colours && tableAt + 4 * k + 3 < bytes.size(); ++k) {
    const size_t at = static_cast<size_t>(tableAt + 4 * k);
    palette[k] = (uint32_t{bytes[at + 2]} << 16) | (uint32_t{bytes[at + 1]} << 8) | bytes[at];
  }

  const uint32_t dataOffset = Le32(bytes, 10);
  if (dataOffset >= bytes.size()) {
    report.problem = DecodeProblem::NoPictureData;
    return false;
  }
  if (!AllocateDecodedPicture(out, width, height)) {
    report.problem = DecodeProblem::OutOfMemory;
    return false;
  }
  RlePainter painter(out, palette);
  report.damaged = !PaintRuns(bytes.subspan(dataOffset), fourBit, painter);
  report.problem = DecodeProblem::None;
  return true;
}

}  // namespace qvx
