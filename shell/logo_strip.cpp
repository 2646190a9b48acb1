#include "shell/logo_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/huge_pages.h"
#include "base/parallel.h"
#include "base/rounding.h"
#include "engine/compose.h"
#include "engine/host.h"
#include "engine/remap.h"
#include "engine/state.h"

namespace qvx {

LogoState Logo;

void ResetLogoState() {
  Logo = LogoState{};
}

namespace {

// The nearest integer, an exact half to the even neighbour (the default rounding mode).
int64_t Nearest(long double value) {
  return static_cast<int64_t>(std::nearbyint(value));
}

// Bytes beyond the band picture's two zero rows: the sampler's four extra columns reach
// up to three pixels past them when the picture is one pixel wide.
constexpr size_t kBandPadding = 16;

// The program is busy while the band is made, and the resampler's mapping is back at rest
// afterwards, however the scope is left (running out of memory included).
class BandBusyScope {
 public:
  BandBusyScope() : wasBusy_(Engine.BusyFlag) { Engine.BusyFlag = 1; }
  ~BandBusyScope() {
    Engine.ProjectionMode = kProjectSphereToFisheye;
    Engine.BusyFlag = wasBusy_;
  }
  BandBusyScope(const BandBusyScope&) = delete;
  BandBusyScope& operator=(const BandBusyScope&) = delete;

 private:
  int32_t wasBusy_;
};

void TellNoMemoryForLogo(const std::string& path, int32_t width, int32_t height) {
  TheHost().ShowMessage("Add a logo", "There is not enough memory to scale the logo \"" + path +
                                          "\" (" + std::to_string(width) + " x " +
                                          std::to_string(height) +
                                          " pixels) to the width of the panorama.");
}

// The band picture and the strip made from it, set aside while a new one is made.
struct BandAndStrip {
  std::vector<uint8_t> picture, strip;
  int32_t width = 0, height = 0, panoramaWidth = 0, panoramaHeight = 0;
  std::string path;
};
void SwapBand(BandAndStrip& other) {
  std::swap(Logo.BandPicture, other.picture);
  std::swap(Logo.BandPath, other.path);
  std::swap(Logo.LogoStrip, other.strip);
  std::swap(Logo.BandWidth, other.width);
  std::swap(Logo.BandHeight, other.height);
  std::swap(Logo.StripPanoramaWidth, other.panoramaWidth);
  std::swap(Logo.StripPanoramaHeight, other.panoramaHeight);
}

// The pixels of one axis that the resampler writes under a uniform scale: those whose
// 4 x 4 block lies inside the source, by the resampler's own arithmetic. Under a uniform
// scale a pixel is written when both its column and its row are; the written ones of an
// axis are one run, first..last (empty when last < first).
struct WrittenRun {
  int first = 0, last = -1;
  bool Holds(int i) const { return i >= first && i <= last; }
};
WrittenRun WrittenPixels(int dstSize, int srcSize, float scale) {
  const float c = static_cast<float>(dstSize) / 2.0f - 0.5f;
  const float s0 = static_cast<float>(srcSize) / 2.0f - 0.5f;
  WrittenRun run;
  bool found = false;
  for (int i = 0; i < dstSize; ++i) {
    const float o = MapUniformScale(static_cast<float>(i) - c, 0.0f, scale).ox;
    const int32_t n = RoundToInt(s0 + o);
    if (n < 1 || int64_t{n} > int64_t{srcSize} - 3) continue;
    if (!found) run.first = i;
    found = true;
    run.last = i;
  }
  return run;
}

// Strip cells the resampler leaves unwritten take the nearest written cell of their
// column: under the band's bottom row and above its top rows lie pixels whose 4 x 4 block
// leaves the picture, and stamped as they are they would draw black lines across the
// panorama. A column's written cells are one run: its own rows' pixels (`rows`, where
// `columns` holds it) and, in its first four columns, the overrun of the row below (rows
// one higher, where `columns` holds the column W further on). Cells below a column's run
// take its lowest cell, cells above take its highest; every written cell stays as it is.
void FillUnwrittenRows(uint32_t* strip, size_t stripCells, int width, WrittenRun rows,
                       WrittenRun columns) {
  if (rows.last < rows.first || stripCells == 0) return;
  constexpr int kNone = -1;
  std::vector<int> lowest(static_cast<size_t>(width), kNone), highest(lowest);
  int fillBelow = 0, fillAboveFrom = std::numeric_limits<int>::max(), lastRow = 0;
  for (int x = 0; x < width && static_cast<size_t>(x) < stripCells; ++x) {
    const bool own = columns.Holds(x);
    const bool overrun = x < 4 && columns.Holds(x + width);
    if (!own && !overrun) continue;
    const int top = static_cast<int>((stripCells - 1 - static_cast<size_t>(x)) / width);
    const int low = own ? rows.first : rows.first + 1;
    if (low > top) continue;
    lowest[x] = low;
    highest[x] = std::min(overrun ? rows.last + 1 : rows.last, top);
    fillBelow = std::max(fillBelow, lowest[x]);
    fillAboveFrom = std::min(fillAboveFrom, highest[x] + 1);
    lastRow = std::max(lastRow, top);
  }
  auto fillRow = [&](int y) {
    uint32_t* out = strip + static_cast<size_t>(y) * width;
    for (int x = 0; x < width && static_cast<size_t>(y) * width + x < stripCells; ++x) {
      if (lowest[x] == kNone) continue;
      if (y < lowest[x]) out[x] = strip[static_cast<size_t>(lowest[x]) * width + x];
      if (y > highest[x]) out[x] = strip[static_cast<size_t>(highest[x]) * width + x];
    }
  };
  for (int y = 0; y < fillBelow; ++y)
    fillRow(y);
  for (int y = std::max(fillAboveFrom, fillBelow); y <= lastRow; ++y)
    fillRow(y);
}

}  // namespace

// The band's rows are W + 4 pixels long but W apart in the strip: each row runs four
// pixels into the next one, which is written after it, so the next row's first pixels
// keep the overrun where the next row itself writes nothing (its column 0 and the
// source's extra columns). The resampler runs rows in parallel, so it writes into rows
// of their own here, and the strip is assembled from them in that order.
bool BuildLogoStrip() {
  const int32_t width = Engine.PanoramaWidth;
  const int32_t height = Engine.PanoramaHeight;
  const float s = static_cast<float>(static_cast<long double>(Logo.BandWidth) / width);
  const long double rows = Logo.BandHeight / static_cast<long double>(s);

  RemapJobRecord job;
  int64_t stripBytes = 0;
  if (rows <= height) {
    job.DstHeight = static_cast<int32_t>(std::max<int64_t>(Nearest(rows - 1), 0));
    stripBytes = Nearest(rows * width * 4);
  } else {
    job.DstHeight = height - 1;
    stripBytes = int64_t{4} * width * height;
  }
  const int rowCells = width + 4;
  // Not cleared: only the pixels the resampler writes are read back, without their
  // fourth byte, which it leaves as it was (0 in a cleared strip). On huge pages: the
  // band threads would otherwise queue on the page-fault lock of thousands of small pages.
  const std::unique_ptr<uint32_t[], decltype(&FreeLargeBlock)> bandRows(
      static_cast<uint32_t*>(
          AllocateLargeBlock(sizeof(uint32_t) * static_cast<size_t>(rowCells) * job.DstHeight)),
      &FreeLargeBlock);
  // The strip's memory too is had before anything is resampled; the old strip goes first.
  const size_t stripCells = static_cast<size_t>(stripBytes + 3) / 4;
  Logo.LogoStrip.clear();
  Logo.LogoStrip.shrink_to_fit();
  bool stripHad = bandRows != nullptr || job.DstHeight <= 0;
  if (stripHad) {
    try {
      Logo.LogoStrip.reserve(stripCells * 4);
    } catch (const std::bad_alloc&) {
      stripHad = false;
    }
  }
  if (!stripHad) {
    TellNoMemoryForLogo(Logo.BandPath, Logo.BandWidth, Logo.BandHeight);
    return false;
  }
  job.DstWidth = rowCells;
  job.DstStride = 4 * rowCells;
  job.DstPixels = bandRows.get();
  job.SrcWidth = Logo.BandWidth + 4;
  job.SrcHeight = Logo.BandHeight;
  job.SrcStride = 4 * Logo.BandWidth;
  job.SrcPixels = reinterpret_cast<const uint32_t*>(Logo.BandPicture.data());
  job.Scale = s;

  {
    const BandBusyScope busy;
    Engine.ProjectionMode = kProjectUniformScale;
    RemapImage(job);
  }

  const WrittenRun columns = WrittenPixels(job.DstWidth, job.SrcWidth, s);
  const WrittenRun bandRowsWritten = WrittenPixels(job.DstHeight, job.SrcHeight, s);
  // Whole cells first; the strip is then cut to its byte count, inside a cell as a rule.
  Logo.LogoStrip.assign(stripCells * 4, 0);
  uint32_t* strip = reinterpret_cast<uint32_t*>(Logo.LogoStrip.data());
  const int stripRows = static_cast<int>(
      std::min<int64_t>(job.DstHeight + 1, (stripCells + static_cast<size_t>(width) - 1) / width));
  // Strip cell (y, x): row y's pixel x when written; for x < 4 else row y - 1's pixel
  // x + W when that one was written; else 0 (as the strip was cleared).
  ParallelBands(stripRows, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const size_t base = static_cast<size_t>(y) * width;
      const int cells = static_cast<int>(std::min<size_t>(width, stripCells - base));
      uint32_t* out = strip + base;
      const bool own = y < job.DstHeight && bandRowsWritten.Holds(y);
      if (own) {
        const uint32_t* in = bandRows.get() + static_cast<size_t>(y) * rowCells;
        const int last = std::min(columns.last + 1, cells);
        for (int x = std::max(columns.first, 0); x < last; ++x)
          out[x] = in[x] & 0x00FFFFFFu;
      }
      if (y >= 1 && bandRowsWritten.Holds(y - 1)) {
        const uint32_t* below = bandRows.get() + static_cast<size_t>(y - 1) * rowCells + width;
        for (int x = 0; x < std::min(4, cells); ++x) {
          if (!(own && columns.Holds(x)) && columns.Holds(x + width))
            out[x] = below[x] & 0x00FFFFFFu;
        }
      }
    }
  });
  FillUnwrittenRows(strip, stripCells, width, bandRowsWritten, columns);
  Logo.LogoStrip.resize(static_cast<size_t>(stripBytes));
  Logo.StripPanoramaWidth = width;
  Logo.StripPanoramaHeight = height;
  return true;
}

void ApplyLogo() {
  if (Logo.LogoSelected == 0 || Logo.LogoPicture.empty()) return;
  if (Engine.Panorama.Empty() || Engine.PanoramaWidth <= 0 || Engine.PanoramaHeight <= 0 ||
      Logo.LogoWidth <= 0 || Logo.LogoHeight <= 0) {
    TheHost().ShowMessage("Add a logo",
                          "The logo picture cannot be scaled: there is no panorama to put it on.");
    return;
  }
  // Busy from the first resampled row to the repainted views: the message pump runs
  // meanwhile, and no command may start a projection or change the panorama inside it.
  const BandBusyScope busy;
  // The band in use stays whole until the new one is made: when the memory for the new
  // one cannot be had, the panorama keeps the old band.
  BandAndStrip old;
  SwapBand(old);
  bool made = false;
  try {
    Logo.BandPicture.reserve(Logo.LogoPicture.size() + kBandPadding);
    Logo.BandPicture = Logo.LogoPicture;
    Logo.BandPicture.resize(Logo.LogoPicture.size() + kBandPadding, 0);
    Logo.BandWidth = Logo.LogoWidth;
    Logo.BandHeight = Logo.LogoHeight;
    Logo.BandPath = Logo.LogoPath;
    made = BuildLogoStrip();
  } catch (const std::bad_alloc&) {
    TellNoMemoryForLogo(Logo.LogoPath, Logo.LogoWidth, Logo.LogoHeight);
  }
  if (!made) {
    SwapBand(old);
    return;
  }
  old = BandAndStrip{};
  ComposePanorama();
  TheHost().RefreshPanoramaView();
}

void StampLogoStrip() {
  PixelImage& panorama = Engine.Panorama;
  if (Logo.LogoStrip.empty() || panorama.Empty()) return;
  if (Logo.StripPanoramaWidth != Engine.PanoramaWidth ||
      Logo.StripPanoramaHeight != Engine.PanoramaHeight) {
    if (Logo.BandPicture.empty() || Engine.PanoramaWidth <= 0 || Engine.PanoramaHeight <= 0) return;
    BuildLogoStrip();
  }
  const size_t pictureBytes = static_cast<size_t>(panorama.StrideBytes()) * panorama.Height();
  std::memcpy(panorama.FirstPixel(), Logo.LogoStrip.data(),
              std::min(Logo.LogoStrip.size(), pictureBytes));
}

}  // namespace qvx
