// The 32-bit BMP writer.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "codecs/bmp_writer.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/scratch_folder.h"

namespace qvx {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BmpHeader, FieldsOfA4000By2000File) {
  const std::optional<BmpHeader> h = BuildBmpHeader(4000, 2000);
  ASSERT_TRUE(h);
  const Bytes expected = {
      'B',  'M',                                       // file type
      0x36, 0x48, 0xE8, 0x01,                          // file size 54 + 4 x 4000 x 2000 = 32000054
      0,    0,    0,    0,                             // reserved
      54,   0,    0,    0,                             // offset of the pixels
      40,   0,    0,    0,                             // information header size
      0xA0, 0x0F, 0,    0,                             // width 4000
      0xD0, 0x07, 0,    0,                             // height 2000, bottom-up
      1,    0,    32,   0,                             // planes, bits per pixel
      0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  // compression, image size, resolutions
      0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  // and colour counts
  };
  EXPECT_EQ(Bytes(h->bytes, h->bytes + kBmpHeaderBytes), expected);
}

TEST(BmpHeader, SizesTheSizeFieldCannotHold) {
  // 54 + 4 x 1073741810 = 0xFFFFFFFE still fits 32 bits; one pixel more does not.
  const std::optional<BmpHeader> largest = BuildBmpHeader(1073741810, 1);
  ASSERT_TRUE(largest);
  EXPECT_EQ(Bytes(largest->bytes + 2, largest->bytes + 6), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
  for (auto [w, h] : {std::pair{1073741811, 1}, {65536, 65536}, {0, 5}, {5, 0}, {-3, 4}}) {
    EXPECT_FALSE(BuildBmpHeader(w, h)) << w << " x " << h;
  }
  const test::ScratchFolder folder;
  const PixelView huge{nullptr, 40000, 40000, 40000};
  const FileWriteResult r = WriteBmpFile(folder.File("huge.bmp"), huge);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.reason.find("40000 x 40000"), std::string::npos) << r.reason;
  EXPECT_FALSE(std::filesystem::exists(folder.File("huge.bmp")));
}

TEST(BmpFile, HeaderThenTheRowsBottomFirst) {
  // A 3 x 2 window of a 5 x 4 picture; every cell, its fourth byte included, is distinct.
  uint32_t cells[20];
  for (uint32_t i = 0; i < 20; ++i)
    cells[i] = 0xA0000000u | (i << 16) | (i << 8) | (100 + i);
  const test::ScratchFolder folder;
  for (const PixelView& view : {PixelView{cells, 3, 2, 3}, PixelView{cells + 6, 3, 2, 5}}) {
    const std::string file = folder.File("pano.bmp");
    const FileWriteResult r = WriteBmpFile(file, view);
    ASSERT_TRUE(r.ok) << r.reason;
    const Bytes written = test::ReadWholeFile(file);
    ASSERT_EQ(written.size(), 54u + 4 * 3 * 2);
    const BmpHeader header = *BuildBmpHeader(3, 2);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 54),
              Bytes(header.bytes, header.bytes + kBmpHeaderBytes));
    Bytes pixels;
    for (int r0 = 0; r0 < 2; ++r0) {
      for (int c = 0; c < 3; ++c) {
        const uint32_t cell = view.At(c, r0);
        for (int b = 0; b < 4; ++b)
          pixels.push_back(static_cast<uint8_t>(cell >> (8 * b)));
      }
    }
    EXPECT_EQ(Bytes(written.begin() + 54, written.end()), pixels);
  }
}

}  // namespace
}  // namespace qvx
