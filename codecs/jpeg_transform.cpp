// Pixels to quantised coefficients: colour conversion, DCT and quantisation of every block.
//
// In:  the caller's bottom-up pixel block (JpegWidth x JpegHeight, 24 or 32 bits per pixel)
//      and the quantisation tables.
// Out: the three coefficient arrays, W8 x H8 entries each (the sides rounded up to multiples
//      of 8), one block of 64 zigzag-ordered coefficients after another, the top block row
//      first. The columns added at the right and the rows added at the bottom are black.
//
// Block rows are independent and run in the encoder's fixed bands on every core; each block
// is computed the same way whatever the band, so the result does not depend on the number of
// cores. The symbols of each block row are counted into its band's counts while the row's
// coefficients are still in the cache.

#include <emmintrin.h>
#include "base/huge_pages.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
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

// The samples of the 8 pixel rows of block row `blockRow`, W8 per row and component:
// planes[c][8 W8 rows] with row 0 the top row, the padding black.
void ConvertBlockRow(const PixelBlock& src, int32_t blockRow, int32_t w8,
                     float* const planes[kJpegComponents]) {
  for (int32_t y = 0; y < 8; ++y) {
    const int32_t fromTop = 8 * blockRow + y;
    float* samples[kJpegComponents];
    for (int comp = 0; comp < kJpegComponents; ++comp) {
      samples[comp] = planes[comp] + static_cast<size_t>(y) * w8;
    }
    int32_t filled = 0;
    if (fromTop < src.height) {
      ConvertPixelRow(src.pixels + static_cast<size_t>(src.height - 1 - fromTop) * src.rowBytes,
                      src.width, src.bytesPerPixel, samples);
      filled = src.width;
    }
    for (int comp = 0; comp < kJpegComponents; ++comp) {
      std::fill(samples[comp] + filled, samples[comp] + w8, kBlackSample[comp]);
    }
  }
}

// A coefficient array of `entries` values, uninitialised (every entry is written), or nullptr.
// Large arrays sit on 2 MiB pages where the system offers them: they are written once, and
// far fewer page faults provide them.
int16_t* AllocateCoefficients(size_t entries) {
  return static_cast<int16_t*>(AllocateLargeBlock(entries * sizeof(int16_t)));
}

}  // namespace

// The product of two floats is exact in double, and the conversion rounds to the nearest
// integer, an exact half to even (the default rounding mode), as RoundToInt of the extended
// product does.
void QuantizeBlock(const float* block, const JpegQuantTable& table, int16_t* coefficients) {
  for (int k = 0; k < 64; k += 8) {
    __m128i quarters[2];
    for (int h = 0; h < 2; ++h) {
      const int z = k + 4 * h;
      const __m128 v = _mm_setr_ps(block[kNaturalOrder[z]], block[kNaturalOrder[z + 1]],
                                   block[kNaturalOrder[z + 2]], block[kNaturalOrder[z + 3]]);
      const __m128 m = _mm_loadu_ps(table.Multipliers + z);
      const __m128d low = _mm_mul_pd(_mm_cvtps_pd(v), _mm_cvtps_pd(m));
      const __m128d high =
          _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), _mm_cvtps_pd(_mm_movehl_ps(m, m)));
      quarters[h] = _mm_unpacklo_epi64(_mm_cvtpd_epi32(low), _mm_cvtpd_epi32(high));
    }
    // Every quantised coefficient is within +-1100: packing to 16 bits keeps it.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + k),
                     _mm_packs_epi32(quarters[0], quarters[1]));
  }
}

bool TransformComponents(JpegEncoder& enc, const uint8_t* pixels, int32_t bitsPerPixel) {
  const size_t entries = enc.BlockCount() * 64;
  for (auto& coefficients : enc.Coefficients) {
    coefficients.reset(AllocateCoefficients(entries));
    if (!coefficients) return false;
  }
  try {
    enc.BandCounts.assign(static_cast<size_t>(enc.BandCount()), JpegSymbolCounts{});
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int32_t bytesPerPixel = bitsPerPixel == 24 ? 3 : 4;
  const size_t rowBytes = bytesPerPixel == 4
                              ? 4 * static_cast<size_t>(enc.JpegWidth)
                              : (3 * static_cast<size_t>(enc.JpegWidth) + 3) & ~size_t{3};
  const PixelBlock src{pixels, enc.JpegWidth, enc.JpegHeight, bytesPerPixel, rowBytes};
  const int32_t w8 = 8 * enc.BlockColumns;

  std::atomic<bool> outOfMemory = false;
  ParallelBands(
      enc.BandCount(),
      [&](int beginBand, int endBand) {
        const size_t planeSize = static_cast<size_t>(8) * w8;
        std::unique_ptr<float[]> scratch(new (std::nothrow) float[kJpegComponents * planeSize]);
        if (!scratch) {
          outOfMemory = true;
          return;
        }
        float* const planes[kJpegComponents] = {scratch.get(), scratch.get() + planeSize,
                                                scratch.get() + 2 * planeSize};
        float block[64];
        const int32_t begin = beginBand * kJpegBandBlockRows;
        const int32_t end = std::min(endBand * kJpegBandBlockRows, enc.BlockRows);
        for (int32_t blockRow = begin; blockRow < end; ++blockRow) {
          ConvertBlockRow(src, blockRow, w8, planes);
          const size_t firstBlock = static_cast<size_t>(blockRow) * enc.BlockColumns;
          for (int32_t blockCol = 0; blockCol < enc.BlockColumns; ++blockCol) {
            const size_t base = (firstBlock + blockCol) * 64;
            for (int comp = 0; comp < kJpegComponents; ++comp) {
              for (int r = 0; r < 8; ++r) {
                std::copy_n(planes[comp] + static_cast<size_t>(r) * w8 + 8 * blockCol, 8,
                            block + 8 * r);
              }
              ForwardDctAan(block);
              QuantizeBlock(block, enc.QuantTables[kJpegQuantTableOf[comp]],
                            enc.Coefficients[comp].get() + base);
            }
          }
          JpegSymbolCounts& counts = enc.BandCounts[blockRow / kJpegBandBlockRows];
          const bool bandStart = blockRow % kJpegBandBlockRows == 0;
          for (int comp = 0; comp < kJpegComponents; ++comp) {
            const int t = kJpegHuffTableOf[comp];
            const int16_t* coefficients = enc.Coefficients[comp].get();
            const int32_t previousDc = bandStart ? 0 : coefficients[(firstBlock - 1) * 64];
            CountBlocks(coefficients, firstBlock, firstBlock + enc.BlockColumns, previousDc,
                        counts.dc[t], counts.ac[t]);
          }
        }
      },
      1);
  if (outOfMemory) return false;

  // Every band's first block was counted against a DC of 0: its DC difference moves to the
  // category against the block before it, now that every block is quantised.
  const size_t bandBlocks = static_cast<size_t>(kJpegBandBlockRows) * enc.BlockColumns;
  for (size_t band = 1; band < enc.BandCounts.size(); ++band) {
    for (int comp = 0; comp < kJpegComponents; ++comp) {
      const int16_t* first = enc.Coefficients[comp].get() + band * bandBlocks * 64;
      int64_t* dc = enc.BandCounts[band].dc[kJpegHuffTableOf[comp]];
      --dc[BitLength(first[0])];
      ++dc[BitLength(first[0] - first[-64])];
    }
  }
  return true;
}

}  // namespace qvx
