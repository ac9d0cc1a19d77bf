// The text output and the choice of output for a run.
#include "speech/speech_output.h"

namespace kobi {

void TextSpeech::Say(const std::string& text, bool) {
  std::fputs(text.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

std::unique_ptr<SpeechOutput> OpenSpeech(Speech mode, std::FILE* text, std::FILE* messages) {
  if (mode == Speech::Off) return nullptr;
  if (mode == Speech::Voice) {
    std::string why_not;
    if (auto voice = OpenSpeechDispatcher(why_not)) return voice;
    std::fprintf(messages, "KOBI: no speech (%s); the announcements are written on standard output instead\n",
                 why_not.c_str());
  }
  return std::make_unique<TextSpeech>(text);
}

}  // namespace kobi
