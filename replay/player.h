// The replaying platform: tells the game what a recording says it was told,
// at the recording's pace or faster, and shows and sounds it through the
// real platform. The player's own keys never reach the game: Space pauses,
// Esc or closing the window stops.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_queue.h"
#include "platform/platform.h"
#include "program/program.h"
#include "platform/sampled_mouse.h"
#include "platform/sleeping_hook.h"
#include "replay/replay_file.h"

namespace kobi {

struct ReplaySpeed {
  int times = 1;     // 1, 2, 4 or 8
  bool max = false;  // as fast as the game can go, silent
};

class ReplayPlatform : public Platform {
 public:
  struct Options {
    ReplaySpeed speed;
    // Saves a screenshot of the picture shown, as the player's key did.
    std::function<void()> take_screenshot;
    // Told of every frame and tone of the game, as it gives them (the
    // golden replays hash these).
    std::function<void(const Frame&)> frame_seen;
    std::function<void(int hz, double seconds)> sound_heard;
    // Puts something between the game and this platform, with the run's
    // hooks (speech follows a replay this way); nothing: the game is told
    // by this platform directly.
    std::function<Platform&(ReplayPlatform& player, RunHooks& hooks)> around_game;
    // Done instead of the game's own action should the display go away: a
    // replay's settings are not the player's, so nothing is saved.
    std::function<int()> display_lost;
    // Told once the replay is over (played to its end, or stopped), its last
    // frame shown, before the game is asked to quit: a front end that cannot
    // unwind the screens the game is in (the web page) ends the run here,
    // sleeping for good.
    SleepingHook at_end;
  };

  ReplayPlatform(Platform& real, const Replay& replay, Options options);

  // Whether the player stopped the replay before its end.
  bool Stopped() const { return stopped_; }
  // Whether the part of the recording to be shown has begun.
  bool Showing() const { return Shown(); }
  // Whether every event of the recording was told.
  bool Finished() const { return next_ >= replay_.event_count; }

  double Clock() override { return static_cast<double>(clock_ms_) / 1000.0; }
  std::string TakeKeyText() override;
  bool HasMouse() override { return replay_.header.has_mouse; }
  MouseSample ReadMouse() override;
  // As the real platforms do: a press already let go is forgotten, a button
  // still held keeps its press.
  void ForgetButtonPresses() override { mouse_.ForgetPresses(); }
  ButtonsWaiting WaitingButtons() override { return mouse_.Waiting(); }
  void MoveMouse(int x, int y) override;
  bool QuitRequested() override { return quit_; }
  void Present(const Frame& frame) override;
  void WaitForInput(double deadline) override;
  void QueueSound(int hz, double seconds) override;
  void ShowError(const std::string& title, const std::string& text) override { real_.ShowError(title, text); }
  void OnDisplayLost(std::function<int()> action) override {
    real_.OnDisplayLost(options_.display_lost ? options_.display_lost : std::move(action));
  }

 private:
  bool Shown() const { return next_ >= replay_.header.show_from; }
  // Waits in real time until the event at `clock_ms` is due, with the
  // player's Space and Esc; false when the player stopped.
  bool AwaitEvent(int64_t clock_ms);
  // Looks at the player's keys and the window: true when they stop.
  bool PlayerStops();
  // Shows the last frame that was held back, if one was.
  void ShowHeldFrame();
  void End();

  Platform& real_;
  const Replay& replay_;
  Options options_;
  ReplayEvents events_;
  ReplayEvent event_;
  int64_t next_ = 0;
  int64_t clock_ms_;
  KeyQueue keys_;
  SampledMouse mouse_;
  bool quit_ = false;
  bool stopped_ = false;
  bool paused_ = false;
  // Pace: the real clock at which the event at anchor_ms_ was due.
  bool anchored_ = false;
  double anchor_real_ = 0;
  int64_t anchor_ms_ = 0;
  // A frame not shown yet (faster than the display, or before the part shown).
  std::optional<Frame> held_;
  // The page as the game last presented it: a held frame is shown from
  // here, since the game goes on drawing on its own page meanwhile.
  std::vector<uint8_t> presented_page_ = std::vector<uint8_t>(kPageBytes);
  RowRange held_rows_{1, 0};
  bool held_page_changed_ = false;
  double last_shown_real_ = -1e9;
  bool shown_any_ = false;
  double last_looked_real_ = -1e9;
};

}  // namespace kobi
