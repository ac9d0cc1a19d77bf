// Recording a session: the clock, keys, mouse and quits the game is told.
#include "replay/recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace kobi {

bool EventText::Append(std::string_view text) {
  size_t size = size_.load(std::memory_order_relaxed);
  if (size + text.size() > kBlockBytes * kMostBlocks) return false;
  while (!text.empty()) {
    const size_t block = size / kBlockBytes, offset = size % kBlockBytes;
    if (!blocks_[block]) blocks_[block] = std::make_unique<char[]>(kBlockBytes);
    const size_t part = std::min(text.size(), kBlockBytes - offset);
    std::memcpy(blocks_[block].get() + offset, text.data(), part);
    text.remove_prefix(part);
    size += part;
  }
  size_.store(size, std::memory_order_release);
  return true;
}

std::string EventText::Text() const {
  const size_t total = size();
  std::string text;
  text.reserve(total);
  for (size_t i = 0; i * kBlockBytes < total; ++i)
    text.append(blocks_[i].get(), std::min(kBlockBytes, total - i * kBlockBytes));
  return text;
}

int64_t ClockToMilliseconds(double clock) {
  const double ms = clock * 1000.0;
  const double nearest = std::round(ms);
  // Up to the next millisecond, so that a wait that has reached its
  // deadline is told so; a reading a hair above a whole one is that one.
  return static_cast<int64_t>(std::abs(ms - nearest) < 1e-6 ? nearest : std::ceil(ms));
}

RecordingPlatform::RecordingPlatform(Platform& real, std::string version, std::optional<std::string> settings)
    : real_(real), clock_ms_(ClockToMilliseconds(real.Clock())), has_mouse_(real.HasMouse()) {
  header_.version = std::move(version);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  header_.date = date;
  header_.has_mouse = has_mouse_;
  header_.start_ms = clock_ms_;
  header_.settings = std::move(settings);
  UpdateHead();
}

void RecordingPlatform::UpdateHead() {
  const int spare = 1 - current_head_.load(std::memory_order_relaxed);
  std::string head = FormatReplayHeader(header_, 0);
  head.resize(head.size() - std::strlen("events 0\n"));
  heads_[spare] = std::move(head);
  current_head_.store(spare, std::memory_order_release);
}

void RecordingPlatform::SetStartSettings(std::optional<std::string> settings) {
  header_.settings = std::move(settings);
  UpdateHead();
}

void RecordingPlatform::NoteBoard(int width, int height) {
  header_.boards.push_back(std::to_string(width) + "x" + std::to_string(height));
  UpdateHead();
}

std::string RecordingPlatform::FileText(int64_t show_from) const {
  ReplayHeader header = header_;
  header.show_from = show_from;
  std::string text = FormatReplayHeader(header, EventCount());
  text += events_.Text();
  text += kReplayLastLine;
  return text;
}

std::string RecordingPlatform::TakeKeyText() {
  return keys_.Take();
}

MouseSample RecordingPlatform::ReadMouse() {
  if (!has_mouse_) return {};
  return mouse_.Read();
}

void RecordingPlatform::MoveMouse(int x, int y) {
  mouse_.MoveTo(x, y);
  real_.MoveMouse(x, y);
}

void RecordingPlatform::WaitForInput(double deadline) {
  real_.WaitForInput(deadline);
  // What came during the wait is taken from the real platform here and
  // only here, so that the game sees it at the same point of a replay.
  ReplayEvent& event = pending_;
  const int64_t now = std::max(clock_ms_, ClockToMilliseconds(real_.Clock()));
  event.advance_ms = now - clock_ms_;
  clock_ms_ = now;
  for (std::string key = real_.TakeKeyText(); !key.empty(); key = real_.TakeKeyText()) {
    keys_.Push(key);
    event.keys.push_back(std::move(key));
  }
  if (has_mouse_) {
    const MouseSample sample = real_.ReadMouse();
    const MouseSample& known = mouse_.now();
    if (sample.x != known.x || sample.y != known.y || sample.buttons != known.buttons) {
      event.mouse = sample;
      mouse_.Sample(sample);
    }
  }
  if (!quit_ && real_.QuitRequested()) quit_ = event.quit = true;
  line_.clear();
  AppendReplayEvent(line_, event);
  // A session too long to keep (a thousand hours) keeps its beginning.
  if (events_.Append(line_)) event_count_.fetch_add(1, std::memory_order_release);
  pending_ = {};
}

}  // namespace kobi
