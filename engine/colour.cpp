#include "engine/colour.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/compose.h"
#include "engine/host.h"
#include "engine/settings_record.h"
#include "engine/state.h"

namespace qvx {
namespace {

// Every channel mean moves to this factor times the sum of the means: 0.37 of three
// means (1.11 times their average), 0.51 of two (1.02 times their average).
float NormalizeTarget() {
  return Variant.FisheyeCount == 2 ? 0.51f : 0.37f;
}

// dst[i] := src[i] + d for every byte of `cells` cells, limited to 0..255; the four bytes
// of a cell (the fourth one included) all get the same d. src may equal dst. A copy into
// another image bypasses the cache (the stores need not read the old rectangle first).
void AddToEveryByte(const uint32_t* src, uint32_t* dst, size_t cells, int d) {
  const auto* in = reinterpret_cast<const uint8_t*>(src);
  auto* out = reinterpret_cast<uint8_t*>(dst);
  const size_t bytes = cells * 4;
  size_t i = 0;
  auto scalar = [&](size_t end) {
    for (; i < end; ++i)
      out[i] = static_cast<uint8_t>(std::clamp(in[i] + d, 0, 255));
  };
#if defined(__SSE2__)
  // One of the two is 0: a saturating add then a saturating subtract is the clamped sum.
  const __m128i up = _mm_set1_epi8(static_cast<char>(std::clamp(d, 0, 255)));
  const __m128i down = _mm_set1_epi8(static_cast<char>(std::clamp(-d, 0, 255)));
  auto add = [&](size_t at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    return _mm_subs_epu8(_mm_adds_epu8(v, up), down);
  };
  if (src != dst) {
    scalar(std::min(bytes, (16 - reinterpret_cast<uintptr_t>(out) % 16) % 16));
    for (; i + 16 <= bytes; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), add(i));
    _mm_sfence();
  } else {
    for (; i + 16 <= bytes; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), add(i));
  }
#endif
  scalar(bytes);
}

// The S x S pixels of `src` plus the brightness offset of rectangle k, into `dst`.
void AddBrightness(const PixelImage& src, PixelImage& dst, int k) {
  // Offsets beyond +-255 saturate every byte alike.
  const int d = static_cast<int>(
      std::clamp<int64_t>(128 - int64_t{Engine.FisheyeBrightness[k - 1]}, -255, 255));
  const int s = Engine.FisheyeSize;
  const uint32_t* in = src.FirstPixel();
  uint32_t* out = dst.FirstPixel();
  ParallelBands(s, [&](int begin, int end) {
    const size_t first = static_cast<size_t>(begin) * s;
    AddToEveryByte(in + first, out + first, static_cast<size_t>(end - begin) * s, d);
  });
}

// Means of blue, green and red (byte order) over the sample band, each channel summed
// pixel by pixel in a 32-bit float as the band is walked row by row.
struct BandMeans {
  float channel[3];
};

BandMeans MeasureBand(const PixelImage& picture, int side, int64_t bandPixels) {
  float sum[3] = {0, 0, 0};
  const auto* pixels = reinterpret_cast<const uint8_t*>(picture.FirstPixel());
  for (int row = side - kNormalizeBandRows + 1; row <= side; ++row) {
    for (int col = kNormalizeBandColumn; col <= side - kNormalizeBandColumn; ++col) {
      const uint8_t* p = pixels + 4 * (static_cast<size_t>(row - 1) * side + (col - 1));
      for (int c = 0; c < 3; ++c)
        sum[c] += static_cast<float>(p[c]);
    }
  }
  const float inverse = 1.0f / static_cast<float>(bandPixels);
  return {{inverse * sum[0], inverse * sum[1], inverse * sum[2]}};
}

// Scales blue, green and red of every pixel by `factor` through a table of the 256
// results: a product above 255 gives 255, any other is rounded. The fourth byte stays.
void ScaleChannels(PixelImage& picture, int side, const float factor[3]) {
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) {
      const double p = static_cast<double>(v) * static_cast<double>(factor[c]);
      table[c][v] = static_cast<uint8_t>(p > 255.0 ? 255 : RoundToInt(p));
    }
  }
  auto* pixels = reinterpret_cast<uint8_t*>(picture.FirstPixel());
  ParallelBands(side, [&](int begin, int end) {
    uint8_t* p = pixels + 4 * static_cast<size_t>(begin) * side;
    uint8_t* stop = pixels + 4 * static_cast<size_t>(end) * side;
    for (; p != stop; p += 4) {
      p[0] = table[0][p[0]];
      p[1] = table[1][p[1]];
      p[2] = table[2][p[2]];
    }
  });
}

// The first `count` pictures (3, or 2 in the two-fisheye build).
void NormalizePictures(PixelImage* pictures[3], int count, int side) {
  const int64_t band_pixels = int64_t{kNormalizeBandRows} * (side - 2 * kNormalizeBandColumn + 1);
  if (band_pixels <= 0) return;

  BandMeans means[3];
  ParallelBands(
      count,
      [&](int begin, int end) {
        for (int k = begin; k < end; ++k)
          means[k] = MeasureBand(*pictures[k], side, band_pixels);
      },
      1);

  float factor[3][3];
  bool defined[3] = {true, true, true};
  for (int c = 0; c < 3; ++c) {
    double mean_sum = 0.0;
    for (int k = 0; k < count; ++k)
      mean_sum += static_cast<double>(means[k].channel[c]);
    const float target = static_cast<float>(static_cast<double>(NormalizeTarget()) * mean_sum);
    for (int k = 0; k < count; ++k) {
      const float mean = means[k].channel[c];
      if (mean == 0.0f) defined[k] = false;
      factor[k][c] = mean == 0.0f ? 1.0f : target / mean;
    }
  }
  for (int k = 0; k < count; ++k) {
    if (defined[k]) ScaleChannels(*pictures[k], side, factor[k]);
  }
}

}  // namespace

void NormalizeFisheyeColours(int32_t fromSquares) {
  const int s = Engine.FisheyeSize;
  const int count = RectangleCount();
  PixelImage* pictures[3];
  for (int k = 1; k <= count; ++k) {
    pictures[k - 1] = fromSquares != 0 ? &FisheyeSquareOf(k) : &WorkRectOf(k);
  }
  NormalizePictures(pictures, count, s);
  if (fromSquares == 1) {
    for (int k = 1; k <= count; ++k) {
      ParallelCopy(FisheyeSquareOf(k).FirstPixel(), Engine.FisheyeBytes / 4,
                   WorkRectOf(k).FirstPixel());
    }
  }
  ComposePanorama();
}

void ApplyFisheyeBrightness(int k) {
  assert(k >= 1 && k <= RectangleCount() &&
         "ApplyFisheyeBrightness: k is a rectangle number 1..3 (1..2 with two fisheyes)");
  TheHost().SyncBrightnessSliders();
  AddBrightness(FisheyeSquareOf(k), WorkRectOf(k), k);
  ComposePanorama();
}

void BakeFisheyeBrightness() {
  for (int k = 1; k <= RectangleCount(); ++k)
    AddBrightness(FisheyeSquareOf(k), FisheyeSquareOf(k), k);
  ComposePanorama();
}

void ApplyAutoNormalize() {
  if (Settings.Normalize != 0) NormalizeFisheyeColours(1);
}

}  // namespace qvx
