// Where the announcements go: a voice (speech-dispatcher), lines of text on
// standard output, or the page's live region on the web.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/speech_mode.h"

namespace kobi {

class SpeechOutput {
 public:
  virtual ~SpeechOutput() = default;
  // Says `text` (UTF-8). With `interrupt`, what is still being said is cut
  // short and dropped, as a screen reader does when the player moves on;
  // without, the text waits its turn.
  virtual void Say(const std::string& text, bool interrupt) = 0;
};

// One line an announcement, written and flushed at once: for terminal
// screen readers, braille displays and scripts. An interrupted line has
// been written already and stays.
class TextSpeech : public SpeechOutput {
 public:
  explicit TextSpeech(std::FILE* out) : out_(out) {}
  void Say(const std::string& text, bool interrupt) override;

 private:
  std::FILE* out_;
};

// A voice through speech-dispatcher, or nothing and the reason why not.
std::unique_ptr<SpeechOutput> OpenSpeechDispatcher(std::string& why_not);

// The words for the modes, as the command line and the remembered window spell them.
std::string_view SpeechName(Speech speech);
std::optional<Speech> ParseSpeech(std::string_view word);

// The output for `mode`: none when it is Off. When speech-dispatcher cannot
// be reached, says so once on `messages` and gives text on `text` instead.
std::unique_ptr<SpeechOutput> OpenSpeech(Speech mode, std::FILE* text, std::FILE* messages);

}  // namespace kobi
