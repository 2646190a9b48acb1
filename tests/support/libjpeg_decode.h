// Decoding JPEG files with libjpeg-turbo, to check what the encoder writes, and picture
// comparison.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qvx::test {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows top first, 3 bytes (red, green, blue) per pixel
};

// Decodes `jpeg`; false (with libjpeg's message in `error`) when libjpeg reports an error or
// any warning, such as corrupt entropy-coded data.
bool DecodeWithLibjpeg(std::span<const uint8_t> jpeg, RgbPicture& out, std::string& error);

// The peak signal-to-noise ratio in dB of `decoded` against a bottom-up block of 0x00RRGGBB
// cells of the same size (infinity when they are equal).
double Psnr(const RgbPicture& decoded, const uint32_t* pixels, int width, int height);

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace qvx::test
