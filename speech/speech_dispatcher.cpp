// The announcements spoken through speech-dispatcher. Its client library,
// libspeechd.so.2, is loaded only when a voice is first asked for, so a run
// without one maps none of it. Every call into it runs on a thread of its
// own: a server that never answers stops the voice, never the game. One
// that has not answered a command within kDispatcherAnswerWait is given up
// with one line on stderr, and text takes over.
#include <dlfcn.h>
#include <libspeechd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "speech/speech_output.h"
#include "speech/speech_thread.h"

namespace kobi {

namespace {

using Clock = std::chrono::steady_clock;

// The library's calls that the game makes.
struct Library {
  decltype(&spd_open2) open = nullptr;
  decltype(&spd_say) say = nullptr;
  decltype(&spd_cancel) cancel = nullptr;
  decltype(&spd_close) close = nullptr;
};

// Loads libspeechd.so.2, or tells why it cannot. It stays loaded: a thread
// may still be inside it when the game ends.
std::optional<Library> LoadLibrary(std::string& why_not) {
  void* handle = ::dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why_not = std::string("speech-dispatcher's library cannot be loaded: ") + (error ? error : "libspeechd.so.2");
    return std::nullopt;
  }
  Library library;
  library.open = reinterpret_cast<decltype(library.open)>(::dlsym(handle, "spd_open2"));
  library.say = reinterpret_cast<decltype(library.say)>(::dlsym(handle, "spd_say"));
  library.cancel = reinterpret_cast<decltype(library.cancel)>(::dlsym(handle, "spd_cancel"));
  library.close = reinterpret_cast<decltype(library.close)>(::dlsym(handle, "spd_close"));
  if (!library.open || !library.say || !library.cancel || !library.close) {
    why_not = "libspeechd.so.2 lacks the calls the game needs";
    return std::nullopt;
  }
  return library;
}

struct Announcement {
  std::string text;
  bool interrupt = false;
};

// What the game's thread and the voice's thread share.
struct Line {
  Line(int fd, std::FILE* out) : text_fd(fd), messages(out) {}
  const int text_fd;
  std::FILE* const messages;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Announcement> waiting;
  std::optional<Announcement> sending;  // handed to the library, not yet taken
  bool busy = true;                      // inside the library: connecting first
  Clock::time_point busy_since = Clock::now();
  bool closing = false;
  bool closed = false;  // the connection is closed and the thread done
  // Given up: text from here on, on an output of its own; set once, never
  // taken away.
  std::unique_ptr<TextSpeech> text;

  // Called with the mutex held, which it lets go while it tells why: a
  // stderr that nobody reads must hold up this thread alone.
  void GiveUp(std::unique_lock<std::mutex>& lock, const std::string& why) {
    if (text) return;
    text = std::make_unique<TextSpeech>(text_fd);
    if (sending) text->Say(sending->text, sending->interrupt);
    for (const Announcement& a : waiting) text->Say(a.text, a.interrupt);
    waiting.clear();
    changed.notify_all();
    lock.unlock();
    TellNoVoice(messages, why);
    lock.lock();
  }
};

// The voice's thread: connects, then hands each announcement to the server.
void Speak(const std::shared_ptr<Line>& line) {
  std::string why_not;
  const std::optional<Library> library = LoadLibrary(why_not);
  SPDConnection* connection = nullptr;
  if (library) {
    char* error = nullptr;
    connection = library->open("kobi", "game", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    if (connection == nullptr) {
      why_not = "speech-dispatcher cannot be reached";
      if (error != nullptr && *error != '\0') why_not += std::string(": ") + error;
    }
    std::free(error);
  }
  std::unique_lock lock(line->mutex);
  line->busy = false;
  if (connection == nullptr) return line->GiveUp(lock, why_not);
  for (;;) {
    line->changed.notify_all();
    line->changed.wait(lock, [&] { return line->text || line->closing || !line->waiting.empty(); });
    if (line->text) return;  // given up while this thread waited for an answer
    if (line->waiting.empty()) break;
    line->sending = std::move(line->waiting.front());
    line->waiting.pop_front();
    line->busy = true;
    line->busy_since = Clock::now();
    line->changed.notify_all();
    const Announcement said = *line->sending;
    lock.unlock();
    // An announcement that interrupts cancels what the server still has.
    const bool cancelled = !said.interrupt || library->cancel(connection) == 0;
    const bool taken = cancelled && library->say(connection, SPD_TEXT, said.text.c_str()) >= 0;
    lock.lock();
    line->busy = false;
    line->sending.reset();
    if (line->text) return;
    if (!taken) {
      line->sending = said;
      line->GiveUp(lock, "speech-dispatcher stopped taking the announcements");
      return;
    }
  }
  line->busy = true;
  line->busy_since = Clock::now();
  line->changed.notify_all();
  lock.unlock();
  library->close(connection);
  lock.lock();
  line->busy = false;
  line->closed = true;
  line->changed.notify_all();
}

// Watches the voice's thread: a call that takes too long gives it up.
void Watch(const std::shared_ptr<Line>& line) {
  std::unique_lock lock(line->mutex);
  while (!line->text && !line->closed) {
    if (!line->busy) {
      line->changed.wait(lock);
      continue;
    }
    const Clock::time_point since = line->busy_since;
    line->changed.wait_until(lock, since + kDispatcherAnswerWait);
    if (line->busy && line->busy_since == since && Clock::now() >= since + kDispatcherAnswerWait && !line->text)
      line->GiveUp(lock, "speech-dispatcher did not answer within " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kDispatcherAnswerWait).count()) +
                   " s");
  }
}

class DispatcherSpeech : public SpeechOutput {
 public:
  DispatcherSpeech(int text_fd, std::FILE* messages) : line_(std::make_shared<Line>(text_fd, messages)) {
    StartSpeechThread([line = line_] { Speak(line); });
    StartSpeechThread([line = line_] { Watch(line); });
  }

  ~DispatcherSpeech() override {
    std::unique_lock lock(line_->mutex);
    line_->closing = true;
    line_->changed.notify_all();
    const Clock::time_point deadline = Clock::now() + kLastWordsWait;
    line_->changed.wait_until(lock, deadline, [&] { return line_->closed || line_->text; });
    // Text that took over has its own time for the last words. Once set it
    // stays, and the threads still running read it.
    TextSpeech* const text = line_->text.get();
    lock.unlock();
    if (text) text->Finish();
  }

  void Say(const std::string& text, bool interrupt) override {
    std::lock_guard lock(line_->mutex);
    if (line_->text) return line_->text->Say(text, interrupt);
    // What waits unsent would be cancelled by this one anyway.
    if (interrupt) line_->waiting.clear();
    if (line_->waiting.size() >= kMostWaiting) line_->waiting.pop_front();
    line_->waiting.push_back({text, interrupt});
    line_->changed.notify_all();
  }

 private:
  static constexpr size_t kMostWaiting = 64;
  std::shared_ptr<Line> line_;
};

}  // namespace

std::unique_ptr<SpeechOutput> OpenSpeechDispatcher(int text_fd, std::FILE* messages, std::string&) {
  return std::make_unique<DispatcherSpeech>(text_fd, messages);
}

}  // namespace kobi
