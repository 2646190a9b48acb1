// Decoding JPEG, BMP and GIF files from memory, the choice of decoder by file name, and
// broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "codecs/picture_decoders.h"
#include "tests/codecs/codec_fixtures.h"
#include "tests/support/bmp_gif_writer.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tiff_writer.h"

namespace qvx::test {
namespace {

using Colour = LibjpegOptions::Colour;

// Stores the lowest byte first whatever the machine's byte order, as BMP header fields are laid
// out: 400 (0x190) becomes 0x90, 0x01, 0, 0. The four bytes from `at` must already exist, as
// nothing is appended.
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k)
    out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A picture of five colours, for the palette formats.
const uint32_t kPalette[5] = {0x000000, 0xFF0000, 0x00FF00, 0x1020F0, 0xFFFFFF};
// Each row starts three palette entries after the one below it, so rows 0, 1 and 2 begin with
// entries 0, 3 and 1. Rows that come out flipped or shifted by fewer than five therefore differ
// from the expected picture.
PixelImage PalettePicture(int width, int height) {
  PixelImage picture;
  EXPECT_TRUE(picture.Allocate(width, height, kDecodedSpareRows, 0));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      picture.At(x, y) = kPalette[(x + 3 * y) % 5];
  }
  return picture;
}

// The position of the first byte after a JPEG marker (0xFF, code).
size_t AfterMarker(const std::vector<uint8_t>& jpeg, uint8_t code) {
  // A plain byte search that does not follow segment lengths: the first matching pair in the file
  // counts. Writing the bound as i + 1 < size keeps it valid for an empty vector, where size - 1
  // would wrap.
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i + 2;
  }
  // Records a failure without ending the test, so the caller still runs on with position 0.
  ADD_FAILURE() << "no marker " << int(code);
  return 0;
}

// Whether `Decoded` holds libjpeg's own decode of `jpeg`, moved up by `rowOffset` rows.
::testing::AssertionResult DecodedIsLibjpegDecode(const std::vector<uint8_t>& jpeg,
                                                  int rowOffset = 0) {
  RgbPicture reference;
  std::string error;
  PixelImage expected;
  // A fixture that libjpeg itself rejects gets its own message, so it is not mistaken for a
  // difference between the two decodes.
  if (!DecodeWithLibjpeg(jpeg, reference, error) ||
      !expected.Allocate(reference.width, reference.height, kDecodedSpareRows, 0)) {
    return ::testing::AssertionFailure() << "libjpeg cannot decode the fixture: " << error;
  }
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const uint8_t* rgb = &reference.rgb[3 * (size_t(y) * reference.width + x)];
      // The reference rows run from the top down and the cells from the bottom up, so reference
      // row 0 lands in row height - 1. The fourth byte stays 0.
      expected.At(x, reference.height - 1 - y) = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
  }
  return DecodedHolds(expected, rowOffset);
}

TEST(LoadPictureFromMemory, JpegGivesLibjpegsOwnPixelsBottomUp) {
  struct Case {
    const char* name;
    int width, height;
    LibjpegOptions options;
    int rowOffset;
  } cases[] = {
      {"4:2:0, odd size", 37, 23, {90, true, false, Colour::Rgb}, 0},
      {"4:4:4", 40, 24, {90, false, false, Colour::Rgb}, 0},
      {"progressive", 33, 17, {80, true, true, Colour::Rgb}, 0},
      {"grey", 21, 30, {90, false, false, Colour::Grey}, 0},
      // 48 x 32 is 3:2: padded to 48 x 36 with o = 1.
      {"3:2, padded", 48, 32, {90, true, false, Colour::Rgb}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the stand-by picture, so pixels left by the case before cannot satisfy
    // the comparison.
    SetPreviousPicture();
    PixelImage source = PatternPicture(c.width, c.height);
    const std::vector<uint8_t> jpeg = EncodeWithLibjpeg(source.View(), c.options);
    ASSERT_TRUE(LoadPictureFromMemory(jpeg));
    EXPECT_TRUE(DecodedIsLibjpegDecode(jpeg, c.rowOffset));
  }
  // Depends on the 3:2 case being the last in the table: 48 / 1.333333 rounds to 36 rows, and the
  // offset is (36 - 32) / 2 - 1 = 1.
  EXPECT_EQ(Decoded.DecodedHeight, 36);
}

TEST(LoadPictureFromMemory, JpegColoursLandWhereTheyWere) {
  // Flat 16 x 16 blocks survive JPEG almost exactly, so this checks channel order and
  // row order against the source itself, for colour, grey and Adobe CMYK files.
  PixelImage source;
  // 64 x 48 is already 4:3, so the aspect step adds no rows and decoded coordinates equal source
  // coordinates.
  ASSERT_TRUE(source.Allocate(64, 48, kDecodedSpareRows, 0));
  const uint32_t colours[3] = {0xE02010, 0x20C040, 0x3030D0};
  // One tile to the right adds 1 to the index and one tile up adds 2, modulo 3, so neighbouring
  // tiles always differ. The three tile rows start with colours 0, 2 and 1, which makes a vertical
  // flip visible.
  auto colourAt = [&](int x, int y) { return colours[(x / 16 + y / 16 * 2) % 3]; };
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The fourth byte is the inverted black of the CMYK file: full ink-free on the
      // left half, half black on the right.
      source.At(x, y) = colourAt(x, y) | (x < 32 ? 0xFF000000u : 0x80000000u);
    }
  }
  struct Case {
    Colour colour;
    // Maps a source colour to the one expected after decoding. Grey files are expected to carry
    // the green byte in all three channels, so 0xE02010 becomes 0x202020; only the CMYK case looks
    // at the half.
    uint32_t (*expect)(uint32_t colour, bool rightHalf);
  } cases[] = {
      {Colour::Rgb, [](uint32_t c, bool) { return c; }},
      {Colour::Grey, [](uint32_t c, bool) { return (c >> 8 & 0xFF) * 0x010101u; }},
      {Colour::AdobeCmyk,
       [](uint32_t c, bool right) {
         if (!right) return c;
         uint32_t out = 0;
         // Scales each channel by the black value 0x80 / 255, rounded to nearest: 0xE0 gives (224
         // * 128 + 127) / 255 = 112, or 0x70.
         for (int shift : {0, 8, 16})
           out |= ((c >> shift & 0xFF) * 0x80 + 127) / 255 << shift;
         return out;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.colour));
    ASSERT_TRUE(
        LoadPictureFromMemory(EncodeWithLibjpeg(source.View(), {95, false, false, c.colour})));
    ASSERT_EQ(Decoded.DecodedWidth, 64);
    ASSERT_EQ(Decoded.DecodedHeight, 48);
    // Starting at 8 in steps of 16 samples the middle of each tile, away from the edges where JPEG
    // loss is greatest.
    for (int y = 8; y < 48; y += 16) {
      for (int x = 8; x < 64; x += 16) {
        const uint32_t got = Decoded.DecodedPicture.At(x, y);
        const uint32_t want = c.expect(colourAt(x, y), x >= 32);
        // The source cells have a nonzero fourth byte, so this shows that none of it reaches the
        // decoded picture.
        EXPECT_EQ(got >> 24, 0u);
        for (int shift : {0, 8, 16}) {
          EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 4)
              << "pixel (" << x << ", " << y << ") " << std::hex << got << " not " << want;
        }
      }
    }
  }
}

TEST(LoadPictureFromMemory, JpegCutShortDecodesWhatItHolds) {
  PixelImage source = PatternPicture(64, 64);
  const std::vector<uint8_t> full = EncodeWithLibjpeg(source.View(), {90, false, false});
  ASSERT_TRUE(LoadPictureFromMemory(full));
  // Taken out before the next load replaces the contents of `Decoded`.
  PixelImage whole = std::move(Decoded.DecodedPicture);

  SetPreviousPicture();
  const std::vector<uint8_t> cut(full.begin(), full.begin() + full.size() * 3 / 4);
  // A cut in the coded pixel data is accepted and the picture keeps its full size, unlike the cut
  // inside the header that the refusal test expects to fail.
  ASSERT_TRUE(LoadPictureFromMemory(cut));
  EXPECT_EQ(Decoded.DecodedWidth, 64);
  EXPECT_EQ(Decoded.DecodedHeight, 64);
  for (int y = 56; y < 64; ++y) {  // the top row of blocks came before the cut
    for (int x = 0; x < 64; ++x)
      ASSERT_EQ(Decoded.DecodedPicture.At(x, y), whole.At(x, y));
  }
}

TEST(LoadPictureFromMemory, BmpOfEveryLayoutGivesThePicture) {
  // At 24 bits a row has 21 bytes and is padded to 24; at 8 bits it has 7 and is padded to 8. The
  // ratio 1.4 lies outside the range the aspect step pads, so the height stays 5.
  const PixelImage picture = PalettePicture(7, 5);  // odd width: rows are padded
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"24 bits", BmpBytes(picture, 24)},
      {"24 bits, top-down", BmpBytes(picture, 24, true)},
      {"32 bits, alpha ignored", BmpBytes(picture, 32)},
      {"8 bits", BmpBytes(picture, 8)},
      {"4 bits, top-down", BmpBytes(picture, 4, true)},
      {"OS/2 header", BmpBytes(picture, 24, false, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPreviousPicture();
    ASSERT_TRUE(LoadPictureFromMemory(c.file));
    EXPECT_TRUE(DecodedHolds(picture));
  }
}

TEST(LoadPictureFromMemory, GifGivesItsFirstFrameWithTransparentPixelsBlack) {
  const PixelImage picture = PalettePicture(300, 4);  // more than 254 pixels: several clears
  SetPreviousPicture();
  // The file holds a second frame, yet the result must still equal the picture given for the
  // first.
  ASSERT_TRUE(LoadPictureFromMemory(GifBytes(picture, {.secondFrame = true})));
  EXPECT_TRUE(DecodedHolds(picture));

  ASSERT_TRUE(LoadPictureFromMemory(GifBytes(picture, {.transparentColour = 0xFF0000})));
  PixelImage expected = PalettePicture(300, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 300; ++x) {
      // Transparent red pixels are expected as 0, the same value as the palette's own black.
      if (expected.At(x, y) == 0xFF0000) expected.At(x, y) = 0;
    }
  }
  EXPECT_TRUE(DecodedHolds(expected));
}

TEST(LoadPictureFromMemory, RefusesBrokenAndOversizedFilesAndKeepsThePreviousPicture) {
  PixelImage source = PatternPicture(16, 16);
  const std::vector<uint8_t> jpeg = EncodeWithLibjpeg(source.View());
  const PixelImage palette = PalettePicture(6, 4);
  const std::vector<uint8_t> bmp = BmpBytes(palette, 24);
  const std::vector<uint8_t> gif = GifBytes(palette);

  // Overwrites fields of the baseline frame header. The + 2 skips the segment length; then come
  // one byte of precision and the height and width, both high byte first.
  auto jpegWithFrame = [&](uint32_t precision, uint32_t height, uint32_t width) {
    std::vector<uint8_t> file = jpeg;
    const size_t frame = AfterMarker(file, 0xC0) + 2;
    file[frame] = static_cast<uint8_t>(precision);
    file[frame + 1] = static_cast<uint8_t>(height >> 8);
    file[frame + 2] = static_cast<uint8_t>(height);
    file[frame + 3] = static_cast<uint8_t>(width >> 8);
    file[frame + 4] = static_cast<uint8_t>(width);
    return file;
  };
  // Offsets used below are 18 for width, 22 for height, 28 for bits per pixel and 30 for
  // compression. The bit count is only 16 bits wide, so writing 7 at 28 also puts zeros in the low
  // half of the compression field.
  auto bmpWith = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> file = bmp;
    Patch32(file, at, value);
    return file;
  };
  // The screen size follows the six signature bytes, low byte first. The frame keeps its own 6 x 4
  // size, so a 5 x 4 screen is too narrow for it.
  auto gifWithScreen = [&](uint32_t width, uint32_t height) {
    std::vector<uint8_t> file = gif;
    file[6] = uint8_t(width), file[7] = uint8_t(width >> 8);
    file[8] = uint8_t(height), file[9] = uint8_t(height >> 8);
    return file;
  };
  // Clamps n to the file size, so a fixture shorter than the cut is returned whole instead of
  // being read past its end.
  auto head = [](const std::vector<uint8_t>& file, size_t n) {
    return std::vector<uint8_t>(file.begin(), file.begin() + std::min(n, file.size()));
  };

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"PNG", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0}},
      {"JPEG start only", head(jpeg, 3)},
      {"JPEG cut inside its header", head(jpeg, 40)},
      {"JPEG of 65535 x 65535", jpegWithFrame(8, 65535, 65535)},
      {"JPEG of width 0", jpegWithFrame(8, 16, 0)},
      {"JPEG of 12-bit samples", jpegWithFrame(12, 16, 16)},
      {"BMP of 100000 x 100000", bmpWith(18, 100000)},
      {"BMP of height -2^31", bmpWith(22, 0x80000000u)},
      {"BMP whose rows run past the end", bmpWith(22, 400)},
      {"BMP cut short", head(bmp, bmp.size() - 1)},
      {"BMP run-length coded", bmpWith(30, 1)},
      {"BMP of 7 bits a pixel", bmpWith(28, 7)},
      {"BMP header cut short", head(bmp, 20)},
      {"GIF screen of 65535 x 65535", gifWithScreen(65535, 65535)},
      {"GIF frame larger than its screen", gifWithScreen(5, 4)},
      {"GIF cut after its colour table", head(gif, 13 + 768)},
      {"GIF header only", head(gif, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, so every refusal is checked against an intact previous picture.
    SetPreviousPicture();
    EXPECT_FALSE(LoadPictureFromMemory(c.file));
    EXPECT_TRUE(PreviousPictureKept());
  }
}

TEST(LoadPictureFromMemory, RefusesAJpegOfEndlessScans) {
  // A progressive file whose first scan is repeated: libjpeg only warns about each
  // repeat, so without a limit a file of a few kilobytes could keep it busy for long.
  PixelImage source = PatternPicture(8, 8);
  std::vector<uint8_t> jpeg = EncodeWithLibjpeg(source.View(), {90, false, true, Colour::Grey});
  // Steps back over the two marker bytes so that the copied scan includes its own start marker.
  const size_t scanStart = AfterMarker(jpeg, 0xDA) - 2;
  size_t scanEnd = scanStart + 2;
  // Finds the next real marker. Inside coded data, 0xFF followed by 0 is a plain data byte and
  // 0xD0 to 0xD7 are restart markers, so both belong to the scan; stopping at them would copy only
  // part of it.
  while (!(jpeg[scanEnd] == 0xFF && jpeg[scanEnd + 1] != 0 &&
           (jpeg[scanEnd + 1] < 0xD0 || jpeg[scanEnd + 1] > 0xD7))) {
    ++scanEnd;
  }
  const std::vector<uint8_t> scan(jpeg.begin() + scanStart, jpeg.begin() + scanEnd);
  // The copies go directly behind the original scan, and the file's remaining scans and end marker
  // follow them.
  std::vector<uint8_t> repeated(jpeg.begin(), jpeg.begin() + scanEnd);
  for (int k = 0; k < 20; ++k)
    repeated.insert(repeated.end(), scan.begin(), scan.end());
  repeated.insert(repeated.end(), jpeg.begin() + scanEnd, jpeg.end());
  EXPECT_TRUE(LoadPictureFromMemory(repeated)) << "a few repeats are only warned about";

  std::vector<uint8_t> endless(jpeg.begin(), jpeg.begin() + scanEnd);
  // With the original scan in front, kMaxJpegScans copies bring the total to at least one more
  // than that constant.
  for (int k = 0; k < kMaxJpegScans; ++k)
    endless.insert(endless.end(), scan.begin(), scan.end());
  endless.insert(endless.end(), jpeg.begin() + scanEnd, jpeg.end());
  SetPreviousPicture();
  EXPECT_FALSE(LoadPictureFromMemory(endless));
  EXPECT_TRUE(PreviousPictureKept());
  // The reason is checked too, since a refusal on other grounds would also keep the previous
  // picture.
  EXPECT_EQ(Decoded.Report.problem, DecodeProblem::TooManyScans);
}

// The dot counts and case does not: ".TiF" selects the TIFF decoder, while "_tif" and ".tiff"
// (last four characters "tiff") do not. Other names, even one without a suffix, are decided by
// content, and a BMP named ".tif" is refused.
TEST(DecodePictureFile, ChoosesTheDecoderByTheLastFourCharactersOfTheName) {
  PixelImage source = PatternPicture(12, 10);
  const std::vector<uint8_t> tiff = RgbTiffBytes(source.View());
  const std::vector<uint8_t> bmp = BmpBytes(PalettePicture(12, 10), 24);
  struct Case {
    const char* suffix;
    const std::vector<uint8_t>* file;
    bool decoded;
  } cases[] = {
      {".tif", &tiff, true},  {".TiF", &tiff, true},
      {"_tif", &tiff, false}, {".tiff", &tiff, false},  // read whole: no memory decoder knows TIFF
      {".jpg", &tiff, false}, {".bmp", &bmp, true},
      {".tif", &bmp, false},  {"", &bmp, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    SetPreviousPicture();
    ScratchFolder folder;
    const std::string path = folder.File(std::string("shot") + c.suffix);
    ASSERT_TRUE(WriteFileBytes(path, *c.file));
    EXPECT_EQ(DecodePictureFile(path), c.decoded);
    // 4 is the width of the previous picture, which a refused file must leave in place.
    EXPECT_EQ(Decoded.DecodedWidth, c.decoded ? 12 : 4);
  }
  SetPreviousPicture();
  EXPECT_FALSE(DecodePictureFile("/nonexistent/qvx/shot.jpg"));
  ScratchFolder folder;
  // A folder's path exists but is no picture file, so it must fail just as the missing file does.
  EXPECT_FALSE(DecodePictureFile(folder.Path()));
  EXPECT_TRUE(PreviousPictureKept());
}

}  // namespace
}  // namespace qvx::test
