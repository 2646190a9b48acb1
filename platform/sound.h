// sound: WAV images played from memory on SDL2's audio output.
//
// One channel: a new sound cuts off the one still playing. A sound plays asynchronously
// (the call returns at once), synchronously (the call returns when it has finished) or
// looped until another sound or StopSound. Without an audio device, or with data that
// is not a WAV image SDL can read, nothing plays and nothing waits. The audio device is
// opened on the first sound (SDL_AUDIODRIVER chooses the driver; tests use "dummy").
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qvx::platform {

enum class PlayMode { Async, Sync, Loop };

// Plays `wav`; false when nothing plays (no device, unreadable data). Empty data stops
// the sound that is playing, as does StopSound.
bool PlayWav(std::span<const uint8_t> wav, PlayMode mode);
// The WAV resource of that name and type (platform/resources.h); a missing resource
// stops the sound that is playing.
bool PlaySoundResource(std::string_view name, std::string_view type, PlayMode mode);
void StopSound();
bool SoundPlaying();
// Closes the audio device (the next sound opens it again).
void ShutdownSound();

}  // namespace qvx::platform
