// The announcements spoken through speech-dispatcher (libspeechd), which
// starts its server when none runs and speaks with the player's own voice
// settings.
#include <libspeechd.h>

#include <cstdlib>

#include "speech/speech_output.h"

namespace kobi {

namespace {

class DispatcherSpeech : public SpeechOutput {
 public:
  explicit DispatcherSpeech(SPDConnection* connection) : connection_(connection) {}
  ~DispatcherSpeech() override { spd_close(connection_); }

  void Say(const std::string& text, bool interrupt) override {
    if (lost_) return fallback_.Say(text, interrupt);
    if (interrupt) spd_cancel(connection_);
    if (spd_say(connection_, SPD_TEXT, text.c_str()) < 0) {
      // The server went away mid-game: say so once, then carry on in text.
      lost_ = true;
      std::fputs("KOBI: speech-dispatcher stopped answering; the announcements are written on standard "
                 "output instead\n",
                 stderr);
      fallback_.Say(text, interrupt);
    }
  }

 private:
  SPDConnection* connection_;
  bool lost_ = false;
  TextSpeech fallback_{stdout};
};

}  // namespace

std::unique_ptr<SpeechOutput> OpenSpeechDispatcher(std::string& why_not) {
  char* error = nullptr;
  SPDConnection* connection = spd_open2("kobi", "game", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
  if (connection == nullptr) {
    why_not = "speech-dispatcher cannot be reached";
    if (error != nullptr) why_not += std::string(": ") + error;
    std::free(error);
    return nullptr;
  }
  std::free(error);
  return std::make_unique<DispatcherSpeech>(connection);
}

}  // namespace kobi
