// The logo band: a square picture of a round logo (a disc seen from above) turned into
// the band that the stitcher lays over a panorama's bottom rows.
//
// In:  the converter's source picture (Converter.LogoSourceBuffer, 500 x 500 used, rows
//      top row first, 2000 bytes a row).
// Out: a JPEG file of (N - 3) x (S - 5) = 3138 x 322 pixels at quality 80, written whole
//      by the project's encoder (a failed write leaves any older file as it was).
//
// The stages, each over zero-filled PixelImages of lower bound 0:
//   1. polar unwrap (ResampleByMode, mode 1, MapBandPixelToDisc): UnwrapBand column x is
//      the angle (x - 4) / h around the disc centre, row y the radius y - 3.5 rounded;
//   2. mirror left to right into MirrorBand;
//   3. vertical stretch (mode 2) to S rows into StretchedBand;
//   4. crop of the one-pixel frame that the stretch leaves unwritten (CropBandAndWriteJpeg).
// The resampler's per-pixel steps and sampler are the stitcher's (engine/remap_core.h),
// so its mode 4 is the stitcher's RemapImage mode 4 bit for bit.
#pragma once

#include <cstdint>
#include <string>

#include "base/pixel_image.h"
#include "codecs/jpeg_encoder.h"
#include "engine/remap_core.h"

namespace qvx {

// The band's sizes for a source picture `h` pixels high.
struct BandSizes {
  int32_t h = 0;  // the source height
  int32_t R = 0;  // the disc radius, the unwrapped band's height: round(h / 2)
  int32_t N = 0;  // the last column: 2 floor(round(2 pi h) / 2) - 1
  int32_t S = 0;  // the stretched height: round(N / 9.6f)
};
BandSizes BandSizesFor(int32_t h);

// BandProjectionMode values.
inline constexpr int kBandUnwrapDisc = 1;
inline constexpr int kBandStretchRows = 2;
inline constexpr int kBandUniformScale = 4;

inline constexpr int kLogoSide = 500;
inline constexpr int kBandJpegQuality = 80;

struct BandState {
  BandSizes Sizes;
  PixelImage UnwrapBand;     // N + 1 x R + 1; row R stays 0
  PixelImage MirrorBand;     // N + 1 x R + 1
  PixelImage StretchedBand;  // N + 1 x S + 1
  PixelImage LogoBand;       // N - 3 x S - 4: the picture written
  RemapJobRecord BandJob;
  int32_t BandProjectionMode = 0;  // 0 at rest
};
extern BandState Band;
void ResetBandState();
// Releases the four band arrays (the sizes and the job stay).
void ReleaseBandArrays();

// Mode 1: destination offsets (dx, dy) of the unwrap pass (Band.Sizes) to the offset of a
// point of the 500 x 500 source from its centre: col = round(N / 2 + dx - 4) and row =
// round(R / 2 + dy - 4); angle = col / h as a 32-bit float; the point is (250, 250) plus
// round(row sin angle), round(row cos angle), each limited to 1..500, less 250.
SourceOffset MapBandPixelToDisc(float dx, float dy);

// The converter's resampler: the mapping of Band.BandProjectionMode (1 the disc unwrap,
// 2 (dx, scale dy), 4 (scale dx, scale dy)) over every destination pixel. Any other mode
// writes nothing. No progress, no message pump; the job is only read.
void ResampleByMode(const RemapJobRecord& job);

// Converts the source picture and writes the band to `fileName`: steps 1 to 4 above.
// Needs Converter's source to be 500 x 500. Memory that cannot be had, for the bands or
// the encoder, is a JpegStatus::OutOfMemory result; no file is written then. A conversion
// that fails, for memory or any other cause, releases every band array and gives the free
// memory back (GiveBackFreeMemory, base/huge_pages.h), so that the process is as small as
// before it and what follows finds the room; one that succeeds keeps them for the next.
JpegResult ConvertSourceToBandFile(const std::string& fileName);

// The crop of StretchedBand into LogoBand and the JPEG write.
JpegResult CropBandAndWriteJpeg(const std::string& fileName);

}  // namespace qvx
