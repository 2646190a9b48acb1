#include "platform/sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/resources.h"

namespace qvx::platform {
namespace {

// The one channel: the converted samples of the current sound and where playing is.
// The audio thread reads it under SDL's device lock.
struct SoundState {
  bool opened = false;
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec spec{};
  std::vector<uint8_t> samples;
  size_t position = 0;
  bool loop = false;
  bool playing = false;

  // The audio thread reads this state until the device is closed, so the device closes
  // (and its thread ends) before the state goes away at the program's exit.
  ~SoundState() {
    if (device != 0) SDL_CloseAudioDevice(device);
  }
};
SoundState sound_state;

void FillAudio(void*, Uint8* stream, int length) {
  SoundState& s = sound_state;
  size_t want = static_cast<size_t>(length), done = 0;
  while (done < want && s.playing) {
    if (s.position >= s.samples.size()) {
      if (!s.loop || s.samples.empty()) {
        s.playing = false;
        break;
      }
      s.position = 0;
    }
    size_t n = std::min(want - done, s.samples.size() - s.position);
    std::memcpy(stream + done, s.samples.data() + s.position, n);
    s.position += n;
    done += n;
  }
  if (done < want) std::memset(stream + done, s.spec.silence, want - done);
}

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card the ALSA library, which SDL loads for its ALSA
// driver, writes a screen of errors to standard error before SDL learns that there is
// no device. The program then simply stays silent, so those messages are turned off in
// the library itself (the same library SDL loads; it stays loaded for the handler).
void QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(IgnoreAlsaMessage);
}

bool OpenDevice() {
  SoundState& s = sound_state;
  if (s.opened) return s.device != 0;
  s.opened = true;
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = FillAudio;
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &s.spec, 0);
  if (s.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

// The WAV image converted to the device's format, or nothing when SDL cannot read it.
bool Convert(std::span<const uint8_t> wav, std::vector<uint8_t>& out) {
  SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
  if (!rw) return false;
  SDL_AudioSpec spec{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) return false;
  const SDL_AudioSpec& device = sound_state.spec;
  SDL_AudioCVT cvt;
  int rc = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, device.format,
                             device.channels, device.freq);
  bool ok = rc >= 0;
  if (ok) {
    std::vector<uint8_t> work(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(work.data(), buffer, length);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    ok = rc == 0 || SDL_ConvertAudio(&cvt) == 0;
    if (ok) {
      work.resize(rc == 0 ? length : static_cast<size_t>(cvt.len_cvt));
      out.swap(work);
    }
  }
  SDL_FreeWAV(buffer);
  return ok;
}

}  // namespace

bool PlayWav(std::span<const uint8_t> wav, PlayMode mode) {
  if (wav.empty()) {
    StopSound();
    return false;
  }
  if (!OpenDevice()) return false;
  std::vector<uint8_t> samples;
  if (!Convert(wav, samples)) {
    StopSound();
    return false;
  }
  SoundState& s = sound_state;
  size_t bytesPerSecond =
      static_cast<size_t>(s.spec.freq) * s.spec.channels * (SDL_AUDIO_BITSIZE(s.spec.format) / 8);
  auto duration =
      std::chrono::milliseconds(1000 * samples.size() / std::max<size_t>(1, bytesPerSecond));
  SDL_LockAudioDevice(s.device);
  s.samples.swap(samples);
  s.position = 0;
  s.loop = mode == PlayMode::Loop;
  s.playing = true;
  SDL_UnlockAudioDevice(s.device);
  if (mode == PlayMode::Sync) {
    // The device drains the sound in real time; the wait is bounded by its length.
    auto end = std::chrono::steady_clock::now() + duration + std::chrono::milliseconds(500);
    while (SoundPlaying() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool PlaySoundResource(std::string_view name, std::string_view type, PlayMode mode) {
  std::optional<Resource> resource = FindResource(name, type);
  if (!resource) {
    StopSound();
    return false;
  }
  return PlayWav(resource->bytes, mode);
}

void StopSound() {
  SoundState& s = sound_state;
  if (!s.device) return;
  SDL_LockAudioDevice(s.device);
  s.playing = false;
  s.samples.clear();
  s.position = 0;
  SDL_UnlockAudioDevice(s.device);
}

bool SoundPlaying() {
  SoundState& s = sound_state;
  if (!s.device) return false;
  SDL_LockAudioDevice(s.device);
  bool playing = s.playing;
  SDL_UnlockAudioDevice(s.device);
  return playing;
}

void ShutdownSound() {
  SoundState& s = sound_state;
  if (s.device) {
    SDL_CloseAudioDevice(s.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  s = SoundState();
}

}  // namespace qvx::platform
