// The 40-byte information header of a device-independent bitmap, as the views and dialogs
// describe the pictures they draw: a positive height means bottom-up rows.
#pragma once

#include <cstdint>

namespace qvx {

struct BitmapInfoHeader {
  int32_t Size = 40;
  int32_t Width = 0;
  int32_t Height = 0;
  int16_t Planes = 1;
  int16_t BitCount = 32;
  int32_t Compression = 0;
  int32_t SizeImage = 0;
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;
  int32_t ClrUsed = 0;
  int32_t ClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "the bitmap information header is 40 bytes");

}  // namespace qvx
