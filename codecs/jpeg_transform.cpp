// Pixels to quantised coefficients: colour conversion, DCT and quantisation of every block.
//
// In:  the caller's bottom-up pixel block (JpegWidth x JpegHeight, 24 or 32 bits per pixel)
//      and the quantisation tables.
// Out: the three coefficient arrays, W8 x H8 entries each (the sides rounded up to multiples
//      of 8), one block of 64 zigzag-ordered coefficients after another, the top block row
//      first. The columns added at the right and the rows added at the bottom are black.
//
// Block rows are independent and run in bands on every core; each block is computed the
// same way whatever the band, so the result does not depend on the number of cores.

#include <emmintrin.h>

#include <algorithm>
#include <new>

#include "base/parallel.h"
#include "codecs/jpeg_internal.h"

namespace qvx {
namespace {

// Black: Y = 0.299 x 0 + 0.587 x 0 + 0.114 x 0 - 128, Cb = Cr = 0.
constexpr float kBlackSample[kJpegComponents] = {-128.0f, 0.0f, 0.0f};

struct PixelBlock {
  const uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t bytesPerPixel;
  size_t rowBytes;
};

// The Y, Cb and Cr samples of the block in block row `blockRow`, block column `blockCol`.
void LoadBlock(const PixelBlock& src, int32_t blockRow, int32_t blockCol,
               float blocks[kJpegComponents][64]) {
  const int32_t x0 = 8 * blockCol;
  const int32_t columns = std::min(8, src.width - x0);
  for (int32_t y = 0; y < 8; ++y) {
    const int32_t fromTop = 8 * blockRow + y;
    float* samples[kJpegComponents] = {blocks[0] + 8 * y, blocks[1] + 8 * y, blocks[2] + 8 * y};
    int32_t filled = 0;
    if (fromTop < src.height) {
      const uint8_t* row =
          src.pixels + static_cast<size_t>(src.height - 1 - fromTop) * src.rowBytes;
      ConvertPixelRow(row + static_cast<size_t>(x0) * src.bytesPerPixel, columns, src.bytesPerPixel,
                      samples);
      filled = columns;
    }
    for (int comp = 0; comp < kJpegComponents; ++comp) {
      std::fill(samples[comp] + filled, samples[comp] + 8, kBlackSample[comp]);
    }
  }
}

}  // namespace

// The product of two floats is exact in double, and the conversion rounds to the nearest
// integer, an exact half to even (the default rounding mode), with INT32_MIN for values out
// of range: the same as RoundToInt of the extended product.
void QuantizeBlock(const float* block, const JpegQuantTable& table, int16_t* coefficients) {
  for (int i = 0; i < 64; ++i) {
    const int k = kZigzagIndex[i];
    const double product = static_cast<double>(table.Multipliers[k]) * block[i];
    coefficients[k] = static_cast<int16_t>(_mm_cvtsd_si32(_mm_set_sd(product)));
  }
}

bool TransformComponents(JpegEncoder& enc, const uint8_t* pixels, int32_t bitsPerPixel) {
  const size_t entries = enc.BlockCount() * 64;
  for (auto& coefficients : enc.Coefficients) {
    coefficients.reset(new (std::nothrow) int16_t[entries]);
    if (!coefficients) return false;
  }
  const int32_t bytesPerPixel = bitsPerPixel == 24 ? 3 : 4;
  const size_t rowBytes = bytesPerPixel == 4
                              ? 4 * static_cast<size_t>(enc.JpegWidth)
                              : (3 * static_cast<size_t>(enc.JpegWidth) + 3) & ~size_t{3};
  const PixelBlock src{pixels, enc.JpegWidth, enc.JpegHeight, bytesPerPixel, rowBytes};

  ParallelBands(
      enc.BlockRows,
      [&](int begin, int end) {
        float blocks[kJpegComponents][64];
        for (int32_t blockRow = begin; blockRow < end; ++blockRow) {
          for (int32_t blockCol = 0; blockCol < enc.BlockColumns; ++blockCol) {
            LoadBlock(src, blockRow, blockCol, blocks);
            const size_t base = (static_cast<size_t>(blockRow) * enc.BlockColumns + blockCol) * 64;
            for (int comp = 0; comp < kJpegComponents; ++comp) {
              ForwardDctAan(blocks[comp]);
              QuantizeBlock(blocks[comp], enc.QuantTables[kJpegQuantTableOf[comp]],
                            enc.Coefficients[comp].get() + base);
            }
          }
        }
      },
      2);
  return true;
}

}  // namespace qvx
