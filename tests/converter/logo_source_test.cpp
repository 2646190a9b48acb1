#include "converter/logo_source.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/converter_dialog.h"
#include "converter/converter_state.h"
#include "platform/files.h"
#include "tests/codecs/codec_fixtures.h"
#include "tests/converter/converter_fixture.h"
#include "tests/support/scratch_folder.h"

namespace qvx::test {
namespace {

bool BufferIsZero() {
  const PixelImage& b = Converter.LogoSourceBuffer;
  for (size_t i = 0; i < b.CellCount(); ++i)
    if (b.FirstPixel()[i] != 0) return false;
  return true;
}

class LogoSourceTest : public ConverterTest {
 protected:
  // Loads a good logo, then the file `name`: it is refused with `message`, as a wrong size
  // is, and nothing of the good logo stays.
  void ExpectRefusedAfterAGoodLogo(const char* name, const std::string& message) {
    WriteFile(folder.File("good.jpg"), UniformLogoJpeg(500, 500, 0x00FF0000));
    ASSERT_EQ(LoadLogoSource(folder.Path(), "good.jpg"), "");
    EXPECT_EQ(LoadLogoSource(folder.Path(), name), message);
    EXPECT_EQ(Converter.SourceWidth, 480) << name;
    EXPECT_TRUE(BufferIsZero()) << name;
  }

  ScratchFolder folder;
};

TEST_F(LogoSourceTest, ASquareLogoIsCopiedTopRowFirst) {
  // Red is the row counted from the bottom, green the column (both kept apart from the
  // JPEG's small errors by steps of 50).
  WriteFile(folder.File("logo.jpg"), LogoJpeg(500, 500, [](int c, int r) {
              return static_cast<uint32_t>((r / 100 * 50) << 16 | (c / 100 * 50) << 8);
            }));
  EXPECT_EQ(LoadLogoSource(folder.Path(), "logo.jpg"), "");
  EXPECT_EQ(Converter.SourceWidth, 500);
  EXPECT_EQ(Converter.SourceHeight, 500);
  EXPECT_EQ(Converter.PreviewBitmapInfo.Width, 500);
  EXPECT_EQ(Converter.PreviewBitmapInfo.Height, -500) << "top-down rows";
  auto red = [](int c, int r) {
    return static_cast<int>(Converter.LogoSourceBuffer.At(c, r) >> 16);
  };
  auto green = [](int c, int r) {
    return static_cast<int>((Converter.LogoSourceBuffer.At(c, r) >> 8) & 255);
  };
  EXPECT_NEAR(red(50, 50), 200, 3) << "buffer row 0 is the picture's top row";
  EXPECT_NEAR(red(50, 450), 0, 3);
  EXPECT_NEAR(green(450, 50), 200, 3);
  for (int c = 0; c < 500; ++c)
    ASSERT_EQ(Converter.LogoSourceBuffer.At(c, 505), 0u) << "nothing past row 499";
}

TEST_F(LogoSourceTest, OtherSizesAreRefusedWithTheirRealSize) {
  struct Case {
    int width, height;
    const char* message;
  } cases[] = {
      {500, 501, " Inadmissible size of the image: 500x501"},
      {499, 500, " Inadmissible size of the image: 499x500"},
      {800, 700, " Inadmissible size of the image: 800x700"},  // larger than the buffer
      {16, 8, " Inadmissible size of the image: 16x8"},
  };
  for (const Case& c : cases) {
    WriteFile(folder.File("logo.jpg"), UniformLogoJpeg(c.width, c.height, 0x00FFFFFF));
    EXPECT_EQ(LoadLogoSource(folder.Path(), "logo.jpg"), c.message);
    EXPECT_EQ(Converter.SourceWidth, 480) << "the refused size that Convert ignores";
    EXPECT_EQ(Converter.SourceHeight, 480);
    EXPECT_TRUE(BufferIsZero()) << c.message;
  }
}

TEST_F(LogoSourceTest, AFileThatCannotBeDecodedIsRefusedByName) {
  WriteFile(folder.File("good.jpg"), UniformLogoJpeg(500, 500, 0x00FF0000));
  ASSERT_EQ(LoadLogoSource(folder.Path(), "good.jpg"), "");
  WriteFile(folder.File("broken.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
  EXPECT_EQ(LoadLogoSource(folder.Path(), "broken.jpg"),
            " broken.jpg holds no picture data: the file ends before the picture begins");
  WriteFile(folder.File("junk.jpg"), {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'});
  EXPECT_EQ(LoadLogoSource(folder.Path(), "junk.jpg"), " Cannot read the image: junk.jpg");
  EXPECT_EQ(Converter.SourceWidth, 480) << "not the previous picture's 500";
  EXPECT_TRUE(BufferIsZero());
  EXPECT_EQ(LoadLogoSource(folder.Path(), "gone.jpg"), " Cannot read the image: gone.jpg");
}

// Every refusal names the file and its true cause; sizes are judged from the header
// before anything is decoded.
TEST_F(LogoSourceTest, RefusalsOtherThanAnUnreadableFileNameTheirCause) {
  WriteFile(folder.File("bomb.jpg"), JpegClaiming(16000, 16000));
  const std::string bombBytes = std::to_string(platform::FileSize(folder.File("bomb.jpg")));
  WriteFile(folder.File("huge.jpg"), JpegClaiming(65500, 65500));
  WriteFile(folder.File("minus.jpg"), BmpClaimingWidth(-100));
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"bomb.jpg", " bomb.jpg claims 16000 x 16000 pixels in " + bombBytes +
                       " bytes, far more than a picture file of that size can hold"},
      {"huge.jpg", " huge.jpg claims 65500 x 65500 pixels, more than a picture may have"},
      {"minus.jpg", " minus.jpg claims a size of -100 x 3 pixels, which no picture can have"},
  };
  for (const Case& c : cases)
    ExpectRefusedAfterAGoodLogo(c.name, c.message);
}

// A file longer than a logo's can be is refused from its length, unread: a sparse 3 GB
// file (once 8 seconds and 4 GB of memory, then "Cannot read the image") as no picture,
// and a logo followed by as much as no picture, as too large to be a logo.
TEST_F(LogoSourceTest, AFileLongerThanALogosIsRefusedUnread) {
  constexpr uintmax_t kLength = uintmax_t{3} << 30;
  WriteFile(folder.File("sparse.jpg"), {});
  WriteFile(folder.File("tail.jpg"), UniformLogoJpeg(500, 500, 0x00FF0000));
  for (const char* name : {"sparse.jpg", "tail.jpg"})
    std::filesystem::resize_file(folder.File(name), kLength);
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"sparse.jpg", " Cannot read the image: sparse.jpg"},
      {"tail.jpg", " tail.jpg is too large to be a logo: " + std::to_string(kLength) + " bytes"},
  };
  for (const auto& c : cases)
    ExpectRefusedAfterAGoodLogo(c.name, c.message);
}

// Memory that runs out while a picture is read is said as such, not as a file that
// cannot be read. Run in a child under an address-space limit (not with a sanitizer,
// whose own reservations such a limit breaks).
TEST_F(LogoSourceTest, RunningOutOfMemoryIsToldAsSuch) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit does not work under a sanitizer";
#endif
  // Not a PixelImage: a released PixelImage block is kept for the next picture, which
  // would then find its memory without asking for more.
  std::vector<uint32_t> grey(size_t{4000} * 4000, 0x00808080);
  WriteFile(folder.File("big.jpg"), EncodeWithLibjpeg(PixelView{grey.data(), 4000, 4000, 4000}));
  grey = {};
  const std::string expected =
      " big.jpg cannot be decoded: there is not enough memory for a picture of 4000 x 4000 "
      "pixels";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (24 << 20);
    const rlimit asLimit{limit, limit};
    if (setrlimit(RLIMIT_AS, &asLimit) != 0) _exit(3);
    const std::string message = LoadLogoSource(folder.Path(), "big.jpg");
    if (message != expected) std::fprintf(stderr, "%s\n", message.c_str());
    _exit(message == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the load must not abort";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another message, 3: no limit";
}

// A picture whose data end early is accepted, as the stitcher accepts a damaged shot, but
// marked so that "Convert" warns before the band is made: one cut short, and one whose
// header claims 500 x 500 over the data of 63 x 63.
TEST_F(LogoSourceTest, ADamagedPictureIsAcceptedAndMarked) {
  const std::vector<uint8_t> full =
      LogoJpeg(500, 500, [](int c, int r) { return static_cast<uint32_t>(c * 7919 ^ r * 104729); });
  WriteFile(folder.File("cut.jpg"), std::vector<uint8_t>(full.begin(), full.begin() + 3000));
  std::vector<uint8_t> small = LogoJpeg(63, 63, [](int c, int r) { return uint32_t(c * r); });
  for (size_t i = 2; i + 8 < small.size(); ++i) {
    if (small[i] == 0xFF && small[i + 1] == 0xC0) {
      small[i + 5] = small[i + 7] = 500 >> 8;
      small[i + 6] = small[i + 8] = 500 & 255;
      break;
    }
  }
  WriteFile(folder.File("claims.jpg"), small);
  WriteFile(folder.File("whole.jpg"), full);
  for (const char* name : {"cut.jpg", "claims.jpg"}) {
    EXPECT_EQ(LoadLogoSource(folder.Path(), name), "") << name;
    EXPECT_TRUE(Converter.SourceDamaged) << name;
    EXPECT_EQ(Converter.SourcePath, folder.File(name));
    EXPECT_EQ(LoadLogoSource(folder.Path(), "whole.jpg"), "");
    EXPECT_FALSE(Converter.SourceDamaged);
  }
  EXPECT_EQ(DamagedSourceText("/logos/cut.jpg"),
            "\"/logos/cut.jpg\" is damaged: its picture data end early or are broken, so part "
            "of the picture is missing.");
}

TEST_F(LogoSourceTest, ANameInCapitalsOpensUnderItsListedSpelling) {
  WriteFile(folder.File("LOGO.JPG"), UniformLogoJpeg(500, 500, 0x0000FF00));
  EXPECT_EQ(LoadLogoSource(folder.Path(), "logo.jpg"), "");
  EXPECT_EQ(Converter.SourceWidth, 500);
  EXPECT_NEAR(static_cast<int>((Converter.LogoSourceBuffer.At(250, 250) >> 8) & 255), 255, 2);
}

TEST(BandFileName, AddsTheJpegEndingUnlessPresentInAnyCase) {
  EXPECT_EQ(BandFileName("/tmp/band"), "/tmp/band.jpg");
  EXPECT_EQ(BandFileName("/tmp/band.JPG"), "/tmp/band.JPG");
  EXPECT_EQ(BandFileName("/tmp/band.jpg"), "/tmp/band.jpg");
  EXPECT_EQ(BandFileName("/tmp/band.jpeg"), "/tmp/band.jpeg.jpg");
}

TEST(CompletionText, ShowsTheLast127CharactersWithoutBlanks) {
  const std::string longName = "/" + std::string(200, 'a') + "/band.jpg";
  EXPECT_EQ(CompletionText(longName), longName.substr(longName.size() - 127));
  EXPECT_EQ(CompletionText("  /tmp/band.jpg "), "/tmp/band.jpg");
}

}  // namespace
}  // namespace qvx::test
