// The announcements as lines of text, written by a thread of their own so
// that a reader that falls behind (a pipe nobody reads, a terminal held
// with Ctrl+S) never holds up the game; and the choice of output for a run
// on the desktop.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "speech/speech_output.h"
#include "speech/speech_thread.h"

namespace kobi {

struct TextSpeech::Queue {
  explicit Queue(int out) : fd(out) {}
  const int fd;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> lines;  // each ended by its newline
  size_t bytes = 0;
  bool writing = false;  // a line is on its way out
  bool closing = false;
  bool broken = false;  // the reader went away: nothing more is written
};

namespace {

// Writes all of `text`, waiting as long as the reader takes; false when the
// descriptor can take no more (a closed pipe, a full disk).
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

TextSpeech::TextSpeech(int fd) : queue_(std::make_shared<Queue>(fd)) {
  StartSpeechThread([queue = queue_] {
    std::unique_lock lock(queue->mutex);
    for (;;) {
      queue->changed.wait(lock, [&] { return !queue->lines.empty() || queue->closing; });
      if (queue->lines.empty()) return;
      const std::string line = std::move(queue->lines.front());
      queue->lines.pop_front();
      queue->bytes -= line.size();
      queue->writing = true;
      lock.unlock();
      const bool written = WriteAll(queue->fd, line);
      lock.lock();
      queue->writing = false;
      if (!written) {
        queue->broken = true;
        queue->lines.clear();
        queue->bytes = 0;
      }
      queue->changed.notify_all();
      if (!written) return;
    }
  });
}

TextSpeech::~TextSpeech() { Finish(); }

void TextSpeech::Finish() {
  std::unique_lock lock(queue_->mutex);
  if (queue_->closing) return;
  queue_->closing = true;
  queue_->changed.notify_all();
  // A reader that has stopped keeps the rest; the thread, asleep in its
  // write, goes with the process.
  queue_->changed.wait_for(lock, kLastWordsWait,
                           [&] { return queue_->broken || (queue_->lines.empty() && !queue_->writing); });
}

void TextSpeech::Say(const std::string& text, bool interrupt) {
  std::lock_guard lock(queue_->mutex);
  if (queue_->broken || queue_->closing) return;
  if (interrupt) {
    queue_->lines.clear();
    queue_->bytes = 0;
  }
  if (queue_->bytes + text.size() + 1 > kMostTextWaiting) return;
  queue_->lines.push_back(text + '\n');
  queue_->bytes += text.size() + 1;
  queue_->changed.notify_all();
}

void TellNoVoice(std::FILE* messages, std::string_view why) {
  std::fprintf(messages, "KOBI: no speech (%.*s); the announcements are written on standard output instead\n",
               static_cast<int>(why.size()), why.data());
  std::fflush(messages);
}

std::unique_ptr<SpeechOutput> OpenSpeech(Speech mode, int text_fd, std::FILE* messages) {
  if (mode == Speech::Off) return nullptr;
  if (mode == Speech::Voice) {
    std::string why_not;
    if (auto voice = OpenSpeechDispatcher(text_fd, messages, why_not)) return voice;
    TellNoVoice(messages, why_not);
  }
  return std::make_unique<TextSpeech>(text_fd);
}

}  // namespace kobi
