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
// cores. A block row is converted and transformed a strip of kStripBlocks blocks at a time,
// so that the strip's samples are still in the level-1 cache when its blocks read them. The
// symbols of each block row are counted into its band's counts while the row's coefficients
// are still in the cache.
//
// Where the processor has AVX2 the conversion, the DCT and the quantisation run in their wide
// forms (256-bit registers), which give every value of the narrow ones.

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "base/huge_pages.h"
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

// Blocks per strip: 3 components x 8 rows x 8 kStripBlocks samples, 12 KiB.
constexpr int32_t kStripBlocks = 16;
constexpr int32_t kStripSamples = 8 * kStripBlocks;

using ConvertRowFunction = void (*)(const uint8_t*, int32_t, int32_t,
                                    float* const[kJpegComponents]);

// The samples of the 8 pixel rows of block row `blockRow`, columns x0 .. x0 + kStripSamples - 1:
// planes[c][8 kStripSamples] with row 0 the top row, the columns past the picture black.
void ConvertStrip(const PixelBlock& src, int32_t blockRow, int32_t x0, ConvertRowFunction convert,
                  float* const planes[kJpegComponents]) {
  const int32_t inPicture = std::clamp(src.width - x0, 0, kStripSamples);
  for (int32_t y = 0; y < 8; ++y) {
    const int32_t fromTop = 8 * blockRow + y;
    float* samples[kJpegComponents];
    for (int comp = 0; comp < kJpegComponents; ++comp) {
      samples[comp] = planes[comp] + static_cast<size_t>(y) * kStripSamples;
    }
    int32_t filled = 0;
    if (fromTop < src.height) {
      convert(src.pixels + static_cast<size_t>(src.height - 1 - fromTop) * src.rowBytes +
                  static_cast<size_t>(x0) * src.bytesPerPixel,
              inPicture, src.bytesPerPixel, samples);
      filled = inPicture;
    }
    for (int comp = 0; comp < kJpegComponents; ++comp) {
      std::fill(samples[comp] + filled, samples[comp] + kStripSamples, kBlackSample[comp]);
    }
  }
}

// A coefficient array of `entries` values, uninitialised (every entry is written), or nullptr.
// Large arrays sit on 2 MiB pages where the system offers them: they are written once, and
// far fewer page faults provide them.
int16_t* AllocateCoefficients(size_t entries) {
  return static_cast<int16_t*>(AllocateLargeBlock(entries * sizeof(int16_t)));
}

// The shuffles that put the quantised coefficients of ForwardDctAanWide's transposed order
// into zigzag order. Output register p gets zigzag positions 16 p .. 16 p + 15; from source
// row s (transposed positions 8 s .. 8 s + 7 as 16-bit values, in both 128-bit halves) it
// takes the bytes that mask[p][s] selects, where used[p][s].
struct ZigzagGather {
  int8_t mask[4][8][32];
  bool used[4][8];
};

constexpr ZigzagGather MakeZigzagGather() {
  ZigzagGather g{};
  for (auto& masks : g.mask) {
    for (auto& mask : masks) {
      for (int8_t& byte : mask)
        byte = -128;  // a zero byte
    }
  }
  for (int z = 0; z < 64; ++z) {
    const int natural = kNaturalOrder[z];                       // 8 r + c
    const int transposed = 8 * (natural & 7) + (natural >> 3);  // 8 c + r
    const int p = z / 16, s = transposed / 8, lane = transposed % 8;
    g.mask[p][s][2 * (z % 16)] = static_cast<int8_t>(2 * lane);
    g.mask[p][s][2 * (z % 16) + 1] = static_cast<int8_t>(2 * lane + 1);
    g.used[p][s] = true;
  }
  return g;
}

alignas(32) constexpr ZigzagGather kZigzagGather = MakeZigzagGather();

// A quantisation table's multipliers in ForwardDctAanWide's transposed order, as doubles.
struct TransposedMultipliers {
  alignas(32) double m[64];
};

TransposedMultipliers TransposeMultipliers(const JpegQuantTable& table) {
  TransposedMultipliers t;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c)
      t.m[8 * c + r] = table.Multipliers[kZigzagIndex[8 * r + c]];
  }
  return t;
}

// QuantizeBlock of a block in transposed order, with the same double products and rounding.
__attribute__((target("avx2"))) void QuantizeTransposedWide(const float* transposed,
                                                            const TransposedMultipliers& table,
                                                            int16_t* coefficients) {
  __m256i rows[8];
  for (int s = 0; s < 8; ++s) {
    const __m256 v = _mm256_load_ps(transposed + 8 * s);
    const __m256d low =
        _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), _mm256_load_pd(table.m + 8 * s));
    const __m256d high = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)),
                                       _mm256_load_pd(table.m + 8 * s + 4));
    // Every quantised coefficient is within +-1100: packing to 16 bits keeps it.
    const __m128i packed = _mm_packs_epi32(_mm256_cvtpd_epi32(low), _mm256_cvtpd_epi32(high));
    rows[s] = _mm256_broadcastsi128_si256(packed);
  }
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
    __m256i out = _mm256_setzero_si256();
#pragma GCC unroll 8
    for (int s = 0; s < 8; ++s) {
      if (!kZigzagGather.used[p][s]) continue;
      const __m256i mask =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(kZigzagGather.mask[p][s]));
      out = _mm256_or_si256(out, _mm256_shuffle_epi8(rows[s], mask));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(coefficients + 16 * p), out);
  }
}

// The coefficients of one component's block whose row r is samples[r kStripSamples ..].
void TransformBlock(const float* samples, const JpegQuantTable& table, int16_t* coefficients) {
  float block[64];
  for (int r = 0; r < 8; ++r)
    std::copy_n(samples + static_cast<size_t>(r) * kStripSamples, 8, block + 8 * r);
  ForwardDctAan(block);
  QuantizeBlock(block, table, coefficients);
}

__attribute__((target("avx2"))) void TransformBlockWide(const float* samples,
                                                        const TransposedMultipliers& table,
                                                        int16_t* coefficients) {
  alignas(32) float transposed[64];
  ForwardDctAanWide(samples, kStripSamples, transposed);
  QuantizeTransposedWide(transposed, table, coefficients);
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
  const bool wide = WideVectorsInUse();
  const ConvertRowFunction convert = wide ? ConvertPixelRowWide : ConvertPixelRow;
  const auto count = wide ? CountBlocksWide : CountBlocks;
  const TransposedMultipliers transposedTables[2] = {TransposeMultipliers(enc.QuantTables[0]),
                                                     TransposeMultipliers(enc.QuantTables[1])};

  ParallelBands(
      enc.BandCount(),
      [&](int beginBand, int endBand) {
        alignas(32) float strip[kJpegComponents][8 * kStripSamples];
        float* const planes[kJpegComponents] = {strip[0], strip[1], strip[2]};
        const int32_t begin = beginBand * kJpegBandBlockRows;
        const int32_t end = std::min(endBand * kJpegBandBlockRows, enc.BlockRows);
        for (int32_t blockRow = begin; blockRow < end; ++blockRow) {
          const size_t firstBlock = static_cast<size_t>(blockRow) * enc.BlockColumns;
          for (int32_t stripCol = 0; stripCol < enc.BlockColumns; stripCol += kStripBlocks) {
            ConvertStrip(src, blockRow, 8 * stripCol, convert, planes);
            const int32_t blocks = std::min(kStripBlocks, enc.BlockColumns - stripCol);
            for (int32_t b = 0; b < blocks; ++b) {
              const size_t base = (firstBlock + stripCol + b) * 64;
              for (int comp = 0; comp < kJpegComponents; ++comp) {
                const int t = kJpegQuantTableOf[comp];
                int16_t* coefficients = enc.Coefficients[comp].get() + base;
                if (wide) {
                  TransformBlockWide(planes[comp] + 8 * b, transposedTables[t], coefficients);
                } else {
                  TransformBlock(planes[comp] + 8 * b, enc.QuantTables[t], coefficients);
                }
              }
            }
          }
          JpegSymbolCounts& counts = enc.BandCounts[blockRow / kJpegBandBlockRows];
          const bool bandStart = blockRow % kJpegBandBlockRows == 0;
          for (int comp = 0; comp < kJpegComponents; ++comp) {
            const int t = kJpegHuffTableOf[comp];
            const int16_t* coefficients = enc.Coefficients[comp].get();
            const int32_t previousDc = bandStart ? 0 : coefficients[(firstBlock - 1) * 64];
            count(coefficients, firstBlock, firstBlock + enc.BlockColumns, previousDc, counts.dc[t],
                  counts.ac[t]);
          }
        }
      },
      1);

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
