// The JPEG encoder end to end: the bytes of the file, decoding with libjpeg-turbo, the entry
// JPEGMAIN and the written file.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/parallel.h"
#include "base/wide_vectors.h"
#include "codecs/jpeg_encoder.h"
#include "codecs/jpeg_internal.h"
#include "tests/codecs/jpeg_test_pictures.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/scratch_folder.h"

namespace qvx {
namespace {

using test::TestPicture;
using Bytes = std::vector<uint8_t>;

// Encodes generated pictures and checks the resulting JPEG from several sides: segment by segment,
// by decoding it with libjpeg, by comparing runs on different core counts and transform forms, by
// a hash, and as a file on disk. Parse splits a stream into marker segments and the entropy-coded
// data behind them; the layout checks index its segments by their fixed order, and the exact
// comparisons drop the comment segment through it. The worker count and the choice of vector form
// outlive a single call, so the test that varies them saves both first and puts them back at its
// end.
Bytes Encode(const TestPicture& p, int quality) {
  Bytes stream;
  const JpegResult r = EncodeJpeg(p.Pixels(), p.width, p.height, 32, quality, stream);
  EXPECT_TRUE(r.Ok()) << r.reason;
  return stream;
}

struct Segment {
  uint8_t marker;
  size_t start;   // offset of the 0xFF of the marker
  size_t length;  // bytes from the marker to the end of the segment
};

// The segments up to and including SOS, then the entropy-coded data up to the EOI marker.
struct Layout {
  std::vector<Segment> segments;
  size_t dataStart = 0;
  size_t dataEnd = 0;  // offset of the EOI marker
};

Layout Parse(const Bytes& s) {
  Layout l;
  EXPECT_GE(s.size(), 4u);
  // SOI has no length field, so it is entered by hand and the loop starts behind it.
  l.segments.push_back({0xD8, 0, 2});
  size_t at = 2;
  while (at + 4 <= s.size()) {
    EXPECT_EQ(s[at], 0xFF) << at;
    // The stored length counts its own two bytes but not the marker. APP0 stores 0x0010 and takes
    // 18 bytes in all.
    const size_t length = 2 + (size_t{s[at + 2]} << 8 | s[at + 3]);
    l.segments.push_back({s[at + 1], at, length});
    at += length;
    if (l.segments.back().marker == 0xDA) break;
  }
  l.dataStart = at;
  // A 0xFF with its stuffed 0x00 is skipped as a pair, so the scan stops only at a 0xFF followed
  // by something else, or at the end of the stream. In FF 00 FF D9 it steps over the first two
  // bytes and stops at offset 2.
  while (at + 1 < s.size() && !(s[at] == 0xFF && s[at + 1] != 0x00))
    at += s[at] == 0xFF ? 2 : 1;
  l.dataEnd = at;
  return l;
}

Bytes SegmentBytes(const Bytes& s, const Segment& seg) {
  return Bytes(s.begin() + seg.start, s.begin() + seg.start + seg.length);
}

// The stream without its COM segment, whose text is a build setting.
Bytes WithoutComment(const Bytes& s) {
  Bytes out;
  // Binding the segments member keeps the whole temporary Layout alive for the length of the loop.
  for (const Segment& seg : Parse(s).segments) {
    if (seg.marker != 0xFE) {
      const Bytes b = SegmentBytes(s, seg);
      out.insert(out.end(), b.begin(), b.end());
    }
  }
  const Layout l = Parse(s);
  // The copy runs to the end of the stream, so the EOI marker is kept as well as the coded data.
  out.insert(out.end(), s.begin() + l.dataStart, s.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A DHT segment holding one symbol with the code 0.
Bytes OneSymbolDht(uint8_t classAndId, uint8_t symbol) {
  Bytes b(22, 0x00);  // marker, length 20, class and id, 16 counts, 1 symbol
  b[0] = 0xFF;
  b[1] = 0xC4;
  b[3] = 0x14;
  // The high four bits give the class, 0 for DC and 1 for AC, and the low four the table number:
  // 0x11 is AC table 1.
  b[4] = classAndId;
  b[5] = 0x01;  // one code of length 1
  b[21] = symbol;
  return b;
}

// Component 1 uses DC and AC table 0, components 2 and 3 use table 1 of both. The closing 00 3F 00
// puts all 64 coefficients in this one scan.
const Bytes kSos = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                    0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
// The height comes before the width. All three components have the sampling factor 0x11, so chroma
// is kept at full size and an 8 x 8 picture is one block per component. The first component uses
// quantisation table 0, the others table 1.
const Bytes kSof0Of8x8 = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x08, 0x03,
                          0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};

TEST(JpegStream, StartsWithSoiJfifAndTheComment) {
  const Bytes s = Encode(test::SmoothPicture(20, 12), 95);
  const Bytes start = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                       0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFE};
  // SOI takes 2 bytes and APP0 18, so the comment's marker is at 20, its length at 22 and its text
  // at 24. The assertion stops the test before those bytes are read from a shorter stream.
  ASSERT_GT(s.size(), 24u);
  EXPECT_EQ(Bytes(s.begin(), s.begin() + 22), start);
  const std::string_view comment = JpegComment();
  ASSERT_FALSE(comment.empty());
  EXPECT_NE(comment.find("\r\n"), std::string_view::npos);
  EXPECT_EQ((size_t{s[22]} << 8 | s[23]), comment.size() + 2);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(&s[24]), comment.size()), comment);
}

TEST(JpegStream, SegmentsInOrderWithTheirLayout) {
  const Bytes s = Encode(test::NoisePicture(37, 21, 9), 80);
  const Layout l = Parse(s);
  std::vector<uint8_t> markers;
  for (const Segment& seg : l.segments)
    markers.push_back(seg.marker);
  EXPECT_EQ(markers, (std::vector<uint8_t>{0xD8, 0xE0, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4,
                                           0xC4, 0xDA}));
  // Segments up to index 10 are read below, so a wrong number has to end the test here.
  ASSERT_EQ(l.segments.size(), 11u);

  JpegEncoder tables;
  // The quantisation tables depend on the quality alone, so an encoder without a picture can
  // supply them. Q is compared in the order in which it is stored, which therefore has to be the
  // order of the file.
  BuildQuantTables(tables, 80);
  for (int t = 0; t < 2; ++t) {
    Bytes dqt = {0xFF, 0xDB, 0x00, 0x43, static_cast<uint8_t>(t)};
    for (int32_t q : tables.QuantTables[t].Q)
      dqt.push_back(static_cast<uint8_t>(q));
    EXPECT_EQ(SegmentBytes(s, l.segments[3 + t]), dqt);
  }
  // The header holds the true size, 0x15 = 21 rows of 0x25 = 37 pixels, and not one rounded up to
  // whole blocks.
  EXPECT_EQ(SegmentBytes(s, l.segments[5]),
            (Bytes{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x15, 0x00, 0x25, 0x03, 0x01, 0x11, 0x00,
                   0x02, 0x11, 0x01, 0x03, 0x11, 0x01}));
  const uint8_t dhtIds[4] = {0x00, 0x10, 0x01, 0x11};
  for (int i = 0; i < 4; ++i) {
    const Bytes dht = SegmentBytes(s, l.segments[6 + i]);
    EXPECT_EQ(dht[4], dhtIds[i]);
    size_t symbols = 0;
    for (int k = 0; k < 16; ++k)
      symbols += dht[5 + k];
    // Marker, length, class and id, and 16 counts take 21 bytes, followed by one byte for each
    // symbol counted.
    EXPECT_EQ(dht.size(), 2 + 2 + 1 + 16 + symbols);
  }
  EXPECT_EQ(SegmentBytes(s, l.segments[10]), kSos);
  // The first marker after the scan header has to be the final EOI, so the coded data holds no
  // restart markers.
  EXPECT_EQ(l.dataEnd, s.size() - 2);
  EXPECT_EQ(s[s.size() - 2], 0xFF);
  EXPECT_EQ(s[s.size() - 1], 0xD9);
}

// The expected tables come from BuildQuantTables itself, so a change to its values moves both
// sides of the whole-file comparisons, which then check only how the tables are laid out.
Bytes DqtSegments(int quality) {
  JpegEncoder tables;
  BuildQuantTables(tables, quality);
  Bytes out;
  for (int t = 0; t < 2; ++t) {
    const Bytes head = {0xFF, 0xDB, 0x00, 0x43, static_cast<uint8_t>(t)};
    out.insert(out.end(), head.begin(), head.end());
    for (int32_t q : tables.QuantTables[t].Q)
      out.push_back(static_cast<uint8_t>(q));
  }
  return out;
}

// With one block per component there is no earlier DC, so each coded difference is the DC value
// itself.
TEST(JpegStream, WholeFilesOfUniformPictures) {
  const Bytes soiApp0 = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                         0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  const Bytes eoi = {0xFF, 0xD9};
  // Mid grey: every coefficient 0, so each table holds one symbol (DC category 0, EOB) with
  // the code 0, and each block costs 2 bits per component: 000000, padded with 11.
  EXPECT_EQ(WithoutComment(Encode(test::UniformPicture(8, 8, 0x808080), 75)),
            Concat({soiApp0,
                    DqtSegments(75),
                    kSof0Of8x8,
                    OneSymbolDht(0x00, 0),
                    OneSymbolDht(0x10, 0),
                    OneSymbolDht(0x01, 0),
                    OneSymbolDht(0x11, 0),
                    kSos,
                    {0x03},
                    eoi}));
  // Black: the Y DC is -128 (category 8, then the 8 low bits of -129: 01111111), every
  // other coefficient 0: 0 01111111 0 00 00, padded with 11.
  EXPECT_EQ(WithoutComment(Encode(test::UniformPicture(8, 8, 0x000000), 75)),
            Concat({soiApp0,
                    DqtSegments(75),
                    kSof0Of8x8,
                    OneSymbolDht(0x00, 8),
                    OneSymbolDht(0x10, 0),
                    OneSymbolDht(0x01, 0),
                    OneSymbolDht(0x11, 0),
                    kSos,
                    {0x3F, 0x83},
                    eoi}));
}

TEST(JpegStream, QualityOutsideTheRangeIsSeventyFive) {
  const TestPicture p = test::SmoothPicture(24, 16);
  const Bytes at75 = Encode(p, 75);
  for (int quality : {0, 49, 101, -5})
    EXPECT_EQ(Encode(p, quality), at75) << quality;
  // 50 is the lowest quality that is used as given; a different stream shows that it is not
  // replaced by 75 as 49 is.
  EXPECT_NE(Encode(p, 50), at75);
}

TEST(JpegStream, DecodesToTheSourceWithLibjpeg) {
  // Blocks at the right and bottom edges are padded with black, which their coefficients
  // must carry as well: pictures much smaller than a block lose the most.
  struct Case {
    int width, height, quality;
    bool noise;
    // The limits follow the content: noise at quality 65 keeps little of its detail and need only
    // reach 17 dB, while smooth pictures of some size have to reach about 40.
    double minPsnr;  // dB
  } cases[] = {
      {1, 1, 95, false, 24},   {9, 9, 95, false, 40},    {10, 3, 95, false, 36},
      {17, 23, 95, false, 42}, {203, 75, 95, false, 45}, {64, 48, 75, false, 40},
      {64, 48, 50, false, 38}, {96, 40, 100, true, 48},  {96, 40, 65, true, 17},
  };
  for (const Case& c : cases) {
    const TestPicture p = c.noise ? test::NoisePicture(c.width, c.height, 21)
                                  : test::SmoothPicture(c.width, c.height);
    const Bytes s = Encode(p, c.quality);
    test::RgbPicture decoded;
    std::string error;
    ASSERT_TRUE(test::DecodeWithLibjpeg(s, decoded, error))
        << c.width << " x " << c.height << ": " << error;
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    EXPECT_GT(test::Psnr(decoded, p.Pixels(), c.width, c.height), c.minPsnr)
        << c.width << " x " << c.height << " quality " << c.quality;
  }
}

TEST(JpegStream, CodedSizeEstimateExcludesOnlyStuffing) {
  // Noise codes many 0xFF bytes; 200 rows make four bands.
  for (int quality : {100, 75}) {
    const TestPicture p = test::NoisePicture(64, 200, 77);
    // The steps are called one by one and not through Encode, because the same encoder is asked
    // for its statistics after the stream is built.
    JpegEncoder enc;
    enc.JpegWidth = p.width;
    enc.JpegHeight = p.height;
    InitJpegEncoder(enc, quality);
    ASSERT_TRUE(TransformComponents(enc, reinterpret_cast<const uint8_t*>(p.Pixels()), 32));
    ASSERT_TRUE(BuildJpegStream(enc));
    const Bytes s = enc.JpegStream;
    const Layout l = Parse(s);
    size_t stuffed = 0;
    for (size_t i = l.dataStart; i + 1 < l.dataEnd; ++i) {
      if (s[i] == 0xFF) {
        EXPECT_EQ(s[i + 1], 0x00);
        ++stuffed;
      }
    }
    // Without a single stuffed byte the comparison below would pass and prove nothing about
    // stuffing.
    EXPECT_GT(stuffed, 0u);
    // The estimate counts whole bytes, the padded last one included, but not the 0x00 after each
    // 0xFF.
    EXPECT_EQ(GatherStatistics(enc), static_cast<int64_t>(l.dataEnd - l.dataStart - stuffed));
  }
}

// One core or all, and the wide (AVX2) or the narrow forms of the transform: the same bytes,
// for noise, flat areas, gradients and waves, sides that are not multiples of 8 or 16 or of
// a strip, and both depths.
TEST(JpegStream, AnyCoresAndEitherFormGiveTheSameBytes) {
  TestPicture mixed = test::SmoothPicture(300, 260);
  const TestPicture noise = test::NoisePicture(300, 100, 3);
  // Cells are stored row after row, so this overwrites rows 80 to 179 with noise and leaves smooth
  // areas above and below.
  std::copy(noise.cells.begin(), noise.cells.end(), mixed.cells.begin() + 300 * 80);
  const TestPicture pictures[] = {
      mixed,
      test::NoisePicture(131, 67, 8),
      test::UniformPicture(37, 29, 0x123456),
      test::GradientPicture(129, 203),
      test::GradientPicture(5, 3),
      test::SmoothPicture(1, 1),
      test::NoisePicture(260, 9, 4),
  };
  const int cores = WorkerCount();
  // The call returns the setting it replaces, which is needed to restore it after the loop.
  const bool wideBefore = UseWideVectors(true);
  for (const TestPicture& p : pictures) {
    const std::vector<uint8_t> rows24 = test::Rows24(p);
    for (int bits : {32, 24}) {
      const void* pixels = bits == 32 ? static_cast<const void*>(p.Pixels()) : rows24.data();
      // Each depth starts a new reference, so the 32-bit and 24-bit streams are not compared with
      // each other.
      Bytes reference;
      // Run 0 is narrow on one core, run 1 narrow on several, run 2 wide on one and run 3 wide on
      // several.
      for (int run = 0; run < 4; ++run) {
        const bool wide = run >= 2;
        // At least four workers are requested, so that the work is also divided on a machine with
        // fewer cores.
        const int workers = run % 2 ? std::max(cores, 4) : 1;
        UseWideVectors(wide);
        SetWorkerCount(workers);
        Bytes s;
        ASSERT_TRUE(EncodeJpeg(pixels, p.width, p.height, bits, 95, s).Ok());
        if (run == 0) {
          reference = s;
        } else {
          EXPECT_EQ(s, reference) << p.width << " x " << p.height << ", " << bits << " bits, "
                                  << (wide ? "wide" : "narrow") << " form on " << workers
                                  << " cores";
        }
      }
    }
  }
  SetWorkerCount(cores);
  UseWideVectors(wideBefore);
}

// The hash depends on the order of the bytes as well as their values; the unsigned product wraps
// modulo 2^64 by design.
uint64_t Fnv1a(const Bytes& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes)
    h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// Guards every byte of the stream (the comment aside) against unnoticed change.
TEST(JpegStream, GoldenStream) {
  TestPicture p = test::SmoothPicture(45, 30);
  for (int x = 0; x < 45; ++x)
    p.At(x, 10) = 0xFFFFFF;  // an edge
  const Bytes s = WithoutComment(Encode(p, 90));
  // The size is checked on its own because a differing hash does not tell whether the stream grew
  // or only changed. An intended change of the output needs both constants renewed.
  EXPECT_EQ(s.size(), 897u);
  EXPECT_EQ(Fnv1a(s), 0xe90879aa647f9c3eull);
}

TEST(JpegStream, SidesUpTo65535) {
  // libjpeg decodes sides up to 65500; the frame header holds 65535.
  const TestPicture wide = test::SmoothPicture(65500, 1);
  test::RgbPicture decoded;
  std::string error;
  ASSERT_TRUE(test::DecodeWithLibjpeg(Encode(wide, 75), decoded, error)) << error;
  EXPECT_EQ(decoded.width, 65500);
  EXPECT_EQ(decoded.height, 1);
  const TestPicture tall = test::SmoothPicture(1, 65535);
  const Bytes s = Encode(tall, 75);
  // Segment 5 is the frame header, after SOI, APP0, COM and two DQT. Its height follows the
  // marker, the length and the precision, at bytes 5 and 6.
  const Segment sof0 = Parse(s).segments[5];
  EXPECT_EQ(SegmentBytes(s, sof0)[5], 0xFF);  // height 65535
  EXPECT_EQ(SegmentBytes(s, sof0)[6], 0xFF);

  struct Case {
    int32_t width, height, bitsPerPixel;
    JpegStatus status;
  } cases[] = {
      {65536, 1, 32, JpegStatus::SizeRefused}, {1, 65536, 32, JpegStatus::SizeRefused},
      {0, 5, 32, JpegStatus::SizeRefused},     {5, -1, 32, JpegStatus::SizeRefused},
      {4, 4, 16, JpegStatus::DepthRefused},    {4, 4, 8, JpegStatus::DepthRefused},
  };
  // Sixteen cells cover the 4 x 4 calls only. The 65536 x 1 case relies on the size being refused
  // before a pixel is read.
  const uint32_t cells[16] = {};
  for (const Case& c : cases) {
    // The output starts with known bytes, so that a refused call can be shown to leave it as it
    // was.
    Bytes out = {1, 2, 3};
    const JpegResult r = EncodeJpeg(cells, c.width, c.height, c.bitsPerPixel, 90, out);
    EXPECT_EQ(r.status, c.status) << c.width << " x " << c.height;
    EXPECT_FALSE(r.reason.empty());
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
  }
  Bytes out;
  EXPECT_EQ(EncodeJpeg(nullptr, 4, 4, 32, 90, out).status, JpegStatus::MissingArgument);
  // Depth 0 is 32.
  EXPECT_TRUE(EncodeJpeg(cells, 4, 4, 0, 90, out).Ok());
}

using JpegMainFunction = int32_t (*)(const char*, const void*, int32_t, int32_t, int32_t, int32_t);

TEST(JpegMain, ExportedWithCLinkageAndReportsFailures) {
  // The program exports the entry under its plain name.
  void* symbol = dlsym(RTLD_DEFAULT, "JPEGMAIN");
  ASSERT_NE(symbol, nullptr) << "link the program with qvx_export_jpegmain()";
  const auto entry = reinterpret_cast<JpegMainFunction>(symbol);
  // This also ties the pointer type above to the declaration in the header: if the parameters
  // differed, the comparison would not compile.
  EXPECT_EQ(entry, &JPEGMAIN);

  const test::ScratchFolder folder;
  const TestPicture p = test::SmoothPicture(33, 17);
  const std::string file = folder.File("pano.jpg");
  EXPECT_EQ(entry(file.c_str(), p.Pixels(), 33, 17, 32, 85), 0);
  EXPECT_EQ(test::ReadWholeFile(file), Encode(p, 85));

  const std::string refused = folder.File("wide.jpg");
  // The picture has only 33 x 17 cells, so a width of 70000 must be refused before any are read,
  // and before a file is created.
  EXPECT_EQ(entry(refused.c_str(), p.Pixels(), 70000, 1, 32, 85), 1);
  EXPECT_FALSE(std::filesystem::exists(refused));
  // A plain file in the place of a folder makes the path below impossible to create, whatever
  // rights the user running the test has.
  std::ofstream(folder.File("plain")) << "a file, not a folder";
  const std::string unwritable = folder.File("plain/pano.jpg");
  EXPECT_EQ(entry(unwritable.c_str(), p.Pixels(), 33, 17, 32, 85), 4);
  EXPECT_EQ(entry(nullptr, p.Pixels(), 33, 17, 32, 85), 5);
}

TEST(JpegFile, ReplacesALongerFileAndLeavesNothingElse) {
  const test::ScratchFolder folder;
  const std::string file = folder.File("pano.jpg");
  // The temporary stream is closed at the end of this statement, so all 100000 bytes are on disk
  // before the encoder runs. If the old file were overwritten without being cut, its tail would
  // fail the comparison.
  std::ofstream(file, std::ios::binary) << std::string(100000, 'x');
  const TestPicture p = test::SmoothPicture(16, 16);
  const JpegResult r = WriteJpegFile(file, p.Pixels(), 16, 16, 32, 95);
  ASSERT_TRUE(r.Ok()) << r.reason;
  EXPECT_EQ(test::ReadWholeFile(file), Encode(p, 95));
  // Any helper file left beside the picture would make this count 2.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(JpegFile, FolderThatCannotHoldTheFile) {
  const test::ScratchFolder folder;
  std::ofstream(folder.File("plain")) << "a file, not a folder";
  const TestPicture p = test::SmoothPicture(8, 8);
  const JpegResult r = WriteJpegFile(folder.File("plain/pano.jpg"), p.Pixels(), 8, 8, 32, 95);
  EXPECT_EQ(r.status, JpegStatus::FileNotWritten);
  // The reason has to contain the path, so that a user can see which place could not be written.
  EXPECT_NE(r.reason.find(folder.File("plain")), std::string::npos) << r.reason;
}

}  // namespace
}  // namespace qvx
