// Where the announcements go: a voice (speech-dispatcher), lines of text on
// standard output, or the page's live region on the web.
#pragma once

#include <chrono>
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
  // Says `text` (UTF-8; a list has one item a line). With `interrupt`,
  // what is still being said is cut short and dropped, as a screen reader
  // does when the player moves on; without, the text waits its turn. Never
  // waits for the listener: the game goes on.
  virtual void Say(const std::string& text, bool interrupt) = 0;
};

// How long the last words (the end of the program) may hold up its exit,
// and how long speech-dispatcher may take to answer before text takes over.
inline constexpr std::chrono::milliseconds kLastWordsWait{1000};
inline constexpr std::chrono::milliseconds kDispatcherAnswerWait{1000};
// Text waiting for a reader that has fallen behind, at most; more is dropped.
inline constexpr size_t kMostTextWaiting = 64 * 1024;

// One line an announcement (a list: a line an item) on a file descriptor,
// for terminal screen readers, braille displays and scripts. It is written
// by a thread of its own, so that a reader that stops reading never stops
// the game: what waits unwritten is dropped by an interrupting announcement,
// and beyond kMostTextWaiting new ones are dropped.
class TextSpeech : public SpeechOutput {
 public:
  explicit TextSpeech(int fd);
  // Finishes.
  ~TextSpeech() override;
  // Takes no more, and waits at most kLastWordsWait for what is still to be
  // written.
  void Finish();
  TextSpeech(const TextSpeech&) = delete;
  TextSpeech& operator=(const TextSpeech&) = delete;
  void Say(const std::string& text, bool interrupt) override;

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
};

// The one line on `messages` that says why there is no voice.
void TellNoVoice(std::FILE* messages, std::string_view why);

// A voice through speech-dispatcher (loaded when first asked for), whose
// connection and commands run on a thread of their own; when it cannot be
// reached or stops answering, it says so once on `messages` and writes text
// on `text_fd` from then on. Nothing, and the reason why, when this KOBI
// has no voice.
std::unique_ptr<SpeechOutput> OpenSpeechDispatcher(int text_fd, std::FILE* messages, std::string& why_not);

// The words for the modes, as the command line and the remembered window spell them.
std::string_view SpeechName(Speech speech);
std::optional<Speech> ParseSpeech(std::string_view word);

// The output for `mode`: none when it is Off. Without a voice, says so
// once on `messages` and gives text on `text_fd` instead.
std::unique_ptr<SpeechOutput> OpenSpeech(Speech mode, int text_fd, std::FILE* messages);

}  // namespace kobi
