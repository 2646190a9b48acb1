// Files that lie, end early or ask for too much: each is refused with its cause, or
// decoded with a note that it is damaged; nothing reads or writes outside a buffer.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/huge_pages.h"
#include "codecs/decode.h"
#include "codecs/decoded_picture.h"
#include "codecs/picture_decoders.h"
#include "tests/codecs/codec_fixtures.h"
#include "tests/support/bmp_gif_writer.h"
#include "tests/support/libjpeg_encode.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tiff_writer.h"

namespace qvx::test {
namespace {

// The offset just past the first scan header (SOS marker, length and fields).
size_t AfterScanHeader(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 3 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  }
  ADD_FAILURE() << "no scan";
  return jpeg.size();
}

TEST(BadInput, JpegWithoutPictureDataIsRefusedAndOneCutInItsScanIsDamaged) {
  PixelImage source = PatternPicture(64, 48);
  const std::vector<uint8_t> full = EncodeWithLibjpeg(source.View(), {90, false, false});
  const size_t dataStart = AfterScanHeader(full);
  std::vector<uint8_t> headersOnly(full.begin(), full.begin() + dataStart);
  std::vector<uint8_t> headersAndEnd = headersOnly;
  headersAndEnd.insert(headersAndEnd.end(), {0xFF, 0xD9});
  for (const auto* file : {&headersOnly, &headersAndEnd}) {
    SetPreviousPicture();
    EXPECT_FALSE(LoadPictureFromMemory(*file)) << "a headers-only file is no grey picture";
    EXPECT_TRUE(PreviousPictureKept());
    EXPECT_EQ(Decoded.Report.problem, DecodeProblem::NoPictureData);
    EXPECT_NE(DecodeProblemText(Decoded.Report).find("no picture data"), std::string::npos);
  }

  ASSERT_TRUE(LoadPictureFromMemory(full));
  EXPECT_FALSE(Decoded.Report.damaged);
  const std::vector<uint8_t> cut(full.begin(), full.begin() + (dataStart + full.size()) / 2);
  ASSERT_TRUE(LoadPictureFromMemory(cut)) << "the rows before the cut are real";
  EXPECT_TRUE(Decoded.Report.damaged);
  EXPECT_NE(DecodeProblemText(Decoded.Report).find("is damaged"), std::string::npos);
}

// A JPEG with a scan script of its own: a DC scan, then one scan per AC coefficient and
// component (so 1 + 63 x components scans).
std::vector<uint8_t> OneScanPerCoefficient(const PixelImage& picture, bool grey) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = picture.Width();
  cinfo.image_height = picture.Height();
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  const int components = grey ? 1 : 3;
  std::vector<jpeg_scan_info> script(1 + 63 * components);
  script[0] = {components, {0, 1, 2, 0}, 0, 0, 0, 0};
  int k = 1;
  for (int c = 0; c < components; ++c) {
    for (int band = 1; band < 64; ++band)
      script[k++] = {1, {c, 0, 0, 0}, band, band, 0, 0};
  }
  cinfo.scan_info = script.data();
  cinfo.num_scans = static_cast<int>(script.size());
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(picture.Width() * components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t* cells = picture.Row(picture.Height() - 1 - cinfo.next_scanline);
    for (int x = 0; x < picture.Width(); ++x) {
      for (int c = 0; c < components; ++c)
        row[x * components + c] = static_cast<uint8_t>(cells[x] >> (grey ? 8 : 16 - 8 * c));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

TEST(BadInput, ScansAreBoundedAboveWhatAnyEncoderWrites) {
  const PixelImage source = PatternPicture(32, 24);
  SetPreviousPicture();
  EXPECT_TRUE(LoadPictureFromMemory(OneScanPerCoefficient(source, true))) << "64 scans";
  SetPreviousPicture();
  EXPECT_FALSE(LoadPictureFromMemory(OneScanPerCoefficient(source, false))) << "190 scans";
  EXPECT_TRUE(PreviousPictureKept());
  EXPECT_EQ(Decoded.Report.problem, DecodeProblem::TooManyScans);
}

TEST(BadInput, TiffThatHoldsNoWholeRowIsRefusedAndOneCutShortIsDamaged) {
  ScratchFolder folder;
  PixelImage source = PatternPicture(8, 6);
  // A 2 x 2 file whose header claims 16384 x 16384: a gigabyte of black from 100 bytes.
  TiffOptions lying;
  lying.entries = {{256, 4, 1, 16384}, {257, 4, 1, 16384}};
  const std::string bomb = folder.File("bomb.tif");
  ASSERT_TRUE(WriteFileBytes(bomb, RgbTiffBytes(PatternPicture(2, 2).View(), lying)));
  SetPreviousPicture();
  EXPECT_EQ(LoadTiffFile(bomb), 0);
  EXPECT_TRUE(PreviousPictureKept());
  EXPECT_EQ(Decoded.Report.problem, DecodeProblem::NoPictureData);
  int64_t width = 0, height = 0;
  ASSERT_TRUE(ReadPictureSize(bomb, width, height));
  EXPECT_EQ(width, 16384);
  EXPECT_EQ(height, 16384);

  std::vector<uint8_t> file = RgbTiffBytes(source.View());
  file.resize(file.size() - 6 - 3 * 8 * 3);
  const std::string cut = folder.File("cut.tif");
  ASSERT_TRUE(WriteFileBytes(cut, file));
  ASSERT_EQ(LoadTiffFile(cut), 1);
  EXPECT_TRUE(Decoded.Report.damaged);
}

PixelImage PictureOf(int width, const std::vector<std::vector<uint32_t>>& rowsBottomUp) {
  PixelImage picture;
  EXPECT_TRUE(picture.Allocate(width, static_cast<int>(rowsBottomUp.size()), kDecodedSpareRows, 0));
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < width; ++x)
      picture.At(x, y) = rowsBottomUp[y][x];
  }
  return picture;
}

TEST(BadInput, RunLengthCodedBmpDecodesWithRunsCutAtTheEdge) {
  const uint32_t c0 = 0x102030, c1 = 0xFF0000, c2 = 0x00FF00, c3 = 0x0000FF, c4 = 0x808080,
                 c5 = 0xFFFF00, c6 = 0x00FFFF;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    PixelImage expected;
    bool damaged;
  } cases[] = {
      // RLE8, 6 x 3: a run and three literal pixels (padded to an even count of bytes);
      // a move right by 2 and a run of 10 cut at the edge; a run of 2 and the end.
      {"RLE8", RleBmpBytes(6, 3, 1, {c0, c1, c2, c3}, {3, 1, 0, 3, 2,  3, 1, 0, 0, 0,  //
                                                       0, 2, 2, 0, 10, 2, 0, 0,        //
                                                       2, 3, 0, 1}),
       PictureOf(6, {{c1, c1, c1, c2, c3, c1}, {0, 0, c2, c2, c2, c2}, {c3, c3, 0, 0, 0, 0}}),
       false},
      // RLE4, 5 x 2: a run of alternating nibbles; three literal nibbles and a run of 4
      // cut at the edge.
      {"RLE4",
       RleBmpBytes(5, 2, 2, {c0, c1, c2, c3, c4, c5, c6},
                   {5, 0x12, 0, 0,  //
                    0, 3, 0x34, 0x50, 4, 0x66, 0, 1}),
       PictureOf(5, {{c1, c2, c1, c2, c1}, {c3, c4, c5, c6, c6}}), false},
      // A move up past the top ends the picture; what follows is never painted.
      {"RLE8 moving past the top", RleBmpBytes(3, 2, 1, {c0, c1}, {2, 1, 0, 2, 0, 9, 3, 1}),
       PictureOf(3, {{c1, c1, 0}, {0, 0, 0}}), false},
      {"RLE8 cut inside its code", RleBmpBytes(3, 2, 1, {c0, c1}, {3, 1, 0, 0, 3}),
       PictureOf(3, {{c1, c1, c1}, {0, 0, 0}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPreviousPicture();
    ASSERT_TRUE(LoadPictureFromMemory(c.file));
    EXPECT_TRUE(DecodedHolds(c.expected));
    EXPECT_EQ(Decoded.Report.damaged, c.damaged);
  }

  // Run-length code with the wrong pixel size, or top-down rows, is no picture.
  std::vector<uint8_t> wrongBits = RleBmpBytes(3, 2, 1, {c1}, {3, 0, 0, 1});
  wrongBits[28] = 4;
  std::vector<uint8_t> topDown = RleBmpBytes(3, 2, 1, {c1}, {3, 0, 0, 1});
  topDown[25] = 0xFF, topDown[24] = 0xFF, topDown[23] = 0xFF, topDown[22] = 0xFE;
  for (const auto* file : {&wrongBits, &topDown}) {
    SetPreviousPicture();
    EXPECT_FALSE(LoadPictureFromMemory(*file));
    EXPECT_TRUE(PreviousPictureKept());
  }
}

// The memory for a picture cannot be had: the cause is said as such, not as a file that
// cannot be read. Run in a child under an address-space limit (not with a sanitizer,
// whose own reservations such a limit breaks), which starts without a decoded picture and
// with no large block kept: either would serve the picture without asking for memory.
TEST(BadInput, RunningOutOfMemoryIsToldAsSuch) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit does not work under a sanitizer";
#endif
  // The picture to encode is not a PixelImage: a released PixelImage block is kept for the
  // next picture, which would then find its memory without asking for more.
  std::vector<uint32_t> grey(size_t{4000} * 4000);
  const std::vector<uint8_t> jpeg =
      EncodeWithLibjpeg(PixelView{grey.data(), 4000, 4000, 4000}, {50, true, false});
  grey = {};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ResetDecodedState();
    ReleaseKeptBlocks();
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (24 << 20);
    const rlimit asLimit{limit, limit};
    if (setrlimit(RLIMIT_AS, &asLimit) != 0) _exit(3);
    const bool decoded = LoadPictureFromMemory(jpeg);
    const bool told =
        DecodeProblemText(Decoded.Report).find("not enough memory") != std::string::npos;
    _exit(decoded ? 2 : Decoded.Report.problem == DecodeProblem::OutOfMemory && told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the decode must not abort";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong cause, 2: decoded, 3: no limit";
}

// A size refused from a header is told by its true cause, whether the decoder or the
// header check before decoding finds it.
TEST(BadInput, RefusedSizesAreToldByTheirTrueCause) {
  ScratchFolder folder;
  std::vector<uint8_t> rleMinus = RleBmpBytes(3, 2, 1, {0x00FF0000}, {3, 0, 0, 1});
  rleMinus[18] = 0x9C, rleMinus[19] = rleMinus[20] = rleMinus[21] = 0xFF;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string cause;
  } cases[] = {
      {"minus.bmp", BmpClaimingWidth(-100),
       "claims a size of -100 x 3 pixels, which no picture can have"},
      {"minus-rle.bmp", rleMinus, "claims a size of -100 x 2 pixels, which no picture can have"},
      {"zero.bmp", BmpClaimingWidth(0), "claims a size of 0 x 3 pixels, which no picture can have"},
      {"huge.jpg", JpegClaiming(65500, 65500),
       "claims 65500 x 65500 pixels, more than a picture may have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPreviousPicture();
    EXPECT_FALSE(LoadPictureFromMemory(c.bytes));
    EXPECT_TRUE(PreviousPictureKept());
    EXPECT_EQ(DecodeProblemText(Decoded.Report), c.cause);
    ASSERT_TRUE(WriteFileBytes(folder.File(c.name), c.bytes));
    DecodeReport header;
    EXPECT_FALSE(PictureHeaderAcceptable(folder.File(c.name), header));
    EXPECT_EQ(DecodeProblemText(header), c.cause);
  }

  // Far more pixels than the file's bytes can hold: judged from the header alone.
  const std::string bomb = folder.File("bomb.tif");
  ASSERT_TRUE(WriteFileBytes(bomb, TiffOfOneRowClaiming(16000, 16000)));
  DecodeReport header;
  EXPECT_FALSE(PictureHeaderAcceptable(bomb, header));
  EXPECT_EQ(DecodeProblemText(header),
            "claims 16000 x 16000 pixels in " + std::to_string(std::filesystem::file_size(bomb)) +
                " bytes, far more than a picture file of that size can hold");
  // Up to 16 megapixels any file may claim; beyond, a thousand pixels a byte at most.
  EXPECT_FALSE(HeaderClaimsMoreThanFileHolds(4096, 4096, 10));
  EXPECT_TRUE(HeaderClaimsMoreThanFileHolds(4097, 4096, 16780));
  EXPECT_FALSE(HeaderClaimsMoreThanFileHolds(4097, 4096, 16781));
  EXPECT_TRUE(PictureHeaderAcceptable(folder.File("minus.bmp") + ".missing", header))
      << "a header that cannot be read is left to the decoder";
}

TEST(BadInput, HeadersGiveTheClaimedSizeOfEveryFormat) {
  ScratchFolder folder;
  PixelImage picture = PatternPicture(30, 20);
  PixelImage few;
  ASSERT_TRUE(few.Allocate(7, 5, kDecodedSpareRows, 0));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int64_t width, height;
  } cases[] = {
      {"a.jpg", EncodeWithLibjpeg(picture.View(), {80, true, true}), 30, 20},
      {"b.bmp", BmpBytes(few, 24, true), 7, 5},
      {"c.gif", GifBytes(few), 7, 5},
      {"d.TIF", RgbTiffBytes(picture.View()), 30, 20},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(folder.File(c.name), c.bytes));
    int64_t width = 0, height = 0;
    ASSERT_TRUE(ReadPictureSize(folder.File(c.name), width, height)) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
  }
  const std::vector<uint8_t> empty = {0xFF, 0xD8, 0xFF, 0xD9};
  ASSERT_TRUE(WriteFileBytes(folder.File("e.jpg"), empty));
  int64_t width = 0, height = 0;
  EXPECT_FALSE(ReadPictureSize(folder.File("e.jpg"), width, height));
  EXPECT_FALSE(ReadPictureSize(folder.File("missing.jpg"), width, height));
}

}  // namespace
}  // namespace qvx::test
