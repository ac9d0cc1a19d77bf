// The names of the speech modes, shared by every front end.
#include "speech/speech_output.h"

namespace kobi {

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

}  // namespace kobi
