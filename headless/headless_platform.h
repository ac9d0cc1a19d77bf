// A platform with no window: a scripted player on a virtual clock. Tests
// write what the player does ("press Down twice, click at (300, 120), wait
// 2 s") and the game runs through it as fast as the processor allows. Time
// moves only while the game waits: to the next scripted action, or by one
// frame when none is due. Each action comes a moment (`step`, plus any
// Wait) after the one before it was carried out, as a player who watches
// the screen would do it.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/key_queue.h"
#include "platform/platform.h"
#include "platform/sampled_mouse.h"

namespace kobi {

class HeadlessPlatform : public Platform {
 public:
  struct Options {
    bool has_mouse = true;
    double start_clock = 36000.0;  // 10 o'clock in the morning
    double step = 0.05;            // time between two scripted actions
    double present_seconds = 0;    // time a present takes, as a real window's does
  };

  struct Sound {
    double start = 0;
    int hz = 0;
    double seconds = 0;
  };

  HeadlessPlatform() : HeadlessPlatform(Options{}) {}
  explicit HeadlessPlatform(Options options);

  // --- The script. Each action happens `step` after the one before. ---
  HeadlessPlatform& Type(const std::string& characters);  // ordinary keys
  HeadlessPlatform& Key(int code);                        // one ordinary key
  HeadlessPlatform& Extended(int scan_code);              // zero and scan code
  HeadlessPlatform& Up() { return Extended(72); }
  HeadlessPlatform& Down() { return Extended(80); }
  HeadlessPlatform& Left() { return Extended(75); }
  HeadlessPlatform& Right() { return Extended(77); }
  HeadlessPlatform& Esc() { return Key(27); }
  HeadlessPlatform& Enter() { return Key(13); }
  HeadlessPlatform& Tab() { return Key(9); }
  HeadlessPlatform& Space() { return Key(32); }
  HeadlessPlatform& MoveTo(int x, int y);
  HeadlessPlatform& Press(int buttons = 1);
  HeadlessPlatform& Release();
  HeadlessPlatform& Click(int x, int y, int buttons = 1);  // move, press, release
  HeadlessPlatform& Wait(double seconds);
  HeadlessPlatform& Quit();  // the window's close button
  // Runs `check` when the game reaches this point of the script.
  HeadlessPlatform& Then(std::function<void()> check);
  // What happens once the script has run out and the game waits on:
  // by default the window is closed, so that no test can hang.
  void SetQuitWhenScriptEnds(bool quit) { quit_when_done_ = quit; }
  bool ScriptDone() const { return script_.empty(); }

  // --- What the game did. ---
  const std::vector<Sound>& sounds() const { return sounds_; }
  const std::vector<std::string>& errors() const { return errors_; }
  int presents() const { return presents_; }
  const Frame& last_frame() const { return last_frame_; }
  double last_present_at() const { return last_present_at_; }  // the clock as it began
  // Sets the time of day; the next scripted action comes its step after it.
  void SetClock(double clock) { clock_ = last_action_ = clock; }

  // --- Platform ---
  double Clock() override { return clock_; }
  std::string TakeKeyText() override;
  bool HasMouse() override { return options_.has_mouse; }
  MouseSample ReadMouse() override;
  void ForgetButtonPresses() override { mouse_.ForgetPresses(); }
  ButtonsWaiting WaitingButtons() override {
    if (!options_.has_mouse) return {};
    return mouse_.Waiting();
  }
  void MoveMouse(int x, int y) override;
  bool QuitRequested() override { return quit_; }
  void Present(const Frame& frame) override;
  void WaitForInput(double deadline) override;
  void QueueSound(int hz, double seconds) override;
  void ShowError(const std::string& title, const std::string& text) override;
  void OnDisplayLost(std::function<int()> action) override { display_lost_action_ = std::move(action); }
  // What the program asked to be done should the display be lost now.
  const std::function<int()>& display_lost_action() const { return display_lost_action_; }

 private:
  struct Event {
    double delay = 0;  // after the action before it
    std::function<void()> apply;
  };
  HeadlessPlatform& Add(std::function<void()> apply);

  Options options_;
  double clock_;
  double last_action_;
  double pending_wait_ = 0;
  std::deque<Event> script_;
  KeyQueue keys_;
  SampledMouse mouse_;
  bool quit_ = false;
  bool quit_when_done_ = true;
  std::vector<Sound> sounds_;
  double sound_end_ = 0;
  std::vector<std::string> errors_;
  int presents_ = 0;
  Frame last_frame_;
  std::function<int()> display_lost_action_;
  double last_present_at_ = -1;
};

}  // namespace kobi
