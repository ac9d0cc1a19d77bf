// A replay file (.kobirec): what the game was told during a session, as
// small text, and reading it back with a clear word for each damage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kobi {

// The layout of the file.
inline constexpr int kReplayFormat = 1;
// Raised whenever the game, told the same things, would do something else:
// a replay of another behaviour would play wrongly, so it is refused.
inline constexpr int kGameBehaviour = 1;
// Larger files are refused unread (about a hundred hours of play).
inline constexpr size_t kLargestReplayFile = 64u << 20;
inline constexpr std::string_view kReplayFirstLine = "KOBI replay";

// What the game was told at one wake from a wait: the clock's advance and
// the input that had come.
struct ReplayEvent {
  int64_t advance_ms = 0;
  std::vector<std::string> keys;     // key texts, as TakeKeyText gives them
  std::optional<MouseSample> mouse;  // when the mouse changed
  bool quit = false;                 // the window was closed or a signal came
  bool screenshot = false;           // the player's screenshot key
};

struct ReplayHeader {
  std::string version;              // the program that recorded
  std::string date;                 // local time when the recording began
  std::vector<std::string> boards;  // "8x8", each board played, in order
  bool has_mouse = true;
  int64_t start_ms = 0;  // the clock when the recording began
  // The settings file as it was when the recording began; none: there was none.
  std::optional<std::string> settings;
  // The events before this one are run through unseen: a best time's
  // replay shows only its game.
  int64_t show_from = 0;
};

struct Replay {
  ReplayHeader header;
  std::vector<ReplayEvent> events;
};

// The file's head, up to and with the "events" line.
std::string FormatReplayHeader(const ReplayHeader& header, int64_t event_count);
// One event's line, with its newline.
void AppendReplayEvent(std::string& text, const ReplayEvent& event);
inline constexpr std::string_view kReplayLastLine = "end\n";

// Reads a replay from its text; the reason, for the player, when it cannot.
std::optional<std::string> ParseReplay(std::string_view text, Replay& replay);
// Reads the file: "FILE: what is wrong" when it cannot be played.
std::optional<std::string> ReadReplayFile(const std::filesystem::path& file, Replay& replay);

}  // namespace kobi
