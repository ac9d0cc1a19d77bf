// The text output and the choice of output for a run.
#include "speech/speech_output.h"

namespace kobi {

// Writes announcements as lines of text and picks the output for a run: OpenSpeech tries the voice
// first, falls back to text when that comes back null, and itself returns null only for Off.
void TextSpeech::Say(const std::string& text, bool) {
  std::fputs(text.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

std::string_view SpeechName(Speech speech) {
  switch (speech) {
    case Speech::Voice:
      return "voice";
    case Speech::Text:
      return "text";
    case Speech::Off:
      break;
  }
  return "off";
}

std::optional<Speech> ParseSpeech(std::string_view word) {
  // Words are matched through SpeechName, so both directions share one spelling; the match is
  // exact, and "Voice" gives nullopt.
  for (Speech speech : {Speech::Off, Speech::Voice, Speech::Text}) {
    if (word == SpeechName(speech)) return speech;
  }
  return std::nullopt;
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
