// Replays on the web page: a replay file the player chose or dropped on the
// page (the page reloads with it), or the one in the page's address (a
// link), plays there instead of a game.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/platform.h"
#include "speech/speech_output.h"

namespace kobi {

// Plays the replay the player chose, or else the page's address holds, and
// gives the run's status; nothing when there is none. Every frame and tone is
// logged for the page (window.kobiReplayLog), as the golden replays compare
// them. The replayed game is announced on `speech` from where the replay
// begins to show.
std::optional<int> PlayChosenReplay(Platform& platform, const std::filesystem::path& pictures, SpeechOutput& speech);

}  // namespace kobi
