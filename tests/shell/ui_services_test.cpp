/*
 * Checks the button gradient's colours and row bands as pure calculations, then the sound switch
 * through the real player. The sound test changes the global Settings and the player's state, so
 * it stops playback between cases and puts the saved settings back at the end.
 */
#include "shell/ui_services.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/settings_record.h"
#include "platform/sound.h"
#include "shell/start_screen.h"

namespace qvx {
namespace {

TEST(ButtonGradient, RampsFromTheTopColourDown) {
  struct Case {
    uint32_t kind;
    uint32_t top, bottom;
  } cases[] = {
      {kBlueRamp, 0x00C7FF, 0x000038},
      {kGreenRamp, 0x00FF00, 0x003800},
      {kGreyRamp, 0xFFFFFF, 0x383838},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonGradientColour(c.kind, 0), c.top);
    // Band 199 lies 199 levels below the top in each channel that is not already 0: 0xFF - 199 =
    // 0x38, and blue's 0xC7 reaches 0.
    EXPECT_EQ(ButtonGradientColour(c.kind, 199), c.bottom);
  }
  EXPECT_EQ(ButtonGradientColour(0x123456, 0), -1) << "an unknown kind paints nothing";
}

TEST(ButtonGradient, BandsTileTheClientAreaWithoutGaps) {
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(ButtonGradientRows(200, i).top, i) << "200 rows: one row a band";
    EXPECT_EQ(ButtonGradientRows(200, i).bottom, i + 1);
    EXPECT_EQ(ButtonGradientRows(400, i).top, 2 * i);
  }
  for (int height : {7, 21, 23, 150, 199, 333}) {
    SCOPED_TRACE(height);
    EXPECT_EQ(ButtonGradientRows(height, 0).top, 0);
    for (int i = 0; i < 199; ++i)
      EXPECT_EQ(ButtonGradientRows(height, i).bottom, ButtonGradientRows(height, i + 1).top);
    EXPECT_EQ(ButtonGradientRows(height, 199).bottom, height);
  }
  // 150 rows: band height 0.75; rounding halves to even leaves band 2 empty.
  EXPECT_EQ(ButtonGradientRows(150, 1).bottom, 2);
  // Band 2 runs from 1.5 to 2.25, and both edges round to 2.
  EXPECT_EQ(ButtonGradientRows(150, 2).top, ButtonGradientRows(150, 2).bottom);
}

TEST(Sounds, OnlySoundOffOfExactlyOneSilencesThePlayers) {
  // SDL's dummy driver lets playback run without an audio device; it has to be chosen before SDL
  // opens its audio.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const SettingsRecord saved = Settings;
  for (int32_t soundOff : {0, 1, 2}) {
    SCOPED_TRACE(soundOff);
    // A sound left over from the previous pass would otherwise still count as playing when the
    // switch is 1.
    platform::StopSound();
    Settings.SoundOff = soundOff;
    PlayResourceSound("options", "sound5");  // 0.85 s
    EXPECT_EQ(platform::SoundPlaying(), soundOff != 1);
  }
  platform::StopSound();
  PlayStartLoop();
  EXPECT_TRUE(platform::SoundPlaying()) << "the start screen's loop plays whatever the switch";
  platform::StopSound();
  Settings = saved;
}

}  // namespace
}  // namespace qvx
