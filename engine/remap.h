// RemapImage: the general inverse-mapping resampler with 4 x 4 cubic sampling.
#pragma once

#include <cstdint>

namespace qvx {

// The call record of RemapImage. Strides are in bytes; the pixel addresses are the first
// pixel (column 0 of row 0, the bottom row) of each picture. RemapImage only reads it.
struct RemapJobRecord {
  int32_t DstWidth = 0;
  int32_t DstHeight = 0;
  int32_t DstStride = 0;
  uint32_t* DstPixels = nullptr;
  int32_t SrcWidth = 0;
  int32_t SrcHeight = 0;
  int32_t SrcStride = 0;
  const uint32_t* SrcPixels = nullptr;
  float Scale = 0.0f;
};

extern RemapJobRecord RemapJob;

// Fills the destination of `job` by the mapping of Engine.ProjectionMode (0 sphere to
// fisheye, 1 rotation, 2 lens scale, 4 uniform scale).
void RemapImage(const RemapJobRecord& job);

}  // namespace qvx
