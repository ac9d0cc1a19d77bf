// The page's live region as the announcer's output.
#include "web/web_speech.h"

extern "C" {
// web_speech.js
void kobi_web_announce(const char* text, int interrupt);
}

namespace kobi {

void PageSpeech::Say(const std::string& text, bool interrupt) { kobi_web_announce(text.c_str(), interrupt ? 1 : 0); }

}  // namespace kobi
