// The speaker's square waves as samples.
#pragma once

#include <cstdint>
#include <vector>

namespace kobi {

inline constexpr int kSampleRate = 44100;
inline constexpr int16_t kToneAmplitude = 32767 / 5;

// Square-wave samples for a queue of tones. The fraction of a sample left
// over by one tone is carried to the next, so a long tune keeps its time.
class ToneGenerator {
 public:
  explicit ToneGenerator(int sample_rate) : sample_rate_(sample_rate) {}
  // Appends `seconds` of a `hz` square wave to `out`; hz 0, or one too high
  // for the sample rate, gives silence.
  void Append(int hz, double seconds, std::vector<int16_t>& out);

 private:
  int sample_rate_;
  double owed_samples_ = 0;
};

}  // namespace kobi
