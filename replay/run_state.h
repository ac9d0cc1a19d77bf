// The state of a run as a menu is about to be drawn: everything the game
// goes on from there (the settings in memory, the session's choices, the
// speaker, the mouse driver, the pacing of presents and waits, the mouse
// and keys the platform holds), so that a replay can begin at that menu
// instead of at the program's start. The menu clears and redraws the whole
// screen, so no picture needs keeping.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/session.h"

namespace kobi {

struct RunState {
  SettingsRecord settings;
  int16_t menu_choice = 1;
  Speaker speaker;
  uint64_t random = 0;
  int active_page = 0;
  int visible_page = 0;
  int16_t mouse_present = 0;
  MouseDriverState driver;  // its shape is the game's pointer or none
  MouseRegs regs;
  Machine::Pacing pacing;
  // What the platform holds for the game: the mouse as last sampled, the
  // presses not read yet, the keys not taken yet.
  MouseSample mouse;
  int mouse_pressed = 0;
  std::vector<std::string> keys;
};

// The state of `session`'s run now; the mouse and keys come from the
// platform that tells the game.
RunState CaptureRunState(Session& session, const MouseSample& mouse, int mouse_pressed,
                         std::vector<std::string> keys);
// Puts `session` (fresh, before its title) as the state says; the platform
// takes up the mouse and keys itself.
void RestoreRunState(Session& session, const RunState& state);

// The state's lines in a replay file, each with its newline.
void AppendRunState(std::string& text, const RunState& state);
// Reads one line of the state, in the order written; the word for what is
// wrong when it cannot. `done` is set after the last line.
class RunStateReader {
 public:
  explicit RunStateReader(RunState& state) : state_(state) {}
  std::optional<std::string> Line(std::string_view line, bool& done);

 private:
  RunState& state_;
  int next_ = 0;
};

}  // namespace kobi
