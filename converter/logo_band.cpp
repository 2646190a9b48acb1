/*
 * Turns the loaded 500 x 500 disc picture into a long strip and writes it as a JPEG.
 * ConvertSourceToBandFile drives the chain, and each step reads the array that the step before it
 * filled. The sizes, the current job and the mode travel through the global Band, so conversions
 * must not overlap, and Band.Sizes has to be set before the unwrap mapping or the crop reads it.
 */
#include "converter/logo_band.h"

#include <cassert>
#include <cmath>
#include <new>

#include "base/huge_pages.h"
#include "base/rounding.h"
#include "converter/converter_state.h"
#include "engine/separable_remap.h"

namespace qvx {

BandState Band;

void ResetBandState() {
  Band = BandState{};
}

void ReleaseBandArrays() {
  Band.UnwrapBand.Release();
  Band.MirrorBand.Release();
  Band.StretchedBand.Release();
  Band.LogoBand.Release();
}

BandSizes BandSizesFor(int32_t h) {
  BandSizes z;
  z.h = h;
  z.R = RoundToInt(static_cast<double>(h) / 2.0);
  const int32_t n = RoundToInt(2.0 * 3.141592653589793 * static_cast<double>(h));
  // Rounds n down to an even count and takes the last index: h = 500 gives n = 3142 and N = 3141,
  // so columns 0..3141. S is then round(327.19) = 327.
  z.N = 2 * (n / 2) - 1;
  z.S = RoundToInt(static_cast<float>(z.N) / 9.6f);
  return z;
}

SourceOffset MapBandPixelToDisc(float dx, float dy) {
  // The disc's centre and size in the 500 x 500 source, fixed whatever h is.
  constexpr int32_t kCentre = 250, kSide = 500;
  const BandSizes& z = Band.Sizes;
  // Example for h = 500: dx = -1566.5 and dy = 29 give col 0 and row 150, hence angle 0, point
  // (250, 400) and the returned offset (0, 150).
  const int32_t col = RoundToInt(static_cast<float>(z.N) / 2.0f + dx - 4.0f);
  const int32_t row = RoundToInt(static_cast<float>(z.R) / 2.0f + dy - 4.0f);
  // One column is 1/h radian, so 3142 columns span 6.284 radians, about one full turn.
  const float angle = static_cast<float>(col) / static_cast<float>(z.h);
  // The sine and cosine times the row are rounded once, from double precision: the
  // float functions' own rounding could move a product across a half.
  const double radius = static_cast<double>(row);
  // A radius of 250 towards smaller coordinates would reach 0, which the limit raises to 1.
  const int32_t px =
      ClampInt(kCentre + RoundToInt(std::sin(static_cast<double>(angle)) * radius), 1, kSide);
  const int32_t py =
      ClampInt(kCentre + RoundToInt(std::cos(static_cast<double>(angle)) * radius), 1, kSide);
  return {static_cast<float>(px - kCentre), static_cast<float>(py - kCentre)};
}

void ResampleByMode(const RemapJobRecord& job) {
  if (job.DstWidth <= 0 || job.DstHeight <= 0) return;
  const RemapCentres c = CentresOf(job);
  const float scale = job.Scale;
  auto unwrap = [](float dx, float dy) { return MapBandPixelToDisc(dx, dy); };
  switch (Band.BandProjectionMode) {
    case kBandUnwrapDisc:
      RemapRowsParallel(job, c.sx0, c.sy0, 0, job.DstHeight, EachColumn(job, c.cx, c.cy, unwrap));
      break;
    // Neither offset depends on the other here, so columns and rows are mapped separately; the
    // unwrap needs both for each pixel.
    case kBandStretchRows:
      // Columns as they are, rows scaled.
      RemapSeparableRows(
          job,
          SeparableGridOf(
              job, [](float dx) { return dx; }, [scale](float dy) { return scale * dy; }),
          0, job.DstHeight);
      break;
    case kBandUniformScale:
      RemapUniformScaleRows(job, 0, job.DstHeight);
      break;
    default:
      break;
  }
}

namespace {

// The destination height is passed apart from the image because a pass fills one row fewer than is
// allocated. The job only points at the pixels, so both images must outlive it.
RemapJobRecord JobOver(PixelImage& dst, int dstHeight, const uint32_t* src, int srcWidth,
                       int srcHeight, int srcStrideBytes, float scale) {
  RemapJobRecord job;
  job.DstWidth = dst.Width();
  job.DstHeight = dstHeight;
  job.DstStride = dst.StrideBytes();
  job.DstPixels = dst.FirstPixel();
  job.SrcWidth = srcWidth;
  job.SrcHeight = srcHeight;
  job.SrcStride = srcStrideBytes;
  job.SrcPixels = src;
  job.Scale = scale;
  return job;
}

JpegResult NoMemory() {
  return {JpegStatus::OutOfMemory, "There is not enough memory for the logo band."};
}

// ResampleByMode takes its mapping from Band, not from the job, so the mode must be set before the
// call. Back at 0, a call outside a pass writes nothing.
void RunPass(const RemapJobRecord& job, int mode) {
  Band.BandJob = job;
  Band.BandProjectionMode = mode;
  ResampleByMode(Band.BandJob);
  Band.BandProjectionMode = 0;
}

JpegResult ConvertSourceToBand(const std::string& fileName) {
  // The caller must ensure this, since the check is not compiled when NDEBUG is defined.
  assert(Converter.LogoSourceBuffer.Width() == kSourceBufferWidth &&
         Converter.SourceWidth == kLogoSide && Converter.SourceHeight == kLogoSide &&
         "ConvertSourceToBandFile: load a 500 x 500 picture into the source buffer first");
  const BandSizes z = BandSizesFor(kLogoSide);
  Band.Sizes = z;
  // If a later array fails, ConvertSourceToBandFile releases those already allocated.
  if (!Band.UnwrapBand.Allocate(z.N + 1, z.R + 1, 0, 0) ||
      !Band.MirrorBand.Allocate(z.N + 1, z.R + 1, 0, 0) ||
      !Band.StretchedBand.Allocate(z.N + 1, z.S + 1, 0, 0)) {
    return NoMemory();
  }

  // The polar unwrap: rows 0..R-1 of UnwrapBand.
  RunPass(JobOver(Band.UnwrapBand, z.R, Converter.LogoSourceBuffer.FirstPixel(), kLogoSide,
                  kLogoSide, Converter.LogoSourceBuffer.StrideBytes(), 1.0f),
          kBandUnwrapDisc);

  // Column 0 goes to column N and column N to column 0; a separate array is needed because each
  // row is read while its reverse is written.
  for (int y = 0; y <= z.R; ++y) {
    const uint32_t* from = Band.UnwrapBand.Row(y);
    uint32_t* to = Band.MirrorBand.Row(y);
    for (int x = 0; x <= z.N; ++x)
      to[z.N - x] = from[x];
  }

  // The vertical stretch from R to S rows.
  const float scale = static_cast<float>(z.R) / static_cast<float>(z.S);
  // The scale leads from destination to source: 250 / 327 = 0.7645, so an offset of 100 stretched
  // rows reads 76.45 mirrored rows from the centre.
  RunPass(JobOver(Band.StretchedBand, z.S, Band.MirrorBand.FirstPixel(), z.N + 1, z.R,
                  Band.MirrorBand.StrideBytes(), scale),
          kBandStretchRows);

  return CropBandAndWriteJpeg(fileName);
}

}  // namespace

JpegResult ConvertSourceToBandFile(const std::string& fileName) {
  JpegResult result;
  try {
    // An allocation that throws ends in the same result as an Allocate that returns false.
    result = ConvertSourceToBand(fileName);
  } catch (const std::bad_alloc&) {
    result = NoMemory();
  }
  if (!result.Ok()) {
    ReleaseBandArrays();
    GiveBackFreeMemory();
  }
  return result;
}

JpegResult CropBandAndWriteJpeg(const std::string& fileName) {
  const BandSizes& z = Band.Sizes;
  // Columns 0..N-4 and rows 0..S-5; the top row is not written to the file.
  if (!Band.LogoBand.Allocate(z.N - 3, z.S - 4, 0, 0)) return NoMemory();
  // With N = 3141 and S = 327 this copies stretched rows 1..322 and columns 1..3138 to rows 0..321
  // and columns 0..3137, exactly the 322 rows handed to the encoder.
  for (int y = 0; y <= z.S - 6; ++y) {
    const uint32_t* from = Band.StretchedBand.Row(y + 1) + 1;
    uint32_t* to = Band.LogoBand.Row(y);
    for (int x = 0; x <= z.N - 4; ++x)
      to[x] = from[x];
  }
  return WriteJpegFile(fileName, Band.LogoBand.FirstPixel(), z.N - 3, z.S - 5, 32,
                       kBandJpegQuality);
}

}  // namespace qvx
