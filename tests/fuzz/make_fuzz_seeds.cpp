// Writes a small seed corpus for the fuzz harnesses: JPEG (baseline, progressive, grey,
// CMYK), BMP, GIF and TIFF (both byte orders, one strip and a strip table) files.
// Usage: make_fuzz_seeds <picture-dir> <tiff-dir>
#include <cstdio>
#include <string>

#include "tests/support/bmp_gif_writer.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/tiff_writer.h"

using namespace qvx;
using namespace qvx::test;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <picture-dir> <tiff-dir>\n", argv[0]);
    return 2;
  }
  const std::string pictures = argv[1], tiffs = argv[2];
  PixelImage picture;
  picture.Allocate(24, 16, 5, 0);
  PixelImage fewColours;
  fewColours.Allocate(12, 8, 5, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      picture.At(x, y) = (x * 10) << 16 | (y * 15) << 8 | ((x + y) * 5) | 0xFF000000u;
      if (x < 12 && y < 8) fewColours.At(x, y) = (x + y) % 3 == 0 ? 0xFF0000 : 0x0000FF;
    }
  }
  using Colour = LibjpegOptions::Colour;
  bool ok = true;
  auto write = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    ok = WriteFileBytes(path, bytes) && ok;
  };
  write(pictures + "/baseline.jpg", EncodeWithLibjpeg(picture.View(), {75, true, false}));
  write(pictures + "/progressive.jpg", EncodeWithLibjpeg(picture.View(), {75, true, true}));
  write(pictures + "/grey.jpg",
        EncodeWithLibjpeg(picture.View(), {75, false, false, Colour::Grey}));
  write(pictures + "/cmyk.jpg",
        EncodeWithLibjpeg(picture.View(), {75, false, false, Colour::AdobeCmyk}));
  write(pictures + "/24.bmp", BmpBytes(picture, 24));
  write(pictures + "/4.bmp", BmpBytes(fewColours, 4, true));
  write(pictures + "/core.bmp", BmpBytes(fewColours, 24, false, true));
  write(pictures + "/frames.gif",
        GifBytes(fewColours, {.transparentColour = 0xFF0000, .secondFrame = true}));
  write(tiffs + "/strip.tif", RgbTiffBytes(picture.View()));
  write(tiffs + "/table_mm.tif",
        RgbTiffBytes(picture.View(), {.bigEndian = true, .rowsPerStrip = 5}));
  return ok ? 0 : 1;
}
