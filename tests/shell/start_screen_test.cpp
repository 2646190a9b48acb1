/*
 * Drives the start dialog's animation by calling its tick function directly with no window, then
 * reads the results from the shared StartScreen state. Each test resets that state first, because
 * the pulse and its direction carry over between ticks. The picture test also seeds the random
 * generator, so its run can be repeated exactly.
 */
#include "shell/start_screen.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

void Ticks(int n) {
  for (int i = 0; i < n; ++i)
    AnimateStartDialog(ui::kNoWindow);
}

TEST(StartScreenAnimation, LinkPulseStepsEverySixthTickUpTo255AndDownTo0) {
  ResetStartScreenState();
  // Steps are 10 wide and clamp at both ends: 250 goes to 255, 25 steps down leave 5, and the next
  // stops at 0.
  Ticks(6 * 25);
  EXPECT_EQ(StartScreen.LinkPulse, 250);
  Ticks(6);
  EXPECT_EQ(StartScreen.LinkPulse, 255);
  EXPECT_EQ(StartScreen.LinkPulseFalling, 1);
  Ticks(6 * 25);
  EXPECT_EQ(StartScreen.LinkPulse, 5);
  Ticks(5);
  EXPECT_EQ(StartScreen.LinkPulse, 5) << "no step before the sixth tick";
  Ticks(1);
  EXPECT_EQ(StartScreen.LinkPulse, 0);
  Ticks(6);
  EXPECT_EQ(StartScreen.LinkPulse, 10);
}

// A picture whose every cell holds its own number + 1, and the same as its snapshot.
void NumberedTitle() {
  ResetStartScreenState();
  StartScreen.TitlePicture.resize(kTitleWidth * kTitleRows);
  StartScreen.TitleSnapshot.assign(kTitleWidth * kSnapshotRows, 0);
  for (size_t n = 0; n < StartScreen.TitlePicture.size(); ++n)
    StartScreen.TitlePicture[n] = StartScreen.TitleSnapshot[n] = static_cast<uint32_t>(n + 1);
  StartScreen.Random.seed(3);
}

TEST(StartScreenAnimation, JitterCopiesOnlyTheStartingValueOfANeighbourCell) {
  NumberedTitle();
  Ticks(1);
  const std::vector<uint32_t> first = StartScreen.TitlePicture;
  int changed = 0;
  for (int n = 0; n < kTitleWidth * kTitleRows; ++n) {
    const uint32_t v = first[n];
    if (v == static_cast<uint32_t>(n + 1)) continue;
    ++changed;
    // Subtracting 1 first keeps column 320 in its own row: n = 640 gives r = 1, c = 320.
    const int r = (n - 1) / 320, c = n - 320 * r;  // cell 320 r + c, c = 1..320
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 200);
    if (v == 0xDF6323 || v == 0xEE8D1C) {
      EXPECT_LE(r, 88) << "streaks lie in rows 1..88";
      continue;
    }
    // Snapshot cell k holds k + 1, so n came from the cell to the left and n - 320 from cell n -
    // 321, up and left.
    EXPECT_TRUE(v == static_cast<uint32_t>(n) || v == static_cast<uint32_t>(n - 320))
        << "cell " << n << " took " << v;
    EXPECT_FALSE(c < 100 && r > 170) << "the lower left corner is never refreshed";
  }
  EXPECT_GT(changed, 1000);

  NumberedTitle();
  Ticks(1);
  EXPECT_EQ(StartScreen.TitlePicture, first) << "the same seed draws the same animation";
}

}  // namespace
}  // namespace qvx
