// The tones as samples and on SDL's dummy sound device.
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

int SignChanges(const std::vector<int16_t>& samples) {
  int changes = 0;
  for (size_t i = 1; i < samples.size(); ++i) changes += (samples[i] < 0) != (samples[i - 1] < 0);
  return changes;
}

TEST(SdlSoundTest, ToneIsASquareWaveOfItsFrequencyAndLength) {
  ToneGenerator tones(kSampleRate);
  std::vector<int16_t> samples;
  tones.Append(440, 0.5, samples);
  ASSERT_EQ(samples.size(), 22050u);
  // 440 periods a second: two sign changes each, the last one past the end.
  EXPECT_EQ(SignChanges(samples), 439);
  for (int16_t sample : samples) ASSERT_TRUE(sample == kToneAmplitude || sample == -kToneAmplitude);
}

TEST(SdlSoundTest, SilenceAndUnplayableTonesAreQuiet) {
  for (int hz : {0, -5, kSampleRate / 2, 32767}) {
    SCOPED_TRACE(hz);
    ToneGenerator tones(kSampleRate);
    std::vector<int16_t> samples;
    tones.Append(hz, 0.1, samples);
    EXPECT_EQ(samples.size(), 4410u);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), 4410);
  }
}

TEST(SdlSoundTest, LongTuneDoesNotDriftFromItsDuration) {
  // 542.43 samples a tone: dropping the fraction would lose 430 samples.
  ToneGenerator tones(kSampleRate);
  std::vector<int16_t> samples;
  for (int note = 0; note < 1000; ++note) tones.Append(note % 2 ? 784 : 0, 0.0123, samples);
  EXPECT_NEAR(static_cast<double>(samples.size()), 542430.0, 1.0);
}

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
