// A platform that logs what a player meets (replay/frame_log.h) on its way
// to the real one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "replay/frame_log.h"

namespace kobi::testing {

using kobi::FrameLine;
using kobi::SoundLine;

// Passes everything on to `real`, writing each frame and tone into `log`.
// A run gone wrong (a script that waits for a click the game never sees)
// is closed after a million waits instead of hanging the test.
class LoggingPlatform : public Platform {
 public:
  static constexpr int kMostWaits = 1'000'000;
  LoggingPlatform(Platform& real, std::string& log) : real_(real), log_(log) {}
  double Clock() override { return real_.Clock(); }
  std::string TakeKeyText() override { return real_.TakeKeyText(); }
  bool HasMouse() override { return real_.HasMouse(); }
  MouseSample ReadMouse() override { return real_.ReadMouse(); }
  void ForgetButtonPresses() override { real_.ForgetButtonPresses(); }
  ButtonsWaiting WaitingButtons() override { return real_.WaitingButtons(); }
  void MoveMouse(int x, int y) override { real_.MoveMouse(x, y); }
  bool QuitRequested() override { return waits_ > kMostWaits || real_.QuitRequested(); }
  void Present(const Frame& frame) override {
    log_ += FrameLine(frame);
    real_.Present(frame);
  }
  void WaitForInput(double deadline) override {
    ++waits_;
    real_.WaitForInput(deadline);
  }
  void QueueSound(int hz, double seconds) override {
    log_ += SoundLine(hz, seconds);
    real_.QueueSound(hz, seconds);
  }
  void ShowError(const std::string& title, const std::string& text) override { real_.ShowError(title, text); }
  void OnDisplayLost(std::function<int()> action) override { real_.OnDisplayLost(std::move(action)); }

 private:
  Platform& real_;
  std::string& log_;
  int waits_ = 0;
};

}  // namespace kobi::testing
