#include "engine/sharpen.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/parallel.h"
#include "engine/state.h"

namespace qvx {
namespace {

// One lane of the kernel: s = 57 c - 14 (sum of the neighbours) limited to 0..255, then
// (15 c + s) >> 4.
inline int SharpenLane(int c, int neighbours) {
  const int s = std::clamp(57 * c - 14 * neighbours, 0, 255);
  return (15 * c + s) >> 4;
}

inline uint32_t SharpenPixel(const uint32_t* p, ptrdiff_t w) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const auto lane = [shift](uint32_t v) { return static_cast<int>((v >> shift) & 0xFF); };
    const int neighbours = lane(p[-1]) + lane(p[1]) + lane(p[-w]) + lane(p[w]);
    result |= static_cast<uint32_t>(SharpenLane(lane(p[0]), neighbours)) << shift;
  }
  return result;
}

#if defined(__SSE2__)
// The kernel on eight 16-bit lanes (two pixels); no lane leaves the 16-bit range
// (57 x 255 and 14 x 4 x 255 are both below 32768).
inline __m128i SharpenLanes(__m128i c, __m128i neighbours) {
  const __m128i s = _mm_sub_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(57)),
                                  _mm_mullo_epi16(neighbours, _mm_set1_epi16(14)));
  const __m128i limited = _mm_min_epi16(_mm_max_epi16(s, _mm_setzero_si128()), _mm_set1_epi16(255));
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(15)), limited), 4);
}

inline __m128i Load4(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// Sharpens `count` consecutive positions starting at `p` into `out`; `w` is the row
// length, so p[-w] and p[w] are the pixels below and above.
void SharpenRun(const uint32_t* p, uint32_t* out, ptrdiff_t w, size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const uint32_t* q = p + i;
    const __m128i c = Load4(q);
    const __m128i l = Load4(q - 1), r = Load4(q + 1), d = Load4(q - w), u = Load4(q + w);
    const __m128i sum_lo =
        _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(r, zero)),
                      _mm_add_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(u, zero)));
    const __m128i sum_hi =
        _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(r, zero)),
                      _mm_add_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(u, zero)));
    const __m128i lo = SharpenLanes(_mm_unpacklo_epi8(c, zero), sum_lo);
    const __m128i hi = SharpenLanes(_mm_unpackhi_epi8(c, zero), sum_hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < count; ++i)
    out[i] = SharpenPixel(p + i, w);
}

}  // namespace

void SharpenPanorama() {
  PixelImage& panorama = Engine.Panorama;
  if (panorama.Empty()) return;
  assert(panorama.SpareRows() >= 1 &&
         "SharpenPanorama: the panorama needs a spare row above its top row");
  const ptrdiff_t w = panorama.Width();
  const int h = panorama.Height();
  // Filtered positions: W + 1 .. (H - 1) x W, that is H - 2 runs of W pixels.
  const int runs = std::max(h - 2, 0);
  const size_t first = static_cast<size_t>(w) + 1;
  const size_t filtered = static_cast<size_t>(runs) * w;

  std::unique_ptr<uint32_t[]> result(new (std::nothrow) uint32_t[std::max<size_t>(filtered, 1)]);
  if (!result) return;
  uint32_t* pixels = panorama.FirstPixel();
  ParallelBands(runs, [&](int begin, int end) {
    const size_t offset = static_cast<size_t>(begin) * w;
    SharpenRun(pixels + first + offset, result.get() + offset, w,
               static_cast<size_t>(end - begin) * w);
  });

  // Everything outside the filtered positions, spare rows included, becomes 0.
  const size_t cells = panorama.CellCount();
  ParallelBands(runs, [&](int begin, int end) {
    const size_t offset = static_cast<size_t>(begin) * w;
    std::copy_n(result.get() + offset, static_cast<size_t>(end - begin) * w,
                pixels + first + offset);
  });
  std::fill(pixels, pixels + std::min(first, cells), 0u);
  if (first + filtered < cells) std::fill(pixels + first + filtered, pixels + cells, 0u);
}

}  // namespace qvx
