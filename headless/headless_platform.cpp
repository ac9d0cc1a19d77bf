// The scripted player: keys, mouse and quits at set times on a virtual clock.
#include "headless/headless_platform.h"

#include <algorithm>

namespace kobi {

namespace {
// How long the game may wait after the script has run out before the
// scripted player closes the window.
constexpr double kPatienceAfterScript = 60.0;
}  // namespace

// The last action is set to the starting time, so the first scripted action falls due one step
// after it.
HeadlessPlatform::HeadlessPlatform(Options options)
    : options_(options), clock_(options.start_clock), last_action_(options.start_clock) {}

// Only stores the action; WaitForInput runs it later. A pending Wait is spent on this one action:
// Wait(2) with a step of 0.05 gives a delay of 2.05, and the next action is back to 0.05.
HeadlessPlatform& HeadlessPlatform::Add(std::function<void()> apply) {
  script_.push_back({options_.step + pending_wait_, std::move(apply)});
  pending_wait_ = 0;
  return *this;
}

HeadlessPlatform& HeadlessPlatform::Type(const std::string& characters) {
  for (char ch : characters) Add([this, ch] { keys_.Push(std::string(1, ch)); });
  return *this;
}

HeadlessPlatform& HeadlessPlatform::Key(int code) {
  return Add([this, code] { keys_.Push(std::string(1, static_cast<char>(code))); });
}

HeadlessPlatform& HeadlessPlatform::Extended(int scan_code) {
  return Add([this, scan_code] { keys_.Push(std::string{'\0', static_cast<char>(scan_code)}); });
}

HeadlessPlatform& HeadlessPlatform::MoveTo(int x, int y) {
  return Add([this, x, y] { mouse_.MoveTo(x, y); });
}

HeadlessPlatform& HeadlessPlatform::Press(int buttons) {
  return Add([this, buttons] { mouse_.Press(buttons); });
}

HeadlessPlatform& HeadlessPlatform::Release() {
  return Add([this] { mouse_.ReleaseAll(); });
}

HeadlessPlatform& HeadlessPlatform::Click(int x, int y, int buttons) {
  // As three actions, the press lasts one step before the release, and a Wait before the click
  // delays the move.
  return MoveTo(x, y).Press(buttons).Release();
}

HeadlessPlatform& HeadlessPlatform::Wait(double seconds) {
  // Waits in a row add up. One with no action after it has no effect.
  pending_wait_ += seconds;
  return *this;
}

HeadlessPlatform& HeadlessPlatform::Quit() {
  return Add([this] { quit_ = true; });
}

HeadlessPlatform& HeadlessPlatform::Then(std::function<void()> check) { return Add(std::move(check)); }

std::string HeadlessPlatform::TakeKeyText() {
  return keys_.Take();
}

MouseSample HeadlessPlatform::ReadMouse() {
  // Scripted mouse actions still change mouse_ here, but the game sees only an empty sample.
  if (!options_.has_mouse) return {};
  return mouse_.Read();
}

void HeadlessPlatform::MoveMouse(int x, int y) { mouse_.MoveTo(x, y); }

void HeadlessPlatform::Present(const Frame& frame) {
  ++presents_;
  last_frame_ = frame;
  last_present_at_ = clock_;
  clock_ += options_.present_seconds;
}

void HeadlessPlatform::WaitForInput(double deadline) {
  if (quit_) return;
  if (script_.empty()) {
    // A screen with nothing due waits for ever; the scripted player loses
    // patience instead.
    clock_ = std::max(clock_, std::min(deadline, clock_ + kPatienceAfterScript + 1));
    // The extra second above lets one wait without a near deadline pass the limit at once, 61
    // against 60; shorter waits add up until they exceed it.
    if (quit_when_done_ && clock_ - last_action_ > kPatienceAfterScript) quit_ = true;
    return;
  }
  const double due = last_action_ + script_.front().delay;
  // The action stays in the script, and time stops at the deadline so the game can do its timed
  // work. The max keeps the clock from running backwards when the deadline is already past.
  if (due > deadline) {
    clock_ = std::max(clock_, deadline);
    return;
  }
  clock_ = std::max(clock_, due);
  // Counted from when the action really ran: due at 36000.05 but reached at 36000.30, it puts the
  // next one at 36000.35 with a step of 0.05.
  last_action_ = clock_;
  // Actions with no delay of their own come together with this one.
  do {
    // The action is taken off the script before it runs, so a check that asks ScriptDone does not
    // find itself still waiting.
    auto apply = std::move(script_.front().apply);
    script_.pop_front();
    apply();
  } while (!script_.empty() && script_.front().delay == 0);
}

void HeadlessPlatform::QueueSound(int hz, double seconds) {
  // Sounds play one after another: at clock 100, tones of 0.5 and 0.2 seconds start at 100 and
  // 100.5. The clock itself does not move.
  const double start = std::max(clock_, sound_end_);
  sounds_.push_back({start, hz, seconds});
  sound_end_ = start + seconds;
}

void HeadlessPlatform::ShowError(const std::string& title, const std::string& text) {
  errors_.push_back(title + ": " + text);
}

}  // namespace kobi
