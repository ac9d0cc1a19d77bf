// The recording platform: passes everything through to the real one and
// writes down what the game was told, so that a replay tells it the same.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_queue.h"
#include "platform/platform.h"
#include "platform/sampled_mouse.h"
#include "replay/replay_file.h"

namespace kobi {

// The recorded event lines, in blocks that never move once written and
// are let go from the front, so that a crash's signal handler can write
// out what is held as it stands. Offsets count every byte ever appended.
class EventText {
 public:
  static constexpr size_t kBlockBytes = 64 * 1024;
  struct Block {
    char bytes[kBlockBytes];
    std::atomic<Block*> next{nullptr};
  };

  EventText() = default;
  EventText(const EventText&) = delete;
  EventText& operator=(const EventText&) = delete;
  ~EventText();

  // False when the text held would pass what a replay file may hold:
  // nothing more is kept then.
  bool Append(std::string_view text);
  // Lets go of the blocks wholly before offset `from`.
  void LetGoBefore(size_t from);
  size_t size() const { return size_.load(std::memory_order_acquire); }
  // The bytes held in memory (whole blocks).
  size_t BytesHeld() const;
  // The text from offset `from` (not let go) to the end.
  std::string Text(size_t from) const;
  // For the signal handler: the first block held and its offset.
  const Block* First() const { return first_.load(std::memory_order_acquire); }
  size_t FirstOffset() const { return first_offset_.load(std::memory_order_acquire); }

 private:
  std::atomic<Block*> first_{nullptr};
  std::atomic<size_t> first_offset_{0};
  Block* last_ = nullptr;
  std::atomic<size_t> size_{0};
};

// The clock the game is told is the real one in whole milliseconds, read
// when a wait ends and held until the next: what the file can say exactly.
int64_t ClockToMilliseconds(double clock);
// The first whole millisecond that, told as the clock, has reached `deadline`.
int64_t MillisecondsReaching(double deadline);

class RecordingPlatform : public Platform {
 public:
  // A wait that ends this little after its deadline with nothing new is
  // told its deadline: the lateness of a wake-up is no input, and the line
  // for such a wait is then one short word.
  static constexpr int64_t kLateWakeMs = 3;

  // `settings`: the settings file as the game is about to read it.
  // `whole_session`: everything is kept for the session's file; otherwise
  // only what a replay from the last state kept needs.
  RecordingPlatform(Platform& real, std::string version, std::optional<std::string> settings,
                    bool whole_session = false);

  // The player's screenshot key was pressed: the replay saves one here too.
  void ScreenshotTaken() { pending_.screenshot = true; }
  // The settings file as the game is about to read it, when it could not be
  // read at the start (the web page's storage loads during the title).
  void SetStartSettings(std::optional<std::string> settings);
  // A board of this size is about to be played.
  void NoteBoard(int width, int height);
  // A menu is about to be drawn: keeps the run's state, from which a
  // replay needs nothing earlier; what came before is let go unless the
  // whole session is kept.
  void KeepState(Session& session);

  // The events since the recording began.
  int64_t EventCount() const { return event_count_; }
  // The whole session's file (from the last state kept, when the session
  // is not kept whole).
  std::string FileText() const;
  // The file from the last state kept to now, shown from event `show_from`
  // (counted as EventCount counts).
  std::string FileTextFromState(int64_t show_from) const;
  // What the recording holds in memory.
  size_t BytesHeld() const { return events_.BytesHeld(); }

  // For the signal handler: the head of the replay from the last state
  // kept, without its line count, and where its lines begin.
  struct Head {
    std::string text;
    size_t from = 0;
  };
  const Head& CrashHead() const { return heads_[current_head_.load(std::memory_order_acquire)]; }
  const EventText& Events() const { return events_; }
  // The line of the run of events under way, and the size of the events
  // when it was set: once they have grown, it is written among them.
  struct PendingLine {
    std::string text;
    size_t events_size = 0;
  };
  const PendingLine& Pending() const { return pendings_[current_pending_.load(std::memory_order_acquire)]; }

  double Clock() override { return static_cast<double>(clock_ms_) / 1000.0; }
  std::string TakeKeyText() override;
  bool HasMouse() override { return has_mouse_; }
  MouseSample ReadMouse() override;
  // As the real platforms do: a press already let go is forgotten, a button
  // still held keeps its press.
  void ForgetButtonPresses() override { mouse_.ForgetPresses(); }
  ButtonsWaiting WaitingButtons() override { return mouse_.Waiting(); }
  void MoveMouse(int x, int y) override;
  bool QuitRequested() override { return quit_; }
  void Present(const Frame& frame) override { real_.Present(frame); }
  void WaitForInput(double deadline) override;
  void QueueSound(int hz, double seconds) override { real_.QueueSound(hz, seconds); }
  void ShowError(const std::string& title, const std::string& text) override { real_.ShowError(title, text); }
  void OnDisplayLost(std::function<int()> action) override { real_.OnDisplayLost(std::move(action)); }

 private:
  // Where a replay may begin: the program's start or a state kept.
  struct Start {
    ReplayHeader header;
    size_t from = 0;        // the offset of its first line in events_
    int64_t lines_before = 0;  // lines written before it
    int64_t event = 0;      // the events before it
    size_t boards_before = 0;
  };
  std::string FileTextFrom(const Start& start, int64_t show_from) const;
  void UpdateCrashHead();
  void Flush();
  void AppendDone();
  void PublishPending();

  Platform& real_;
  bool whole_session_;
  Start first_;
  Start last_;
  std::vector<std::string> boards_;
  std::array<Head, 2> heads_;
  std::atomic<int> current_head_{0};
  EventText events_;
  bool full_ = false;
  int64_t lines_appended_ = 0;
  EventLineWriter writer_;
  std::string done_;
  std::array<PendingLine, 2> pendings_;
  std::atomic<int> current_pending_{0};
  int64_t event_count_ = 0;
  ReplayEvent pending_;
  int64_t clock_ms_;
  bool has_mouse_;
  KeyQueue keys_;
  SampledMouse mouse_;
  bool quit_ = false;
};

}  // namespace kobi
