#include "shell/options_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qvx {
namespace {

struct NumberCase {
  const char* text;
  float value;     // ReadOptionsNumber
  int32_t offset;  // ReadOffsetField
  float distance;  // ReadDistanceField
  float lens;      // ReadLensField
};

// Only sign, digits, point and exponent make a number; what a C library's float reader
// would also take ("nan", "inf", hexadecimal, out of range) reads as 0 and is clamped.
TEST(OptionsNumbersTest, ReadsTheLongestLeadingNumberAndClampsEachField) {
  const NumberCase cases[] = {
      {"", 0.0f, 0, 0.8f, 0.0f},
      {"  -12.5x", -12.5f, -12, 0.8f, -12.5f},
      {".5", 0.5f, 0, 0.8f, 0.5f},
      {"1e", 1.0f, 1, 1.0f, 1.0f},
      {"2e+x", 2.0f, 2, 1.2f, 2.0f},
      {"1.5e1", 15.0f, 15, 1.2f, 15.0f},
      {"+7", 7.0f, 7, 1.2f, 7.0f},
      {"nan", 0.0f, 0, 0.8f, 0.0f},
      {"inf", 0.0f, 0, 0.8f, 0.0f},
      {"-infinity", 0.0f, 0, 0.8f, 0.0f},
      {"0x10", 0.0f, 0, 0.8f, 0.0f},
      {"1e999", 0.0f, 0, 0.8f, 0.0f},
      {"-1e39", 0.0f, 0, 0.8f, 0.0f},
      {"-", 0.0f, 0, 0.8f, 0.0f},
      {".", 0.0f, 0, 0.8f, 0.0f},
      {"150", 150.0f, 100, 1.2f, 150.0f},
      {"-100.5", -100.5f, -100, 0.8f, -100.5f},
      {"12.5", 12.5f, 12, 1.2f, 12.5f},
      {"13.5", 13.5f, 14, 1.2f, 13.5f},
      {"1.5", 1.5f, 2, 1.2f, 1.5f},
      {"0.5", 0.5f, 0, 0.8f, 0.5f},
      {"3", 3.0f, 3, 1.2f, 3.0f},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(ReadOptionsNumber(c.text), c.value);
    EXPECT_EQ(ReadOffsetField(c.text), c.offset);
    EXPECT_EQ(ReadDistanceField(c.text), c.distance);
    EXPECT_EQ(ReadLensField(c.text), c.lens);
    EXPECT_TRUE(std::isfinite(ReadLensField(c.text)));
  }
  // The bounds are the 32-bit floats nearest to 1.2 and 0.8.
  EXPECT_EQ(static_cast<double>(ReadDistanceField("1.5")), 1.2000000476837158203125);
  EXPECT_EQ(static_cast<double>(ReadDistanceField("0.5")), 0.800000011920928955078125);
  EXPECT_EQ(ReadAngleField("-5"), -2.0f);
  EXPECT_EQ(ReadAngleField("0.25"), 0.25f);
}

TEST(OptionsNumbersTest, ShowsFloatsWithThreeDecimals) {
  EXPECT_EQ(FormatOptionsFloat(1.02f), "1.020");
  EXPECT_EQ(FormatOptionsFloat(0.967f), "0.967");
  EXPECT_EQ(FormatOptionsFloat(0.0f), "0.000");
  EXPECT_EQ(FormatOptionsFloat(-1.5f), "-1.500");
  EXPECT_EQ(FormatOptionsFloat(12.34567f), "12.346");
}

}  // namespace
}  // namespace qvx
