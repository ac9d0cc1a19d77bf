// The tones on SDL's dummy sound device.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/tone_generator.h"
#include "sdl/sdl_platform.h"

namespace kobi::sdl {
namespace {

// The tones the game queues reach SDL's (dummy) sound device, playing.
TEST(SdlSoundTest, QueuedTonesReachThePlayingSoundDevice) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::unique_ptr<Platform> platform = CreateSdlPlatform();
  ASSERT_NE(platform, nullptr);
  platform->QueueSound(440, 0.5);
  platform->QueueSound(0, 0.25);
  SDL_AudioDeviceID device = 0;
  for (SDL_AudioDeviceID id = 1; id < 64 && device == 0; ++id)
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) device = id;
  ASSERT_NE(device, 0u) << "no sound device playing";
  // Three quarters of a second of 16-bit mono samples, less what has played since.
  const double queued = SDL_GetQueuedAudioSize(device) / (2.0 * kSampleRate);
  EXPECT_LE(queued, 0.75 + 1e-9);
  EXPECT_GE(queued, 0.6);
}

}  // namespace
}  // namespace kobi::sdl
