#include "platform/halftone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/parallel.h"

namespace qvx::platform {
namespace {

// Row weights are 8-bit (sums of one channel stay within 16 bits), column weights 12-bit.
constexpr int kRowBits = 8, kColumnBits = 12;

// The source taps of a run of screen pixels along one axis: for screen pixel i (counted
// from the first visible one) the taps are first[i] .. first[i] + count[i] - 1 with the
// weights weight[start[i] ..].
struct AxisTaps {
  std::vector<int> first, count, start;
  std::vector<uint32_t> weight;
  int lowest = 0, highest = 0;  // source range touched, highest exclusive
};

// Scales `raw` (non-negative, not all zero) to integers that sum to exactly `one`.
void Normalise(std::vector<double>& raw, uint32_t one, std::vector<uint32_t>& out) {
  double total = 0;
  for (double w : raw)
    total += w;
  uint32_t sum = 0;
  size_t largest = 0;
  size_t base = out.size();
  for (size_t i = 0; i < raw.size(); ++i) {
    uint32_t w = static_cast<uint32_t>(std::floor(raw[i] / total * one + 0.5));
    out.push_back(w);
    sum += w;
    if (raw[i] > raw[largest]) largest = i;
  }
  out[base + largest] += one - sum;
}

// Taps for screen pixels offset .. offset + n - 1 of a run of `destLen` pixels showing
// `srcLen` source pixels.
AxisTaps BuildTaps(int srcLen, int destLen, int offset, int n, int bits) {
  AxisTaps taps;
  taps.lowest = srcLen;
  double scale = static_cast<double>(srcLen) / destLen;
  std::vector<double> raw;
  for (int i = 0; i < n; ++i) {
    int d = offset + i;
    raw.clear();
    int first = 0;
    if (scale >= 1.0) {
      double a = d * scale, b = (d + 1) * scale;
      first = std::min(static_cast<int>(std::floor(a)), srcLen - 1);
      int last = std::min(static_cast<int>(std::ceil(b)), srcLen);
      for (int s = first; s < last; ++s)
        raw.push_back(std::max(0.0, std::min<double>(s + 1, b) - std::max<double>(s, a)));
      if (raw.empty() || std::all_of(raw.begin(), raw.end(), [](double w) { return w <= 0; })) {
        raw.assign(1, 1.0);
      }
    } else {
      double centre = (d + 0.5) * scale - 0.5;
      int left = static_cast<int>(std::floor(centre));
      double f = centre - left;
      if (left < 0) {
        left = 0;
        f = 0;
      }
      if (left >= srcLen - 1) {
        left = srcLen - 1;
        f = 0;
      }
      first = left;
      raw.push_back(1.0 - f);
      if (f > 0) raw.push_back(f);
    }
    taps.first.push_back(first);
    taps.count.push_back(static_cast<int>(raw.size()));
    taps.start.push_back(static_cast<int>(taps.weight.size()));
    Normalise(raw, 1u << bits, taps.weight);
    taps.lowest = std::min(taps.lowest, first);
    taps.highest = std::max(taps.highest, first + static_cast<int>(raw.size()));
  }
  return taps;
}

// Adds w x each channel of one source row to the per-channel sums (16-bit lanes: the
// 8-bit weights of one screen row sum to 256). Built for AVX2 too where the CPU has it.
__attribute__((target_clones("avx2", "default"))) void AccumulateRow(const uint32_t* __restrict src,
                                                                     uint16_t w, int n,
                                                                     uint16_t* __restrict sumB,
                                                                     uint16_t* __restrict sumG,
                                                                     uint16_t* __restrict sumR) {
  for (int c = 0; c < n; ++c) {
    uint32_t p = src[c];
    sumB[c] = static_cast<uint16_t>(sumB[c] + w * static_cast<uint16_t>(p & 0xFF));
    sumG[c] = static_cast<uint16_t>(sumG[c] + w * static_cast<uint16_t>((p >> 8) & 0xFF));
    sumR[c] = static_cast<uint16_t>(sumR[c] + w * static_cast<uint16_t>((p >> 16) & 0xFF));
  }
}

void CopyOneToOne(const PixelBlock& source, PixelRect part, int srcX, int srcY, uint32_t* out,
                  ptrdiff_t outStride) {
  for (int r = 0; r < part.height; ++r)
    std::memcpy(out + r * outStride, source.TopRow(srcY + r) + srcX,
                static_cast<size_t>(part.width) * 4);
}

}  // namespace

PixelRect VisiblePart(PixelRect dest, PixelRect visible) {
  int x0 = std::max(dest.x, visible.x), y0 = std::max(dest.y, visible.y);
  int x1 = std::min(static_cast<long long>(dest.x) + dest.width,
                    static_cast<long long>(visible.x) + visible.width);
  int y1 = std::min(static_cast<long long>(dest.y) + dest.height,
                    static_cast<long long>(visible.y) + visible.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect StretchHalftone(const PixelBlock& source, PixelRect dest, PixelRect visible,
                          uint32_t* out, ptrdiff_t outStride) {
  if (!source.pixels || source.width <= 0 || source.height <= 0 || dest.width <= 0 ||
      dest.height <= 0)
    return {};
  PixelRect part = VisiblePart(dest, visible);
  if (part.width == 0) return part;
  int offX = part.x - dest.x, offY = part.y - dest.y;

  if (dest.width == source.width && dest.height == source.height) {
    CopyOneToOne(source, part, offX, offY, out, outStride);
    return part;
  }

  AxisTaps columns = BuildTaps(source.width, dest.width, offX, part.width, kColumnBits);
  AxisTaps rows = BuildTaps(source.height, dest.height, offY, part.height, kRowBits);
  int spanX0 = columns.lowest, spanWidth = columns.highest - columns.lowest;

  ParallelBands(part.height, [&](int begin, int end) {
    // Per band: the weighted sums of the source rows under one screen row, per channel.
    const int n = spanWidth;
    std::vector<uint16_t> sums(static_cast<size_t>(n) * 3);
    uint16_t* sumB = sums.data();
    uint16_t* sumG = sumB + n;
    uint16_t* sumR = sumG + n;
    for (int r = begin; r < end; ++r) {
      std::fill(sums.begin(), sums.end(), uint16_t{0});
      for (int t = 0; t < rows.count[r]; ++t) {
        uint16_t w = static_cast<uint16_t>(rows.weight[rows.start[r] + t]);
        if (w == 0) continue;
        const uint32_t* __restrict src = source.TopRow(rows.first[r] + t) + spanX0;
        AccumulateRow(src, w, n, sumB, sumG, sumR);
      }
      uint32_t* line = out + static_cast<ptrdiff_t>(r) * outStride;
      for (int c = 0; c < part.width; ++c) {
        uint64_t b = 0, g = 0, red = 0;
        int first = columns.first[c] - spanX0;
        const uint32_t* w = columns.weight.data() + columns.start[c];
        for (int t = 0; t < columns.count[c]; ++t) {
          b += static_cast<uint64_t>(w[t]) * sumB[first + t];
          g += static_cast<uint64_t>(w[t]) * sumG[first + t];
          red += static_cast<uint64_t>(w[t]) * sumR[first + t];
        }
        constexpr int shift = kRowBits + kColumnBits;
        constexpr uint64_t half = 1ull << (shift - 1);
        line[c] = static_cast<uint32_t>(((red + half) >> shift) << 16 | ((g + half) >> shift) << 8 |
                                        ((b + half) >> shift));
      }
    }
  });
  return part;
}

}  // namespace qvx::platform
