// The recording platform: passes everything through to the real one and
// writes down what the game was told, so that a replay tells it the same.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/key_queue.h"
#include "platform/platform.h"
#include "platform/sampled_mouse.h"
#include "replay/replay_file.h"

namespace kobi {

// The recorded events as text, in blocks that never move once written, so
// that a crash's signal handler can write them out as they stand.
class EventText {
 public:
  static constexpr size_t kBlockBytes = 64 * 1024;
  static constexpr size_t kMostBlocks = 16 * 1024;  // 1 GB, far beyond any session

  // False when the text is full (a gigabyte): nothing more is kept.
  bool Append(std::string_view text);
  size_t size() const { return size_.load(std::memory_order_acquire); }
  // The whole text so far.
  std::string Text() const;
  // The blocks as they stand, for the signal handler: block i holds
  // min(kBlockBytes, size - i * kBlockBytes) bytes.
  const char* Block(size_t i) const { return blocks_[i].get(); }

 private:
  std::array<std::unique_ptr<char[]>, kMostBlocks> blocks_;
  std::atomic<size_t> size_{0};
};

// The clock the game is told is the real one in whole milliseconds, read
// when a wait ends and held until the next: what the file can say exactly.
int64_t ClockToMilliseconds(double clock);

class RecordingPlatform : public Platform {
 public:
  // `settings`: the settings file as the game is about to read it.
  RecordingPlatform(Platform& real, std::string version, std::optional<std::string> settings);

  // The player's screenshot key was pressed: the replay saves one here too.
  void ScreenshotTaken() { pending_.screenshot = true; }
  // The settings file as the game is about to read it, when it could not be
  // read at the start (the web page's storage loads during the title).
  void SetStartSettings(std::optional<std::string> settings);
  // A board of this size is about to be played.
  void NoteBoard(int width, int height);

  int64_t EventCount() const { return event_count_.load(std::memory_order_acquire); }
  // The file of everything so far; `show_from`: the first event a replay shows.
  std::string FileText(int64_t show_from = 0) const;
  // For the signal handler: the head without its event count, the events.
  const std::string& Head() const { return heads_[current_head_.load(std::memory_order_acquire)]; }
  const EventText& Events() const { return events_; }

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
  void UpdateHead();

  Platform& real_;
  ReplayHeader header_;
  // The head as it stands and the one being brought up to date.
  std::array<std::string, 2> heads_;
  std::atomic<int> current_head_{0};
  EventText events_;
  std::atomic<int64_t> event_count_{0};
  ReplayEvent pending_;
  int64_t clock_ms_;
  bool has_mouse_;
  KeyQueue keys_;
  SampledMouse mouse_;
  bool quit_ = false;
  std::string line_;
};

}  // namespace kobi
