// The threads that speech runs on beside the game's: they take none of the
// quit signals (the game's thread handles those, and saves), and they are
// left to end with the process when an output never answers.
#pragma once

#include <functional>

namespace kobi {

void StartSpeechThread(std::function<void()> work);

}  // namespace kobi
