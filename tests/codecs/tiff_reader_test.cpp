// The TIFF reader: layouts, byte orders, the strip-offset rule, refusals and bad files.
#include <gtest/gtest.h>

#include "base/parallel.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "tests/codecs/codec_fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tiff_writer.h"

namespace qvx::test {
namespace {

int LoadTiffBytes(const std::vector<uint8_t>& bytes) {
  ScratchFolder folder;
  EXPECT_TRUE(WriteFileBytes(folder.File("shot.tif"), bytes));
  return LoadTiffFile(folder.File("shot.tif"));
}

TEST(LoadTiffFile, ReadsEveryLayoutAndByteOrderToTheSamePicture) {
  PixelImage source = PatternPicture(13, 7);
  struct Case {
    const char* name;
    bool bigEndian;
    int rowsPerStrip;
  } cases[] = {
      {"one strip after the directory, II", false, 0},
      {"one strip after the directory, MM", true, 0},
      {"strip table, data at the end, II", false, 2},
      {"strip table, data at the end, MM", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPreviousPicture();
    TiffOptions options;
    options.bigEndian = c.bigEndian;
    options.rowsPerStrip = c.rowsPerStrip;
    ASSERT_EQ(LoadTiffBytes(RgbTiffBytes(source.View(), options)), 1);
    EXPECT_EQ(Decoded.DecodedWidth, 13);
    EXPECT_EQ(Decoded.DecodedHeight, 7);
    // The file's first row is the picture's top row, array row h - 1.
    EXPECT_TRUE(DecodedHolds(source));
  }
}

TEST(LoadTiffFile, WriteRgbTiffRoundTripsAnyPicture) {
  PixelImage picture = PatternPicture(40, 9);
  picture.At(0, 8) = 0xFFFFFF;  // bright top-left pixels: the strip table still finds the data
  picture.At(1, 8) = 0xFFFFFF;
  ScratchFolder folder;
  ASSERT_TRUE(WriteRgbTiff(folder.File("shot.tif"), picture.View()));
  ASSERT_EQ(LoadTiffFile(folder.File("shot.tif")), 1);
  EXPECT_TRUE(DecodedHolds(picture));
}

TEST(LoadTiffFile, EntriesOfOtherTypesGiveTheirFirstSixteenBits) {
  // Width as SHORT and height as LONG (the writer's default is the other way round), and
  // a SubfileType of 1, in both byte orders.
  PixelImage source = PatternPicture(6, 5);
  for (bool bigEndian : {false, true}) {
    TiffOptions options;
    options.bigEndian = bigEndian;
    options.entries = {{256, 3, 1, 6}, {257, 4, 1, 5}, {255, 3, 1, 1}};
    ASSERT_EQ(LoadTiffBytes(RgbTiffBytes(source.View(), options)), 1) << bigEndian;
    EXPECT_TRUE(DecodedHolds(source));
  }
}

TEST(LoadTiffFile, SingleStripIsReadFromItsOffsetWhateverItsFirstPixels) {
  // The first four pixel bytes of a one-strip file may read as any number, also one that
  // looks like a position near the end of the file: the strip still starts at its offset.
  const int w = 10, h = 6;
  PixelImage source = PatternPicture(w, h);
  const std::vector<uint8_t> plain = RgbTiffBytes(source.View());
  const uint32_t u = static_cast<uint32_t>(plain.size()) - 6 - 3 * w * h + 2 * 3 * w;
  source.At(0, h - 1) = (u & 0xFF) << 16 | (u & 0xFF00) | (u >> 16 & 0xFF);
  source.At(1, h - 1) = (u >> 24) << 16;
  ASSERT_EQ(LoadTiffBytes(RgbTiffBytes(source.View())), 1);
  EXPECT_TRUE(DecodedHolds(source));
}

TEST(LoadTiffFile, RefusesFilesOutsideTheSubsetAndKeepsThePreviousPicture) {
  PixelImage source = PatternPicture(8, 6);
  const std::vector<uint8_t> good = RgbTiffBytes(source.View());
  auto with = [&](std::vector<TiffEntry> entries, std::vector<uint16_t> omit = {}) {
    TiffOptions options;
    options.entries = std::move(entries);
    options.omit = std::move(omit);
    return RgbTiffBytes(source.View(), options);
  };
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = good;
    std::copy(bytes.begin(), bytes.end(), file.begin() + at);
    return file;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"byte order XX", patched(0, {'X', 'X'})},
      {"version 43", patched(2, {43, 0})},
      {"version 42 in the other byte order", patched(2, {0, 42})},
      {"SubfileType 2", with({{255, 3, 1, 2}})},
      {"BitsPerSample with a count of 1 (grey)", with({{258, 3, 1, 8}})},
      {"Compression 5 (LZW)", with({{259, 3, 1, 5}})},
      {"PlanarConfiguration 2", with({{284, 3, 1, 2}})},
      {"width 0", with({{256, 4, 1, 0}})},
      {"no height", with({}, {257})},
      {"directory beyond the end", patched(4, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"directory of no entries", patched(8, {0, 0})},
      {"width x height overflows", with({{256, 4, 1, 0xFFFFFFFF}, {257, 4, 1, 0xFFFFFFFF}})},
      {"2^32 pixels", with({{256, 4, 1, 65536}, {257, 4, 1, 65536}})},
      {"a side above 65535", with({{256, 4, 1, 70000}, {257, 3, 1, 1}})},
      {"more pixels than the limit", with({{256, 4, 1, 65535}, {257, 4, 1, 65535}})},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
      {"empty file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPreviousPicture();
    EXPECT_EQ(LoadTiffBytes(c.file), 0);
    EXPECT_TRUE(PreviousPictureKept());
  }

  SetPreviousPicture();
  EXPECT_EQ(LoadTiffFile("/nonexistent/qvx/shot.tif"), 0);
  ScratchFolder folder;
  EXPECT_EQ(LoadTiffFile(folder.Path()), 0) << "a folder";
  EXPECT_TRUE(PreviousPictureKept());
}

TEST(LoadTiffFile, PhotometricValues) {
  // 1 and 3 read exactly like 2; 0 (white is zero) and 5 (CMYK) give a black picture of
  // the file's size, and still succeed.
  PixelImage source = PatternPicture(8, 6);
  PixelImage black;
  ASSERT_TRUE(black.Allocate(8, 6, kDecodedSpareRows, 0));
  for (uint32_t photometric : {1u, 2u, 3u, 0u, 5u}) {
    SCOPED_TRACE(photometric);
    SetPreviousPicture();
    TiffOptions options;
    options.entries = {{262, 3, 1, photometric}};
    ASSERT_EQ(LoadTiffBytes(RgbTiffBytes(source.View(), options)), 1);
    EXPECT_TRUE(DecodedHolds(photometric >= 1 && photometric <= 3 ? source : black));
  }
}

TEST(LoadTiffFile, ThreeByTwoFileIsPaddedToFourThirdsTheSameOnOneCoreAndAll) {
  PixelImage source = PatternPicture(300, 200);
  const std::vector<uint8_t> file = RgbTiffBytes(source.View());
  // 300 / 200 x 200 / 1.333333 = 225.0001 -> 225; o = 11.5 -> 12.
  const int allWorkers = WorkerCount();
  SetWorkerCount(1);
  ASSERT_EQ(LoadTiffBytes(file), 1);
  EXPECT_EQ(Decoded.DecodedHeight, 225);
  EXPECT_TRUE(DecodedHolds(source, 12));
  PixelImage singleCore = std::move(Decoded.DecodedPicture);
  SetWorkerCount(allWorkers);
  ASSERT_EQ(LoadTiffBytes(file), 1);
  EXPECT_TRUE(DecodedHolds(singleCore));
}

TEST(LoadTiffFile, ReadsPastTheEndAsZeros) {
  PixelImage source = PatternPicture(8, 6);
  std::vector<uint8_t> file = RgbTiffBytes(source.View());
  // Cut the file inside row 2 from the top (the BitsPerSample values after the pixels go
  // too): that row keeps its first two pixels, the rows below it are black.
  const size_t dataStart = file.size() - 6 - 3 * 8 * 6;
  file.resize(dataStart + 2 * 3 * 8 + 6);
  ASSERT_EQ(LoadTiffBytes(file), 1);
  PixelImage expected;
  ASSERT_TRUE(expected.Allocate(8, 6, kDecodedSpareRows, 0));
  for (int y = 4; y < 6; ++y) {
    for (int x = 0; x < 8; ++x)
      expected.At(x, y) = source.At(x, y);
  }
  expected.At(0, 3) = source.At(0, 3);
  expected.At(1, 3) = source.At(1, 3);
  EXPECT_TRUE(DecodedHolds(expected));

  // Cut shorter than its pixel block, with bright first pixels: still read from the
  // strip's offset, the missing rows black.
  source.At(0, 5) = 0xFFFFFF;
  source.At(1, 5) = 0xFF0000;
  file = RgbTiffBytes(source.View());
  file.resize(file.size() - 6 - 3 * 8 * 5);  // the top row only
  ASSERT_EQ(LoadTiffBytes(file), 1);
  EXPECT_EQ(Decoded.DecodedHeight, 6);
  EXPECT_EQ(Decoded.DecodedPicture.At(0, 5), 0xFFFFFFu);
  EXPECT_EQ(Decoded.DecodedPicture.At(0, 0), 0u);
}

}  // namespace
}  // namespace qvx::test
