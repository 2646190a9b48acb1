// libFuzzer harness: any bytes through LoadPictureFromMemory (JPEG, BMP, GIF).
#include <cstddef>
#include <cstdint>

#include "codecs/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvx::LoadPictureFromMemory({data, size});
  return 0;
}
