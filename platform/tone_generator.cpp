// The speaker's square waves as samples.
#include <algorithm>
#include <cmath>

#include "platform/tone_generator.h"

namespace kobi {

namespace {

// No tone of the game lasts more than a few seconds; this only keeps a
// wild duration from eating the memory.
constexpr double kLongestTone = 60.0;

}  // namespace

void ToneGenerator::Append(int hz, double seconds, std::vector<int16_t>& out) {
  if (!(seconds > 0)) return;
  owed_samples_ += std::min(seconds, kLongestTone) * sample_rate_;
  double whole = std::floor(owed_samples_);
  owed_samples_ -= whole;
  auto count = static_cast<size_t>(whole);

  // At or above half the sample rate a square wave cannot be played; such a
  // tone is out of hearing anyway.
  if (hz <= 0 || 2LL * hz >= sample_rate_) {
    out.insert(out.end(), count, int16_t{0});
    return;
  }
  out.reserve(out.size() + count);
  for (size_t i = 0; i < count; ++i) {
    long long half_periods = static_cast<long long>(i) * 2 * hz / sample_rate_;
    out.push_back(half_periods % 2 == 0 ? kToneAmplitude : static_cast<int16_t>(-kToneAmplitude));
  }
}

}  // namespace kobi
