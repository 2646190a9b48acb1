#include "converter/logo_source.h"

#include <gtest/gtest.h>

#include <string>

#include "converter/converter_dialog.h"
#include "converter/converter_state.h"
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
  EXPECT_EQ(LoadLogoSource(folder.Path(), "broken.jpg"), " Cannot read the image: broken.jpg");
  EXPECT_EQ(Converter.SourceWidth, 480) << "not the previous picture's 500";
  EXPECT_TRUE(BufferIsZero());
  EXPECT_EQ(LoadLogoSource(folder.Path(), "gone.jpg"), " Cannot read the image: gone.jpg");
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
