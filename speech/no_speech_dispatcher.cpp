// For a build without speech-dispatcher's header: a voice is never available.
#include "speech/speech_output.h"

namespace kobi {

std::unique_ptr<SpeechOutput> OpenSpeechDispatcher(int, std::FILE*, std::string& why_not) {
  why_not = "this KOBI was built without speech-dispatcher";
  return nullptr;
}

}  // namespace kobi
