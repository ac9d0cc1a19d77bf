// Checking a replay: played with no window at full speed, what it holds
// (a won game and its time, a lost one, none) and facts a reader can judge
// it by: the clicks and keys it took and the shortest gap between two.
#pragma once

#include <filesystem>
#include <string>

#include "replay/replay_file.h"

namespace kobi {

struct ReplayVerdict {
  bool won = false;
  // One line: "won Easy Game in 23 s, name Ann, 2027-01-04; 35 clicks, ...".
  std::string line;
};

// Plays `replay` from its own settings (the title's pictures, if it begins
// at the title, from `pictures`) and says what it holds.
ReplayVerdict VerifyReplay(const Replay& replay, const std::filesystem::path& pictures);

}  // namespace kobi
