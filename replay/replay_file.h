// A replay file (.kobirec): what the game was told during a session, as
// small text, and reading it back with a clear word for each damage.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "replay/run_state.h"

namespace kobi {

// The layout of the file this version writes; the older layout still plays.
inline constexpr int kReplayFormat = 2;
inline constexpr int kOldestReplayFormat = 1;
// Raised whenever the game, told the same things, would do something else:
// a replay of another behaviour would play wrongly, so it is refused.
inline constexpr int kGameBehaviour = 1;
// Larger files are refused unread: some sixteen hours of play with the
// pointer never still, far more of ordinary play. Reading keeps the text
// and little more, so playing one takes about its size in memory.
inline constexpr size_t kLargestReplayFile = 16u << 20;
// The most events a file may stand for (a run of idle waits is one line):
// a few days of waits at the display's pace.
inline constexpr int64_t kMostReplayEvents = 20'000'000;
inline constexpr std::string_view kReplayFirstLine = "KOBI replay";

// What the game was told at one wake from a wait: the clock's advance and
// the input that had come.
struct ReplayEvent {
  int64_t advance_ms = 0;
  // The wait ended at its deadline with nothing new: the clock moved to the
  // deadline's millisecond (advance_ms is not used).
  bool at_deadline = false;
  std::vector<std::string> keys;     // key texts, as TakeKeyText gives them
  std::optional<MouseSample> mouse;  // when the mouse changed
  // Or: the pointer moved by this much from where the game had it, its
  // buttons as they were.
  std::optional<std::array<int, 2>> moved;
  bool quit = false;                 // the window was closed or a signal came
  bool screenshot = false;           // the player's screenshot key
};

struct ReplayHeader {
  int format = kReplayFormat;       // of the file read
  std::string version;              // the program that recorded
  std::string date;                 // local time when the recording began
  std::vector<std::string> boards;  // "8x8", each board played, in order
  bool has_mouse = true;
  int64_t start_ms = 0;  // the clock at the first event
  // The events before this one are run through unseen: a best time's
  // replay shows only its game.
  int64_t show_from = 0;
  // Where the recording begins: at the program's start, with the settings
  // file as it was then (none: there was none), or at a menu, in the state
  // the run had there.
  std::optional<std::string> settings;
  std::optional<RunState> state;
};

struct Replay {
  ReplayHeader header;
  // The event lines as the file has them; ReplayEvents reads them.
  std::string event_lines;
  int64_t line_count = 0;
  int64_t event_count = 0;
};

// The events of a replay one at a time, read from its lines as they are
// needed, so that a replay in memory is little more than its text.
class ReplayEvents {
 public:
  explicit ReplayEvents(const Replay& replay);
  // The next event; false after the last.
  bool Next(ReplayEvent& event);

 private:
  const Replay& replay_;
  size_t at_ = 0;
  ReplayEvent repeated_;
  int64_t repeats_left_ = 0;
};

// Writes events as lines: one line for a run of the same event, a short
// form for a pointer that only moved. The recorder and the fuzzer share it.
class EventLineWriter {
 public:
  // Adds the event; any lines it ends are appended to `done`. With `known`,
  // the mouse as the game had it before, a mouse that only moved a little
  // is written as the move.
  void Add(const ReplayEvent& event, const MouseSample* known, std::string& done);
  // Ends the run under way, appending its line to `done`.
  void Flush(std::string& done);
  // The line of the run under way ("" when none), with its newline.
  const std::string& Pending() const { return pending_; }

 private:
  void SetPending();

  std::string body_;       // the run's line without its count
  int64_t run_ = 0;        // how many events the run stands for
  std::string pending_;
  std::string line_;
};

// The file's head, up to and with the "lines" line.
std::string FormatReplayHeader(const ReplayHeader& header, int64_t line_count);
inline constexpr std::string_view kReplayLastLine = "end\n";

// Reads a replay from its text; the reason, for the player, when it cannot.
std::optional<std::string> ParseReplay(std::string_view text, Replay& replay);
// Reads the file: "FILE: what is wrong" when it cannot be played.
std::optional<std::string> ReadReplayFile(const std::filesystem::path& file, Replay& replay);

// Bytes outside ' '..'~' and "\" as \xHH, and back.
void AppendEscaped(std::string& text, std::string_view bytes);
bool Unescape(std::string_view text, std::string& bytes);
// A key as an item of an event line ("k1b", "k0048"), and back.
void AppendKeyItem(std::string& text, std::string_view key);
bool ParseKeyItem(std::string_view word, std::string& key);

}  // namespace kobi
