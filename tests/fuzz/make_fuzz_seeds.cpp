// Writes a small seed corpus for the fuzz harnesses: JPEG (baseline, progressive, grey,
// CMYK), BMP (run-length coded too), GIF and TIFF (both byte orders, one strip and a strip table)
// files; with two more folders, sets of small fisheye shots for set_fuzz (see its input layout) and
// settings records for settings_fuzz.
// Usage: make_fuzz_seeds <picture-dir> <tiff-dir> [<set-dir> <settings-dir>]
#include <cstdio>
#include <string>

#include "engine/settings_record.h"
#include "tests/support/bmp_gif_writer.h"
#include "tests/support/fisheye_set.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/tiff_writer.h"

using namespace qvx;
using namespace qvx::test;

// set_fuzz inputs: the choice byte, then each picture with its 2-byte length.
bool WriteSetSeeds(const std::string& folder) {
  const PixelImage equirect = MakeEquirectPattern(320);
  const FisheyeLens lens = CentredLens(90);
  // Index k holds the same shot in all three lists, so a seed can mix formats and still be a
  // consistent set of views.
  std::vector<std::vector<uint8_t>> jpegs, tiffs, bmps;
  for (double yaw : SetYaws(3)) {
    PixelImage shot = RenderFisheyeShot(equirect, lens, yaw);
    jpegs.push_back(EncodeWithLibjpeg(shot.View(), {85, true, false}));
    tiffs.push_back(RgbTiffBytes(shot.View()));
    bmps.push_back(BmpBytes(shot, 24));
  }
  auto seed = [&](const std::string& name, uint8_t choices,
                  const std::vector<const std::vector<uint8_t>*>& pictures) {
    std::vector<uint8_t> bytes = {choices};
    for (size_t k = 0; k < pictures.size(); ++k) {
      // The last picture gets no length, because the harness gives it whatever bytes are left.
      if (k + 1 < pictures.size()) {
        // Low byte first, as the harness reads it: a size of 0x1234 becomes 34 12. Only 16 bits
        // are stored, so a picture that is not the last must stay below 65536 bytes.
        bytes.push_back(static_cast<uint8_t>(pictures[k]->size()));
        bytes.push_back(static_cast<uint8_t>(pictures[k]->size() >> 8));
      }
      bytes.insert(bytes.end(), pictures[k]->begin(), pictures[k]->end());
    }
    return WriteFileBytes(folder + "/" + name, bytes);
  };
  // The low two bits hold the picture count minus one. 0x1C names all three files ".tif", while
  // 0x08 does so for the second alone, leaving the BMP of the mixed seed under ".jpg". The choice
  // 0 gives one picture, which the harness repeats for all three names.
  return seed("three_jpeg", 2, {&jpegs[0], &jpegs[1], &jpegs[2]}) &&
         seed("three_tiff", 2 | 0x1C, {&tiffs[0], &tiffs[1], &tiffs[2]}) &&
         seed("mixed_portrait", 2 | 0x08 | 0x20, {&jpegs[0], &tiffs[1], &bmps[2]}) &&
         seed("two_fisheye_drum", 1 | 0x80 | 0x40, {&jpegs[0], &jpegs[1]}) &&
         seed("one_repeated", 0, {&jpegs[2]});
}

// settings_fuzz inputs: the built-in record, and ones with every mode switched.
bool WriteSettingsSeeds(const std::string& folder) {
  SettingsRecord record = BuiltInSettings("/tmp");
  auto seed = [&](const std::string& name) {
    // The seed is the record's own memory, so its size and layout follow SettingsRecord; after a
    // change to that type the seeds have to be written again. The record is captured by reference,
    // so the second call sees the modes switched below.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return WriteFileBytes(folder + "/" + name, std::vector<uint8_t>(bytes, bytes + sizeof record));
  };
  bool ok = seed("built_in");
  record.FisheyeMode = 1;
  record.DrumImages = 1;
  record.RunAutoMode = 1;
  record.RunAutoRotate = 1;
  record.Normalize = 1;
  record.CompileMode = 2;
  record.JpegQualityIndex = 7;
  record.SeamSizeIndex = 3;
  // Calling seed before testing ok writes this file even if the first one failed.
  ok = seed("every_mode") && ok;
  return ok;
}

int main(int argc, char** argv) {
  // The two optional folders are accepted only together, and a wrong count exits with 2, apart
  // from the 1 for a failed write.
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s <picture-dir> <tiff-dir> [<set-dir> <settings-dir>]\n",
                 argv[0]);
    return 2;
  }
  const std::string pictures = argv[1], tiffs = argv[2];
  PixelImage picture;
  picture.Allocate(24, 16, 5, 0);
  PixelImage fewColours;
  fewColours.Allocate(12, 8, 5, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      // The largest values are 23 * 10 = 230, 15 * 15 = 225 and 38 * 5 = 190, so no channel spills
      // into its neighbour.
      picture.At(x, y) = (x * 10) << 16 | (y * 15) << 8 | ((x + y) * 5) | 0xFF000000u;
      // The small picture keeps to two colours, so it fits the 4-bit BMP and the GIF written
      // below.
      if (x < 12 && y < 8) fewColours.At(x, y) = (x + y) % 3 == 0 ? 0xFF0000 : 0x0000FF;
    }
  }
  using Colour = LibjpegOptions::Colour;
  bool ok = true;
  auto write = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    // The write comes first in the condition, so one failure is remembered without skipping the
    // remaining files.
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
  // This run-length stream and the next are spelled out by hand, so an edit has to keep the codes,
  // the size and the colour list in step.
  write(pictures + "/rle8.bmp",
        RleBmpBytes(6, 3, 1, {0x102030, 0xFF0000, 0x00FF00, 0x0000FF},
                    {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 0, 10, 2, 0, 0, 2, 3, 0, 1}));
  write(pictures + "/rle4.bmp",
        RleBmpBytes(5, 2, 2, {0, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFF00, 0x00FFFF},
                    {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 4, 0x66, 0, 1}));
  // The transparent colour has to be one that fewColours contains; here it matches the cells where
  // x + y is a multiple of 3.
  write(pictures + "/frames.gif",
        GifBytes(fewColours, {.transparentColour = 0xFF0000, .secondFrame = true}));
  write(tiffs + "/strip.tif", RgbTiffBytes(picture.View()));
  // With 5 rows to a strip, the 16 rows need four strips, the last holding a single row.
  write(tiffs + "/table_mm.tif",
        RgbTiffBytes(picture.View(), {.bigEndian = true, .rowsPerStrip = 5}));
  // ok stands last, so a failed picture does not keep the set and settings seeds from being
  // written; a failed set seed does skip the settings.
  if (argc == 5) ok = WriteSetSeeds(argv[3]) && WriteSettingsSeeds(argv[4]) && ok;
  return ok ? 0 : 1;
}
