// The speaker's tones as samples: square waves of their frequency and
// length, silence where a tone cannot be played, no drift over a long tune.
#include "platform/tone_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kobi {
namespace {

int SignChanges(const std::vector<int16_t>& samples) {
  int changes = 0;
  for (size_t i = 1; i < samples.size(); ++i) changes += (samples[i] < 0) != (samples[i - 1] < 0);
  return changes;
}

TEST(ToneGeneratorTest, ToneIsASquareWaveOfItsFrequencyAndLength) {
  ToneGenerator tones(kSampleRate);
  std::vector<int16_t> samples;
  tones.Append(440, 0.5, samples);
  ASSERT_EQ(samples.size(), 22050u);
  // 440 periods a second: two sign changes each, the last one past the end.
  EXPECT_EQ(SignChanges(samples), 439);
  for (int16_t sample : samples) ASSERT_TRUE(sample == kToneAmplitude || sample == -kToneAmplitude);
}

TEST(ToneGeneratorTest, SilenceAndUnplayableTonesAreQuiet) {
  for (int hz : {0, -5, kSampleRate / 2, 32767}) {
    SCOPED_TRACE(hz);
    ToneGenerator tones(kSampleRate);
    std::vector<int16_t> samples;
    tones.Append(hz, 0.1, samples);
    EXPECT_EQ(samples.size(), 4410u);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), 4410);
  }
}

TEST(ToneGeneratorTest, LongTuneDoesNotDriftFromItsDuration) {
  // 542.43 samples a tone: dropping the fraction would lose 430 samples.
  ToneGenerator tones(kSampleRate);
  std::vector<int16_t> samples;
  for (int note = 0; note < 1000; ++note) tones.Append(note % 2 ? 784 : 0, 0.0123, samples);
  EXPECT_NEAR(static_cast<double>(samples.size()), 542430.0, 1.0);
}

}  // namespace
}  // namespace kobi
