// The announcements on the web page: into a visually hidden live region
// beside the canvas, which the player's screen reader reads out, while the
// page's checkbox "Speak what the screen shows" is ticked.
#pragma once

#include "speech/speech_output.h"

namespace kobi {

class PageSpeech : public SpeechOutput {
 public:
  void Say(const std::string& text, bool interrupt) override;
};

}  // namespace kobi
