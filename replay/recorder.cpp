// Recording a session: the clock, keys, mouse and quits the game is told.
#include "replay/recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/digits.h"

namespace kobi {

EventText::~EventText() {
  for (Block* block = first_.load(); block != nullptr;) {
    Block* next = block->next.load();
    delete block;
    block = next;
  }
}

bool EventText::Append(std::string_view text) {
  size_t size = size_.load(std::memory_order_relaxed);
  // The text held, with its head, must stay a file the reader takes.
  if (size + text.size() - FirstOffset() > kLargestReplayFile - 64 * 1024) return false;
  while (!text.empty()) {
    const size_t offset = size % kBlockBytes;
    if (offset == 0) {
      // A new block, linked in only once it is whole.
      Block* block = new Block;
      if (last_ == nullptr) {
        first_offset_.store(size, std::memory_order_release);
        first_.store(block, std::memory_order_release);
      } else {
        last_->next.store(block, std::memory_order_release);
      }
      last_ = block;
    }
    const size_t part = std::min(text.size(), kBlockBytes - offset);
    std::memcpy(last_->bytes + offset, text.data(), part);
    text.remove_prefix(part);
    size += part;
    size_.store(size, std::memory_order_release);
  }
  return true;
}

void EventText::LetGoBefore(size_t from) {
  Block* block = first_.load(std::memory_order_relaxed);
  size_t offset = FirstOffset();
  while (block != nullptr && block != last_ && offset + kBlockBytes <= from) {
    Block* next = block->next.load(std::memory_order_relaxed);
    // The handler must never find a block that is gone.
    first_offset_.store(offset + kBlockBytes, std::memory_order_release);
    first_.store(next, std::memory_order_release);
    delete block;
    block = next;
    offset += kBlockBytes;
  }
}

size_t EventText::BytesHeld() const {
  size_t held = 0;
  for (const Block* block = First(); block != nullptr; block = block->next.load(std::memory_order_acquire))
    held += kBlockBytes;
  return held;
}

std::string EventText::Text(size_t from) const {
  const size_t total = size();
  std::string text;
  size_t offset = FirstOffset();
  from = std::max(from, offset);
  text.reserve(total - std::min(total, from));
  for (const Block* block = First(); block != nullptr && offset < total;
       block = block->next.load(std::memory_order_acquire), offset += kBlockBytes) {
    const size_t end = std::min(offset + kBlockBytes, total);
    if (end <= from) continue;
    const size_t begin = std::max(offset, from);
    text.append(block->bytes + (begin - offset), end - begin);
  }
  return text;
}

int64_t ClockToMilliseconds(double clock) {
  const double ms = clock * 1000.0;
  const double nearest = std::round(ms);
  // Up to the next millisecond, so that a wait that has reached its
  // deadline is told so; a reading a hair above a whole one is that one.
  return static_cast<int64_t>(std::abs(ms - nearest) < 1e-6 ? nearest : std::ceil(ms));
}

int64_t MillisecondsReaching(double deadline) {
  int64_t ms = ClockToMilliseconds(deadline);
  while (static_cast<double>(ms) / 1000.0 < deadline) ++ms;
  return ms;
}

RecordingPlatform::RecordingPlatform(Platform& real, std::string version, std::optional<std::string> settings,
                                     bool whole_session)
    : real_(real),
      whole_session_(whole_session),
      clock_ms_(ClockToMilliseconds(real.Clock())),
      has_mouse_(real.HasMouse()) {
  ReplayHeader& header = first_.header;
  header.version = std::move(version);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // As strftime's "%Y-%m-%d %H:%M:%S", which would bring its own code into the web page's script.
  header.date = ZeroPadded(local.tm_year + 1900LL, 4) + "-" + ZeroPadded(local.tm_mon + 1, 2) + "-" +
                ZeroPadded(local.tm_mday, 2) + " " + ZeroPadded(local.tm_hour, 2) + ":" + ZeroPadded(local.tm_min, 2) +
                ":" + ZeroPadded(local.tm_sec, 2);
  header.has_mouse = has_mouse_;
  header.start_ms = clock_ms_;
  header.settings = std::move(settings);
  last_ = first_;
  UpdateCrashHead();
}

void RecordingPlatform::UpdateCrashHead() {
  const int spare = 1 - current_head_.load(std::memory_order_relaxed);
  ReplayHeader header = last_.header;
  header.boards.assign(boards_.begin() + static_cast<std::ptrdiff_t>(last_.boards_before), boards_.end());
  std::string head = FormatReplayHeader(header, 0);
  head.resize(head.size() - std::strlen("lines 0\n"));
  heads_[spare] = {std::move(head), last_.from};
  current_head_.store(spare, std::memory_order_release);
}

void RecordingPlatform::SetStartSettings(std::optional<std::string> settings) {
  first_.header.settings = settings;
  if (last_.from == first_.from && !last_.header.state) last_.header.settings = std::move(settings);
  UpdateCrashHead();
}

void RecordingPlatform::NoteBoard(int width, int height) {
  boards_.push_back(std::to_string(width) + "x" + std::to_string(height));
  UpdateCrashHead();
}

void RecordingPlatform::AppendDone() {
  if (!done_.empty() && !full_) {
    if (events_.Append(done_))
      lines_appended_ += std::count(done_.begin(), done_.end(), '\n');
    else
      full_ = true;
  }
  done_.clear();
}

void RecordingPlatform::Flush() {
  writer_.Flush(done_);
  AppendDone();
  PublishPending();
}

void RecordingPlatform::PublishPending() {
  const int spare = 1 - current_pending_.load(std::memory_order_relaxed);
  pendings_[spare].text = full_ ? std::string() : writer_.Pending();
  pendings_[spare].events_size = events_.size();
  current_pending_.store(spare, std::memory_order_release);
}

void RecordingPlatform::KeepState(Session& session) {
  Flush();
  Start start;
  start.header = first_.header;
  start.header.settings.reset();
  start.header.start_ms = clock_ms_;
  start.header.state = CaptureRunState(session, mouse_.now(), mouse_.pressed(),
                                       std::vector<std::string>(keys_.waiting().begin(), keys_.waiting().end()));
  start.from = events_.size();
  start.lines_before = lines_appended_;
  start.event = event_count_;
  start.boards_before = boards_.size();
  last_ = std::move(start);
  // The new head is in place before anything it no longer needs goes.
  UpdateCrashHead();
  if (!whole_session_) {
    events_.LetGoBefore(last_.from);
    boards_.clear();
    last_.boards_before = 0;
    // A replay from here has room again.
    full_ = false;
    UpdateCrashHead();
  }
}

std::string RecordingPlatform::FileTextFrom(const Start& start, int64_t show_from) const {
  ReplayHeader header = start.header;
  header.show_from = std::max<int64_t>(0, show_from - start.event);
  header.boards.assign(boards_.begin() + static_cast<std::ptrdiff_t>(std::min(start.boards_before, boards_.size())),
                       boards_.end());
  // Past what a file may hold, the lines kept so far: they play up to there.
  const std::string pending = full_ ? std::string() : writer_.Pending();
  const int64_t lines = lines_appended_ - start.lines_before + (pending.empty() ? 0 : 1);
  std::string text = FormatReplayHeader(header, lines);
  text += events_.Text(start.from);
  text += pending;
  text += kReplayLastLine;
  return text;
}

std::string RecordingPlatform::FileText() const { return FileTextFrom(whole_session_ ? first_ : last_, 0); }

std::string RecordingPlatform::FileTextFromState(int64_t show_from) const { return FileTextFrom(last_, show_from); }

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
  const double real_now = real_.Clock();
  const int64_t deadline_ms = std::isfinite(deadline) ? MillisecondsReaching(deadline) : -1;
  int64_t now = std::max(clock_ms_, ClockToMilliseconds(real_now));
  // A wait that has reached its deadline is told so, whatever the rounding.
  if (deadline_ms >= 0 && real_now >= deadline) now = std::max(now, deadline_ms);
  for (std::string key = real_.TakeKeyText(); !key.empty(); key = real_.TakeKeyText()) {
    keys_.Push(key);
    event.keys.push_back(std::move(key));
  }
  const MouseSample known_before = mouse_.now();
  if (has_mouse_) {
    const MouseSample sample = real_.ReadMouse();
    const MouseSample& known = mouse_.now();
    if (sample.x != known.x || sample.y != known.y || sample.buttons != known.buttons) {
      event.mouse = sample;
      mouse_.Sample(sample);
    }
  }
  if (!quit_ && real_.QuitRequested()) quit_ = event.quit = true;
  const bool nothing_new = event.keys.empty() && !event.mouse && !event.quit && !event.screenshot;
  if (nothing_new && deadline_ms >= 0 && now >= deadline_ms && now <= deadline_ms + kLateWakeMs) {
    event.at_deadline = true;
    clock_ms_ = std::max(clock_ms_, deadline_ms);
  } else {
    event.advance_ms = now - clock_ms_;
    clock_ms_ = now;
  }
  if (!full_) {
    writer_.Add(event, &known_before, done_);
    AppendDone();
    ++event_count_;
    PublishPending();
  }
  pending_ = {};
}

}  // namespace kobi
