#include "engine/seams.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "base/constants.h"
#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/seam_list.h"
#include "engine/state.h"

namespace qvx {
namespace {

// The mask weight factor, a little below 1/255.
constexpr uint32_t kMaskWeightFactorBits = 0x3B80807F;

// The smoothing block: 16 x 16 pixels from the smoothed pixel up and to the right, which
// must lie in rectangle columns and rows 9..S - 9.
constexpr int64_t kSmoothBlock = 16;
constexpr int64_t kSmoothMargin = 9;

// One side of a seam: for panorama pixel (X, Y) the rectangle is read at column X + dx,
// row Y - dy, a column beyond `lastCol` at `lastCol`; `pen` is the mask pen that pulls
// toward this side.
struct SeamSide {
  const PixelImage* rect;
  int64_t dx, dy;
  uint32_t pen;
  int64_t lastCol = std::numeric_limits<int64_t>::max() / 4;
};

struct SeamZone {
  SeamSide a, b;
  int64_t firstX, lastX;  // zone columns
  int64_t ov;
  int64_t jOrigin;        // j = X - jOrigin
  bool tFalls;            // t = 1 - j / ov rather than j / ov
  float tWithoutOverlap;  // t of the zone's single column when ov = 0
  int64_t firstY, lastY;  // rows blended
};

SeamZone ZoneOf(Seam seam) {
  const EngineState& e = Engine;
  const int64_t s = e.FisheyeSize;
  const int64_t half = e.HalfSize, left_half_x = e.Rect1LeftHalfX;
  const int64_t x2 = e.Rect2X, y2 = e.Rect2Y, x3 = e.Rect3X, y3 = e.Rect3Y;
  switch (seam) {
    case Seam::Left:
      if (Variant.FisheyeCount == 2) {
        // Rectangle 2 meets the right half of rectangle 1. HalfSize is S / 2 rounded, so
        // for S = 3 (mod 4) the zone's last column would read rectangle 1's column S + 1,
        // the first pixel of the next row: it reads column S.
        return {.a = {&WorkRectOf(1), half, 0, 1, s},
                .b = {&WorkRectOf(2), 1 - x2, y2, 2},
                .firstX = x2,
                .lastX = half,
                .ov = half - x2,
                .jOrigin = x2,
                .tFalls = false,
                .tWithoutOverlap = 1.0f,
                .firstY = 1 + y2,
                .lastY = s - 1 + y2};
      }
      return {.a = {&WorkRectOf(1), half, 0, 1},
              .b = {&WorkRectOf(3), 1 - x3, y3, 3},
              .firstX = x3,
              .lastX = half,
              .ov = half - x3,
              .jOrigin = x3,
              .tFalls = false,
              .tWithoutOverlap = 1.0f,
              .firstY = 1 + y3,
              .lastY = s - 1 + y3};
    case Seam::Right:
      return {.a = {&WorkRectOf(1), 1 - left_half_x, 0, 1},
              .b = {&WorkRectOf(2), 1 - x2, y2, 2},
              .firstX = left_half_x,
              .lastX = s + x2,
              .ov = s + x2 - left_half_x,
              .jOrigin = left_half_x - 1,
              .tFalls = true,
              .tWithoutOverlap = 0.0f,
              .firstY = 2 + y2,
              .lastY = s + y2};
    case Seam::Middle:
      return {.a = {&WorkRectOf(2), -x2, y2, 2},
              .b = {&WorkRectOf(3), -x3, y3, 3},
              .firstX = x2 + 1,
              .lastX = s + x3,
              .ov = s + x3 - x2,
              .jOrigin = x2,
              .tFalls = true,
              .tWithoutOverlap = 0.0f,  // never used: ov = 0 leaves no column
              .firstY = std::max(2 + y2, 2 + y3),
              .lastY = std::min(s + y2, s - 1 + y3)};
  }
  return {};
}

enum class Mix : uint8_t { A, B, Ramp };

// What a zone column contributes, the same on every row.
struct ColumnRamp {
  Mix mix;
  bool towardA;   // t <= 0.5: pen 0 pulls toward A, smoothing works on B
  float w;        // the ramp weight
  int32_t table;  // the column's RampTable, inside the ramp
};

// Neighbouring zone columns of the same mix.
struct MixRun {
  int64_t firstX, lastX;
  Mix mix;
};

// The ramp of one column as a table: round(w d + a) - a for d = B - A = -255..255, by the
// parity of a. w d + a is exact in double, and shifting an exact value by an even
// integer shifts its rounding (ties to even) by the same integer, so a lookup gives
// exactly the rounded ramp value w (B - A) + A.
struct RampTable {
  int16_t offset[511][2];  // [d + 255][parity]
};

RampTable MakeRampTable(float w) {
  RampTable table;
  for (int parity = 0; parity < 2; ++parity) {
    for (int d = -255; d <= 255; ++d) {
      const int v = std::clamp(RoundToInt(static_cast<double>(w) * d + parity), -512, 512);
      table.offset[d + 255][parity] = static_cast<int16_t>(v - parity);
    }
  }
  return table;
}

// The ramp: blue, green and red of round(w (B - A) + A) from the column's table, each
// clamped to 0..255; the fourth byte is A's.
uint32_t RampMix(uint32_t a, uint32_t b, const RampTable& table) {
  uint32_t out = a & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int av = static_cast<int>((a >> shift) & 0xFF);
    const int bv = static_cast<int>((b >> shift) & 0xFF);
    const int v = av + table.offset[bv - av + 255][av & 1];
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

// The mask: blue, green and red of round((1 - w) x from + w x to), exact before the
// rounding, each clamped to 0..255; the fourth byte is `from`'s.
uint32_t MaskMix(uint32_t from, uint32_t to, float w) {
  uint32_t out = from & 0xFF000000u;
  const double wd = w;
  for (int shift = 0; shift < 24; shift += 8) {
    const int f = static_cast<int>((from >> shift) & 0xFF);
    const int g = static_cast<int>((to >> shift) & 0xFF);
    const int v = RoundToInt((1.0 - wd) * f + wd * g);
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

uint32_t MorphAverage(uint32_t a, uint32_t b) {
  return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

// One side's pixels on one panorama row: cell `base` + X of the rectangle's storage is
// the side's pixel at column X (a column past the row's end continues into the next row).
struct SideRow {
  const uint32_t* cells;
  int64_t base;
  int64_t cellCount;
  int64_t row;    // the rectangle row read
  int64_t colDx;  // the rectangle column read at X is X + colDx
  int64_t lastX;  // columns X beyond it read the side's last column

  SideRow(const SeamSide& side, int64_t y, int64_t s)
      : cells(side.rect->FirstPixel()),
        base((y - side.dy - 1) * s + side.dx - 1),
        cellCount(static_cast<int64_t>(side.rect->CellCount())),
        row(y - side.dy),
        colDx(side.dx),
        lastX(side.lastCol - side.dx) {}

  uint32_t At(int64_t x) const { return cells[base + std::min(x, lastX)]; }

  // The side's pixels of columns x0..x1 into out[0..x1 - x0].
  void Copy(int64_t x0, int64_t x1, uint32_t* out) const {
    const int64_t straight = std::min(x1, lastX);
    if (straight >= x0) out = std::copy_n(cells + base + x0, straight - x0 + 1, out);
    for (int64_t x = std::max(x0, straight + 1); x <= x1; ++x)
      *out++ = At(x);
  }
};

// The columns a ramp is smoothed in at a time.
constexpr int64_t kSmoothChunk = 256;

// A side's smoothed pixels on part of one row: the byte means, rounded down, of the
// 16 x 16 block whose lowest column and row are the pixel's, read in storage order.
//
// The bytes are summed in two words of 16-bit fields, blue and red in one, green and the
// fourth byte in the other: 256 bytes sum to at most 65280, so no field carries into the
// next. Each block column is summed once; moving one column to the right subtracts the
// column that leaves (never more than the sum holds, so no field borrows) and adds the
// one that enters.
class SmoothedSpan {
 public:
  // Smooths the columns of x0..x1 (at most kSmoothChunk of them) where a block may start.
  void Fill(const SideRow& side, int64_t s, int64_t x0, int64_t x1);
  // The smoothed pixel at column x, or `pixel` where there is none.
  uint32_t At(int64_t x, uint32_t pixel) const {
    return x >= first_ && x <= last_ ? pixels_[x - first_] : pixel;
  }

 private:
  int64_t first_ = 0, last_ = -1;
  uint32_t pixels_[kSmoothChunk];
};

void SmoothedSpan::Fill(const SideRow& side, int64_t s, int64_t x0, int64_t x1) {
  first_ = std::max(x0, kSmoothMargin - side.colDx);
  last_ = std::min({x1, s - kSmoothMargin - side.colDx,
                    side.cellCount - 1 - (kSmoothBlock - 1) * (s + 1) - side.base});
  if (side.row < kSmoothMargin || side.row > s - kSmoothMargin || first_ > last_) {
    first_ = 0;
    last_ = -1;
    return;
  }
  const int64_t columns = last_ - first_ + kSmoothBlock;
  uint32_t br[kSmoothChunk + kSmoothBlock - 1] = {};
  uint32_t ga[kSmoothChunk + kSmoothBlock - 1] = {};
  for (int64_t dr = 0; dr < kSmoothBlock; ++dr) {
    const uint32_t* cells = side.cells + side.base + first_ + dr * s;
    for (int64_t i = 0; i < columns; ++i) {
      br[i] += cells[i] & 0x00FF00FFu;
      ga[i] += (cells[i] >> 8) & 0x00FF00FFu;
    }
  }
  uint32_t sum_br = 0, sum_ga = 0;
  for (int64_t i = 0; i < kSmoothBlock; ++i) {
    sum_br += br[i];
    sum_ga += ga[i];
  }
  for (int64_t i = 0;; ++i) {
    pixels_[i] = ((sum_br >> 8) & 0x00FF00FFu) | (((sum_ga >> 8) & 0x00FF00FFu) << 8);
    if (first_ + i == last_) break;
    sum_br = sum_br - br[i] + br[i + kSmoothBlock];
    sum_ga = sum_ga - ga[i] + ga[i + kSmoothBlock];
  }
}

// Everything a run of one seam blender works out before its rows.
class PreparedSeam {
 public:
  PreparedSeam(const SeamZone& zone, float k)
      : zone_(zone),
        s_(Engine.FisheyeSize),
        w_(Engine.PanoramaWidth),
        first_x_(std::max<int64_t>(zone.firstX, 1)),
        last_x_(std::min<int64_t>(zone.lastX, Engine.PanoramaWidth)),
        first_y_(std::max<int64_t>(zone.firstY, 1)),
        last_y_(std::min<int64_t>(zone.lastY, Engine.FisheyeSize)),
        morph_(Engine.MorphMode != 0),
        squared_(Variant.FisheyeCount == 2),
        smooth_(Engine.GaussianSeamFilter != 0),
        masked_(Engine.ClearLogicOn != 0),
        panorama_(Engine.Panorama.FirstPixel()),
        mask_(Engine.ImpositionMask.FirstPixel()) {
    std::copy(std::begin(Engine.ColourOffsets), std::end(Engine.ColourOffsets), offsets_);
    if (first_x_ > last_x_ || first_y_ > last_y_ || morph_) return;
    const std::vector<float> weights = PrepareColumns(k);
    tables_.resize(weights.size());
    ParallelBands(
        static_cast<int>(weights.size()),
        [&](int begin, int end) {
          for (int i = begin; i < end; ++i)
            tables_[i] = MakeRampTable(weights[i]);
        },
        4);
  }

  void BlendRow(int64_t y) const;

 private:
  // Works out every zone column and returns the weights of the ramp columns, in order.
  std::vector<float> PrepareColumns(float k);
  uint32_t Masked(int64_t x, uint32_t mask, uint32_t c, uint32_t a, uint32_t b) const;

  SeamZone zone_;
  int64_t s_, w_;
  int64_t first_x_, last_x_, first_y_, last_y_;
  bool morph_, squared_, smooth_, masked_;
  int16_t offsets_[4];
  uint32_t* panorama_;
  const uint32_t* mask_;
  std::vector<ColumnRamp> columns_;  // first_x_..last_x_
  std::vector<MixRun> runs_;
  std::vector<RampTable> tables_;  // one per ramp column
};

std::vector<float> PreparedSeam::PrepareColumns(float k) {
  const float seam = Engine.SeamSize;
  const float inv = zone_.ov != 0 ? 1.0f / static_cast<float>(zone_.ov) : 0.0f;
  columns_.resize(static_cast<size_t>(last_x_ - first_x_ + 1));
  std::vector<float> ramp_weights;
  for (int64_t x = first_x_; x <= last_x_; ++x) {
    // t and w are rounded to 32-bit floats from exact intermediates.
    const long double jv = static_cast<long double>(x - zone_.jOrigin) * inv;
    float t = zone_.tWithoutOverlap;
    if (zone_.ov != 0) t = static_cast<float>(zone_.tFalls ? 1.0L - jv : jv);
    ColumnRamp& col = columns_[static_cast<size_t>(x - first_x_)];
    col.towardA = t <= 0.5f;
    col.w = static_cast<float>(k * (static_cast<long double>(t) - seam));
    // The two-fisheye seams blend with the squared weight.
    if (squared_) col.w = col.w * col.w;
    col.table = -1;
    if (t <= seam) {
      col.mix = Mix::A;
    } else if (static_cast<long double>(t) >= 1.0L - seam) {
      col.mix = Mix::B;
    } else {
      col.mix = Mix::Ramp;
      col.table = static_cast<int32_t>(ramp_weights.size());
      ramp_weights.push_back(col.w);
    }
    if (runs_.empty() || runs_.back().mix != col.mix) {
      runs_.push_back({x, x, col.mix});
    } else {
      runs_.back().lastX = x;
    }
  }
  return ramp_weights;
}

uint32_t PreparedSeam::Masked(int64_t x, uint32_t mask, uint32_t c, uint32_t a, uint32_t b) const {
  const uint32_t pen = mask >> 16;
  uint32_t target;
  if (pen == 0) {
    target = columns_[x - first_x_].towardA ? a : b;
  } else if (pen == zone_.a.pen) {
    target = a;
  } else if (pen == zone_.b.pen) {
    target = b;
  } else {
    return c;
  }
  const float wm = static_cast<float>(mask & 0xFFFF) * FloatFromBits(kMaskWeightFactorBits);
  return MaskMix(c, target, wm);
}

void PreparedSeam::BlendRow(int64_t y) const {
  if (y < first_y_ || y > last_y_) return;
  const SideRow a(zone_.a, y, s_);
  const SideRow b(zone_.b, y, s_);
  // Only the columns whose A and B both lie inside their rectangles' storage.
  const int64_t lo = std::max({first_x_, -a.base, -b.base});
  const int64_t hi = std::min({last_x_, a.cellCount - 1 - a.base, b.cellCount - 1 - b.base});
  if (lo > hi) return;
  uint32_t* out = panorama_ + (y - 1) * w_ + (lo - 1);  // out[x - lo] is column x
  const uint32_t* mask = mask_ + (y - 1) * w_ + (lo - 1);

  if (morph_) {
    for (int64_t x = lo; x <= hi; ++x)
      out[x - lo] = MorphAverage(a.At(x), b.At(x));
    AddColourOffsetsRow(out, out, hi - lo + 1, offsets_);
    return;
  }
  for (const MixRun& run : runs_) {
    const int64_t x0 = std::max(run.firstX, lo);
    const int64_t x1 = std::min(run.lastX, hi);
    if (x0 > x1) continue;
    if (run.mix == Mix::Ramp) {
      for (int64_t c0 = x0; c0 <= x1; c0 += kSmoothChunk) {
        const int64_t c1 = std::min(c0 + kSmoothChunk - 1, x1);
        // The weaker side is smoothed first: B while t <= 0.5, else A.
        SmoothedSpan smooth_a, smooth_b;
        if (smooth_) {
          int64_t b_first = c1 + 1, b_last = c0 - 1, a_first = c1 + 1, a_last = c0 - 1;
          for (int64_t x = c0; x <= c1; ++x) {
            if (columns_[x - first_x_].towardA) {
              b_first = std::min(b_first, x), b_last = x;
            } else {
              a_first = std::min(a_first, x), a_last = x;
            }
          }
          smooth_a.Fill(a, s_, a_first, a_last);
          smooth_b.Fill(b, s_, b_first, b_last);
        }
        for (int64_t x = c0; x <= c1; ++x) {
          const ColumnRamp& col = columns_[x - first_x_];
          uint32_t pa = a.At(x);
          uint32_t pb = b.At(x);
          if (smooth_ && col.towardA) pb = smooth_b.At(x, pb);
          if (smooth_ && !col.towardA) pa = smooth_a.At(x, pa);
          const uint32_t c = RampMix(pa, pb, tables_[col.table]);
          const uint32_t m = masked_ ? mask[x - lo] : 0;
          out[x - lo] = (m & 0xFFFF) != 0 ? Masked(x, m, c, pa, pb) : c;
        }
      }
      continue;
    }
    const SideRow& side = run.mix == Mix::A ? a : b;
    side.Copy(x0, x1, out + (x0 - lo));
    if (!masked_) continue;
    for (int64_t x = x0; x <= x1; ++x) {
      const uint32_t m = mask[x - lo];
      if ((m & 0xFFFF) != 0) out[x - lo] = Masked(x, m, out[x - lo], a.At(x), b.At(x));
    }
  }
  AddColourOffsetsRow(out, out, hi - lo + 1, offsets_);
}

}  // namespace

PanoramaRowPass PrepareSeam(Seam seam) {
  const bool two = Variant.FisheyeCount == 2;
  // The two-fisheye panorama has no middle seam.
  if (two && seam == Seam::Middle) return [](int64_t) {};
  float& k = Engine.SeamRampFactor[static_cast<int>(seam)];
  k = RampFactorOf(Engine.SeamSize, k);
  if (!WorkImagesMatchGeometry()) return [](int64_t) {};
  auto prepared = std::make_shared<const PreparedSeam>(ZoneOf(seam), k);
  return [prepared](int64_t y) { prepared->BlendRow(y); };
}

void BlendLeftSeam(int firstRow, int lastRow) {
  RunPanoramaRows(PrepareSeam(Seam::Left), firstRow, lastRow);
}

void BlendRightSeam(int firstRow, int lastRow) {
  RunPanoramaRows(PrepareSeam(Seam::Right), firstRow, lastRow);
}

void BlendMiddleSeam(int firstRow, int lastRow) {
  RunPanoramaRows(PrepareSeam(Seam::Middle), firstRow, lastRow);
}

}  // namespace qvx
