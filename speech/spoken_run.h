// Speech beside one run of the game: a platform that passes everything
// through and shows the announcer the keys taken, the clicks, the errors
// and each wait for the player, and the hooks that tell it the screens.
#pragma once

#include <functional>
#include <memory>

#include "program/program.h"
#include "speech/announcer.h"

namespace kobi {

class SpeakingPlatform : public Platform {
 public:
  SpeakingPlatform(Platform& inner, Announcer& announcer) : inner_(inner), announcer_(announcer) {}

  double Clock() override { return inner_.Clock(); }
  std::string TakeKeyText() override;
  bool HasMouse() override { return inner_.HasMouse(); }
  MouseSample ReadMouse() override;
  void ForgetButtonPresses() override { inner_.ForgetButtonPresses(); }
  ButtonsWaiting WaitingButtons() override { return inner_.WaitingButtons(); }
  void MoveMouse(int x, int y) override { inner_.MoveMouse(x, y); }
  bool QuitRequested() override { return inner_.QuitRequested(); }
  void Present(const Frame& frame) override { inner_.Present(frame); }
  void WaitForInput(double deadline) override;
  void QueueSound(int hz, double seconds) override { inner_.QueueSound(hz, seconds); }
  void ShowError(const std::string& title, const std::string& text) override;
  void OnDisplayLost(std::function<int()> action) override { inner_.OnDisplayLost(std::move(action)); }

 private:
  Platform& inner_;
  Announcer& announcer_;
};

// An output that passes on only while `open` says so: a replay speaks from
// where it begins to show.
class GatedSpeech : public SpeechOutput {
 public:
  GatedSpeech(SpeechOutput& output, std::function<bool()> open) : output_(output), open_(std::move(open)) {}
  void Say(const std::string& text, bool interrupt) override {
    if (open_()) output_.Say(text, interrupt);
  }

 private:
  SpeechOutput& output_;
  std::function<bool()> open_;
};

class SpokenRun {
 public:
  // With no output the run is left exactly as it was: `platform()` is the
  // one given and the hooks are untouched.
  SpokenRun(Platform& platform, SpeechOutput* output, RunHooks& hooks);
  Platform& platform() { return speaking_ ? *speaking_ : platform_; }

 private:
  Platform& platform_;
  std::unique_ptr<Announcer> announcer_;
  std::unique_ptr<SpeakingPlatform> speaking_;
};

}  // namespace kobi
