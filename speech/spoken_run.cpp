// The announcer wired into a run, without the game knowing.
#include "speech/spoken_run.h"

namespace kobi {

std::string SpeakingPlatform::TakeKeyText() {
  std::string key = inner_.TakeKeyText();
  announcer_.KeyTaken(key);
  return key;
}

MouseSample SpeakingPlatform::ReadMouse() {
  MouseSample sample = inner_.ReadMouse();
  if (sample.buttons != 0) announcer_.Clicked();
  return sample;
}

void SpeakingPlatform::WaitForInput(double deadline) {
  // The game has done what the last input asked and waits: the moment to
  // say what changed, before the wait and within the frame that shows it.
  announcer_.Settle();
  inner_.WaitForInput(deadline);
}

void SpeakingPlatform::ShowError(const std::string& title, const std::string& text) {
  announcer_.ErrorShown(text);
  inner_.ShowError(title, text);
}

SpokenRun::SpokenRun(Platform& platform, SpeechOutput* output, RunHooks& hooks) : platform_(platform) {
  if (output == nullptr) return;
  announcer_ = std::make_unique<Announcer>(*output);
  speaking_ = std::make_unique<SpeakingPlatform>(platform, *announcer_);
  Announcer& announcer = *announcer_;
  auto starting = std::move(hooks.starting);
  hooks.starting = [&announcer, starting](Session& session) {
    if (starting) starting(session);
    announcer.TitleBegins(session);
  };
  hooks.screen_observers.push_back([&announcer](Session& session, Next next) { announcer.ScreenBegins(session, next); });
}

}  // namespace kobi
