#include "engine/sharpen.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/parallel.h"
#include "engine/state.h"

namespace qvx {
namespace {

// One pixel of the kernel from its centre c and neighbours left, right, below, above:
// per byte lane s = 57 c - 14 (sum of the neighbours) limited to 0..255, then
// (15 c + s) >> 4.
inline uint32_t SharpenPixel(uint32_t c, uint32_t l, uint32_t r, uint32_t d, uint32_t u) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const auto lane = [shift](uint32_t v) { return static_cast<int>((v >> shift) & 0xFF); };
    const int centre = lane(c);
    const int s = std::clamp(57 * centre - 14 * (lane(l) + lane(r) + lane(d) + lane(u)), 0, 255);
    result |= static_cast<uint32_t>((15 * centre + s) >> 4) << shift;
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

// out[i] for i = 0..count-1 from centre cur[i], left cur[i - 1], right cur[i + 1],
// below[i] and above[i].
void SharpenSpan(const uint32_t* cur, const uint32_t* below, const uint32_t* above, uint32_t* out,
                 size_t count) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i c = Load4(cur + i);
    const __m128i l = Load4(cur + i - 1), r = Load4(cur + i + 1);
    const __m128i d = Load4(below + i), u = Load4(above + i);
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
    out[i] = SharpenPixel(cur[i], cur[i - 1], cur[i + 1], below[i], above[i]);
}

// The filtered positions W + 1 .. (H - 1) W form `runs` = H - 2 runs of W pixels; run m
// starts at position W + 1 + m W, so the pixels below and above a run are the runs
// before and after it. Runs are sharpened in place, in chunks over every core: a chunk
// keeps the original of the run below in a buffer before it overwrites that run, and the
// originals of the runs beside its ends (which the neighbouring chunks overwrite) are
// saved before any chunk starts.
class InPlaceSharpen {
 public:
  InPlaceSharpen(uint32_t* firstRun, size_t width, int runs, int chunks)
      : base_(firstRun), w_(width), runs_(runs), chunks_(chunks) {
    saved_.resize(2 * static_cast<size_t>(chunks_) * w_);
    for (int c = 1; c < chunks_; ++c) {
      const int boundary = ChunkBegin(c);
      std::copy_n(Run(boundary - 1), w_, SavedBelow(c));
      std::copy_n(Run(boundary), w_, SavedAbove(c - 1));
    }
  }

  void SharpenChunk(int c) {
    const int begin = ChunkBegin(c), end = ChunkBegin(c + 1);
    std::vector<uint32_t> below(w_), out(w_);
    // Run -1 (row 1 and the first pixel of row 2) is never overwritten.
    std::copy_n(c == 0 ? Run(-1) : SavedBelow(c), w_, below.data());
    for (int m = begin; m < end; ++m) {
      uint32_t* cur = Run(m);
      const uint32_t* above = m + 1 == end && c + 1 < chunks_ ? SavedAbove(c) : Run(m + 1);
      const size_t last = w_ - 1;
      out[0] = SharpenPixel(cur[0], below[last], cur[1], below[0], above[0]);
      if (w_ > 2) SharpenSpan(cur + 1, below.data() + 1, above + 1, out.data() + 1, w_ - 2);
      // The right neighbour of a run's last pixel is the first pixel of the run above.
      out[last] = SharpenPixel(cur[last], cur[last - 1], above[0], below[last], above[last]);
      std::copy_n(cur, w_, below.data());
      std::copy_n(out.data(), w_, cur);
    }
  }

 private:
  int ChunkBegin(int c) const {
    return static_cast<int>(static_cast<int64_t>(runs_) * c / chunks_);
  }
  uint32_t* Run(int m) const {
    return base_ + static_cast<ptrdiff_t>(m) * static_cast<ptrdiff_t>(w_);
  }
  uint32_t* SavedBelow(int c) { return saved_.data() + 2 * static_cast<size_t>(c) * w_; }
  uint32_t* SavedAbove(int c) { return saved_.data() + (2 * static_cast<size_t>(c) + 1) * w_; }

  uint32_t* base_;
  size_t w_;
  int runs_;
  int chunks_;
  std::vector<uint32_t> saved_;
};

// Runs per chunk of the parallel pass (the result does not depend on the chunking).
constexpr int kRunsPerChunk = 16;
constexpr int kMaxChunks = 64;

}  // namespace

void SharpenPanorama() {
  PixelImage& panorama = Engine.Panorama;
  if (panorama.Empty()) return;
  assert(panorama.SpareRows() >= 1 &&
         "SharpenPanorama: the panorama needs a spare row above its top row");
  const size_t w = panorama.Width();
  const int runs = std::max(panorama.Height() - 2, 0);
  uint32_t* pixels = panorama.FirstPixel();
  const size_t first = w + 1;

  if (runs > 0) {
    const int chunks = std::clamp(runs / kRunsPerChunk, 1, kMaxChunks);
    InPlaceSharpen sharpen(pixels + first, w, runs, chunks);
    ParallelBands(
        chunks,
        [&](int begin, int end) {
          for (int c = begin; c < end; ++c)
            sharpen.SharpenChunk(c);
        },
        1);
  }

  // Everything outside the filtered positions, spare rows included, becomes 0.
  const size_t cells = panorama.CellCount();
  const size_t filtered_end = first + static_cast<size_t>(runs) * w;
  std::fill(pixels, pixels + std::min(first, cells), 0u);
  if (filtered_end < cells) std::fill(pixels + filtered_end, pixels + cells, 0u);
}

}  // namespace qvx
