/*
 * Tests the unwrapping of a round logo into a rectangular band, from the size arithmetic and the
 * pixel mapping up to the JPEG written to disk. The conversion tests fill the global source
 * buffer, run the whole conversion, then inspect the band left in global state, the file, or the
 * reported reason. The last tests skip the files and hand hand-built jobs straight to the
 * resampler, which picks its method from a global mode, so that mode is set before each call and
 * put back to 0 after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "converter/converter_state.h"
#include "converter/logo_band.h"
#include "engine/remap.h"
#include "engine/state.h"
#include "tests/converter/converter_fixture.h"
#include "tests/support/libjpeg_decode.h"
#include "tests/support/recording_host.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

TEST(BandSizes, FollowTheSourceHeight) {
  // A height of 500 gives R = 500 / 2 = 250, and a full turn of 2 x pi x 500 = 3141.59 columns is
  // cut to 3141, which is already odd.
  const BandSizes z = BandSizesFor(500);
  EXPECT_EQ(z.R, 250);
  EXPECT_EQ(z.N, 3141) << "one column per 1/500 radian over a full turn, odd last index";
  EXPECT_EQ(z.S, 327);
}

// The unwrap pass's destination offsets of band pixel (x, y).
SourceOffset UnwrapOffsetOf(int x, int y) {
  // The sizes are global state, so they are set here before the mapping is called; the test does
  // not depend on another one having run a conversion first.
  Band.Sizes = BandSizesFor(500);
  // The mapping takes positions relative to the band's middle: cx = 1570.5 and cy = 124.5, so
  // pixel (4, 4) goes in as (-1566.5, -120.5).
  const float cx = 3142 / 2.0f - 0.5f, cy = 250 / 2.0f - 0.5f;
  return MapBandPixelToDisc(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
}

// Column x stands for the angle (x - 4) / 500 and row y for the radius y - 3.5, rounded half to
// even: row 104 gives 100.5 and so 100, row 249 gives 245.5 and so 246. Offsets come out as whole
// numbers, which is why floats can be compared exactly.
TEST(MapBandPixelToDisc, UnwrapsTheDiscByAngleAndRadius) {
  struct Case {
    int x, y;
    float ox, oy;
    const char* why;
  } cases[] = {
      {4, 4, 0.0f, 0.0f, "angle 0 and radius 4 - 3.5 = 0.5, which goes to the even 0: the centre"},
      {4, 104, 0.0f, 100.0f, "angle 0 runs along the row axis (cos 1)"},
      {789, 104, 100.0f, 0.0f, "column 789 is angle 1.57, a quarter turn: along the column axis"},
      {4, 0, 0.0f, -4.0f, "row 0 is radius -3.5 to -4: across the centre"},
      {4, 249, 0.0f, 246.0f, "the top row stays 246 pixels out, inside the picture"},
      {2511, 174, -162.0f, 51.0f,
       "angle 5.014, radius 170: cos x radius lies just above 50.5, where the float "
       "cosine's product fell just below it"},
  };
  for (const Case& c : cases) {
    const SourceOffset o = UnwrapOffsetOf(c.x, c.y);
    EXPECT_EQ(o.ox, c.ox) << c.why;
    EXPECT_EQ(o.oy, c.oy) << c.why;
  }
}

class LogoBandTest : public ConverterTest {
 protected:
  ScratchFolder folder;
};

TEST_F(LogoBandTest, UniformLogoGivesAUniformBandOfTheFileSize) {
  // Any blend of equal pixels gives the same colour, so exact equality holds whatever the sampling
  // positions; the colour is not zero, so an unwritten pixel would show.
  constexpr uint32_t kColour = 0x00C81E5A;
  SetSource([](int, int) { return kColour; });
  const std::string path = folder.File("band.jpg");
  ASSERT_TRUE(ConvertSourceToBandFile(path).Ok());

  // Every written pixel was sampled from the logo: none kept the zero of allocation.
  ASSERT_EQ(Band.LogoBand.Width(), 3138);
  for (int y = 0; y < 322; ++y)
    for (int x = 0; x < 3138; ++x)
      ASSERT_EQ(Band.LogoBand.At(x, y), kColour) << "band pixel " << x << ", " << y;

  // JPEG is lossy, so the decoded file is held to a signal-to-noise ratio, while the band in
  // memory had to match exactly.
  RgbPicture file;
  std::string error;
  ASSERT_TRUE(DecodeWithLibjpeg(ReadWholeFile(path), file, error)) << error;
  EXPECT_EQ(file.width, 3138);
  EXPECT_EQ(file.height, 322);
  EXPECT_GT(Psnr(file, Band.LogoBand.FirstPixel(), 3138, 322), 40.0) << "quality 80";
}

TEST_F(LogoBandTest, BandRowsRunFromTheCentreToTheRimAndColumnsAroundIt) {
  // A logo whose red is the distance from the centre and whose green the quadrant.
  SetSource([](int c, int r) {
    // 249.5 is the midpoint of the indices 0 to 499. Corners lie up to 352 pixels out, so the
    // radius is capped at 255 to stay within the red byte.
    const double dx = c - 249.5, dy = r - 249.5;
    const int radius = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    const int quadrant = (dx >= 0 ? 1 : 0) + (dy >= 0 ? 2 : 0);
    return static_cast<uint32_t>(std::min(radius, 255) << 16 | (quadrant * 60) << 8);
  });
  ASSERT_TRUE(ConvertSourceToBandFile(folder.File("band.jpg")).Ok());
  auto radius_at = [](int x, int y) { return static_cast<int>(Band.LogoBand.At(x, y) >> 16); };
  EXPECT_LE(radius_at(1000, 0), 6) << "the first row is next to the disc centre";
  EXPECT_NEAR(radius_at(1000, 321), 243, 3) << "the top row is close to the rim";
  EXPECT_LT(radius_at(1000, 100), radius_at(1000, 200));
  // The mirror: band column j holds angle (3136 - j) / 500, so the angle falls from left
  // to right and a quarter turn is 785 columns.
  const uint32_t quadrant_left = (Band.LogoBand.At(100, 200) >> 8) & 255;
  // Column 100 holds angle 3036 / 500 = 6.07 and column 885 holds 2251 / 500 = 4.50, on either
  // side of 3/2 pi = 4.71, so they fall in different quadrants.
  const uint32_t quadrant_quarter_on = (Band.LogoBand.At(100 + 785, 200) >> 8) & 255;
  EXPECT_NE(quadrant_left, quadrant_quarter_on);
}

TEST_F(LogoBandTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  SetSource([](int, int) { return 0x00FFFFFFu; });
  const std::string path = folder.File("missing/band.jpg");
  const JpegResult result = ConvertSourceToBandFile(path);
  EXPECT_FALSE(result.Ok());
  EXPECT_FALSE(result.reason.empty());
  EXPECT_FALSE(platform::FileExists(path));

  // A named pipe or a link to a device under the band's name stays, and the reason says
  // what it is.
  const std::string pipe = folder.File("pipe.jpg"), device = folder.File("null.jpg");
  // Nothing reads from this pipe, so an ordinary blocking open for writing would wait forever; the
  // refusal has to come before that.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const std::string special = LinkToSpecialFile(device);
  const std::string kind =
      std::filesystem::is_character_file(special) ? "a character device" : "a named pipe";
  for (const auto& [file, cause] :
       {std::pair<std::string, std::string>{pipe, "is a named pipe, not a file"},
        std::pair<std::string, std::string>{device, kind + ", not a file"}}) {
    const JpegResult refused = ConvertSourceToBandFile(file);
    EXPECT_FALSE(refused.Ok()) << file;
    EXPECT_NE(refused.reason.find(cause), std::string::npos) << refused.reason;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  // Reading the link itself, not what it leads to, shows that it was not replaced by a regular
  // file.
  EXPECT_EQ(std::filesystem::read_symlink(device), special);
}

// A picture of random colours, and a destination pre-filled with a marker so that
// unwritten pixels show.
struct Pictures {
  PixelImage source, converter, engine;
};
void MakePictures(Pictures& p, int sw, int sh, int dw, int dh) {
  // The seed depends only on the case's sizes, so a failing case repeats with the same colours.
  std::mt19937 random(sw * 131 + dh);
  ASSERT_TRUE(p.source.Allocate(sw, sh, 0, 0));
  // The top byte stays clear, so no source pixel can equal the marker 0xAB123456.
  for (int r = 0; r < sh; ++r)
    for (int c = 0; c < sw; ++c)
      p.source.At(c, r) = random() & 0x00FFFFFFu;
  for (PixelImage* d : {&p.converter, &p.engine}) {
    ASSERT_TRUE(d->Allocate(dw, dh, 0, 0));
    for (int r = 0; r < dh; ++r)
      for (int c = 0; c < dw; ++c)
        d->At(c, r) = 0xAB123456u;
  }
}
// The record is filled by position, destination first and source second, and points into both
// pictures, which must outlive the job.
RemapJobRecord JobFor(PixelImage& dst, const PixelImage& src, float scale) {
  return {dst.Width(),       dst.Height(),     dst.StrideBytes(),
          dst.FirstPixel(),  src.Width(),      src.Height(),
          src.StrideBytes(), src.FirstPixel(), scale};
}

TEST_F(LogoBandTest, UniformScaleIsTheStitchersModeFourBitForBit) {
  RecordingHost host;
  SetHost(&host);
  ResetEngineState();
  struct Case {
    int sw, sh, dw, dh;
    float scale;
  } cases[] = {{500, 500, 3138, 322, 0.37f},
               {97, 61, 210, 133, 0.4619f},
               {64, 64, 64, 64, 1.0f},
               {300, 40, 900, 120, 0.3333f}};
  for (const Case& c : cases) {
    Pictures p;
    MakePictures(p, c.sw, c.sh, c.dw, c.dh);
    Band.BandProjectionMode = kBandUniformScale;
    // Converter and engine each get their own destination but the same source and scale. Both
    // destinations start with the same marker, so the byte comparison also catches a pixel that
    // only one of them writes.
    ResampleByMode(JobFor(p.converter, p.source, c.scale));
    Band.BandProjectionMode = 0;
    Engine.ProjectionMode = kProjectUniformScale;
    RemapImage(JobFor(p.engine, p.source, c.scale));
    Engine.ProjectionMode = 0;
    ASSERT_EQ(
        0, std::memcmp(p.converter.FirstPixel(), p.engine.FirstPixel(), p.engine.CellCount() * 4))
        << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
  }
  // The host is a local of this test, so the global pointer to it is cleared before it goes out of
  // scope.
  SetHost(nullptr);
}

TEST_F(LogoBandTest, UnknownModesWriteNothing) {
  for (int mode : {0, 3, 5, -1}) {
    Pictures p;
    MakePictures(p, 40, 40, 30, 30);
    Band.BandProjectionMode = mode;
    ResampleByMode(JobFor(p.converter, p.source, 1.0f));
    Band.BandProjectionMode = 0;
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 30; ++c)
        ASSERT_EQ(p.converter.At(c, r), 0xAB123456u) << "mode " << mode;
  }
}

}  // namespace
}  // namespace qvx::test
