// The speaker: the game's tones as queued audio on SDL's sound device.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "sdl/sdl_backend.h"

namespace kobi::sdl {

namespace {

constexpr int kAudioBufferSamples = 512;
constexpr double kQuietBeforeClosing = 5.0;

}  // namespace

void SdlPlatform::OpenSound() {
  std::string failure;
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failure = SDL_GetError();
    } else {
      SDL_AudioSpec wanted{};
      wanted.freq = kSampleRate;
      wanted.format = AUDIO_S16SYS;
      wanted.channels = 1;
      wanted.samples = kAudioBufferSamples;
      SDL_AudioSpec obtained{};
      // No changes allowed: SDL converts to whatever the device plays.
      audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
      if (audio_ == 0) {
        failure = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
    }
  }
  if (audio_ != 0) return;
  // Asked once: a machine without a sound device does not grow one.
  audio_unavailable_ = true;
  std::fprintf(stderr, "KOBI: no sound device (%s); the game plays silently\n", failure.c_str());
}

double SdlPlatform::SoundDeviceClosesAt() const { return sound_ends_ + kQuietBeforeClosing; }

void SdlPlatform::CloseSoundWhenQuiet() {
  if (audio_ == 0 || Clock() < SoundDeviceClosesAt()) return;
  SDL_CloseAudioDevice(audio_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = 0;
  audio_started_ = false;
  tones_ = ToneGenerator(kSampleRate);
}

void SdlPlatform::QueueSound(int hz, double seconds) {
  if (mute_) return;  // the game's waits for its tunes stay as they are
  const double now = Clock();
  sound_ends_ = std::max(sound_ends_, now) + std::max(seconds, 0.0);
  if (audio_ == 0 && !audio_unavailable_) OpenSound();
  if (audio_ == 0) return;
  samples_.clear();
  tones_.Append(hz, seconds, samples_);
  if (!samples_.empty()) {
    SDL_QueueAudio(audio_, samples_.data(), static_cast<Uint32>(samples_.size() * sizeof(int16_t)));
  }
  if (!audio_started_) {
    SDL_PauseAudioDevice(audio_, 0);
    audio_started_ = true;
  }
}

}  // namespace kobi::sdl
