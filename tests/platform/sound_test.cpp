/*
 * Checks playing, looping, stopping and failing of WAV sounds with SDL's dummy audio driver, so no
 * sound hardware is needed. A new request ends the sound before it, even when the request itself
 * fails.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/resources.h"
#include "platform/sound.h"

namespace qvx::platform {
namespace {

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL reads the driver variable when audio starts, so anything already running is shut down
    // first.
    ShutdownSound();
    std::optional<Resource> click = FindResource("mouse", "sound11");
    ASSERT_TRUE(click);
    wav = click->bytes;
  }
  void TearDown() override { ShutdownSound(); }
  // A view that owns nothing: the bytes must outlive the local resource in SetUp.
  std::span<const uint8_t> wav;
};

TEST_F(Sound, AsyncReturnsAtOnceAndANewSoundOrStopEndsIt) {
  ASSERT_TRUE(PlayWav(wav, PlayMode::Loop));
  EXPECT_TRUE(SoundPlaying());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // three lengths of the sound
  EXPECT_TRUE(SoundPlaying());                                 // looped
  ASSERT_TRUE(PlayWav(wav, PlayMode::Async));                  // cuts the loop
  StopSound();
  EXPECT_FALSE(SoundPlaying());
  // The loop gives the failing request below something to silence.
  ASSERT_TRUE(PlaySoundResource("MOUSE", "SOUND11", PlayMode::Loop));
  EXPECT_FALSE(PlaySoundResource("exit", "sound10", PlayMode::Async));  // missing: silence
  EXPECT_FALSE(SoundPlaying());
}

TEST_F(Sound, SyncReturnsWhenTheSoundHasFinished) {
  ASSERT_TRUE(PlayWav(wav, PlayMode::Sync));
  EXPECT_FALSE(SoundPlaying());
}

TEST_F(Sound, UnreadableDataOrNoDeviceIsSilence) {
  // A RIFF/WAVE header with no format or data chunk after it.
  const uint8_t junk[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  ASSERT_TRUE(PlayWav(wav, PlayMode::Loop));
  EXPECT_FALSE(PlayWav(junk, PlayMode::Async));
  EXPECT_FALSE(SoundPlaying());
  EXPECT_FALSE(PlayWav({}, PlayMode::Sync));

  ShutdownSound();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(PlayWav(wav, PlayMode::Sync));
  EXPECT_FALSE(SoundPlaying());
}

}  // namespace
}  // namespace qvx::platform
