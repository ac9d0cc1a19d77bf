// Replaying a recording: the events told at their time, the frames and
// tones passed on, the player's keys kept for pausing and stopping.
#include "replay/player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "replay/recorder.h"

namespace kobi {

namespace {

// Stands between the game and the real platform and feeds the game a recorded session. A
// WaitForInput call tells at most one event: it waits until the event is due, or hurries on when
// unseen or at full speed, then moves clock_ms_ and fills keys_ and mouse_, which answer the
// game's later reads. Frames go the other way through Present, which may hold one back in held_
// until ShowHeldFrame passes it on. The real platform and the replay are kept by reference and
// must outlive the object.
constexpr double kDisplayFrame = 1.0 / 60;

// A range whose first row is past its last is empty and adds nothing: {1, 0} with {3, 7} gives {3,
// 7}.
RowRange Union(RowRange a, RowRange b) {
  if (a.first > a.last) return b;
  if (b.first > b.last) return a;
  return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

}  // namespace

ReplayPlatform::ReplayPlatform(Platform& real, const Replay& replay, Options options)
    : real_(real),
      replay_(replay),
      options_(std::move(options)),
      events_(replay),
      clock_ms_(replay.header.start_ms) {
  // A replay that begins at a menu takes up the mouse and keys as they were.
  if (const auto& state = replay.header.state) {
    mouse_.Restore(state->mouse, state->mouse_pressed);
    for (const std::string& key : state->keys) keys_.Push(key);
  }
}

std::string ReplayPlatform::TakeKeyText() {
  return keys_.Take();
}

MouseSample ReplayPlatform::ReadMouse() {
  if (!replay_.header.has_mouse) return {};
  return mouse_.Read();
}

void ReplayPlatform::MoveMouse(int x, int y) {
  mouse_.MoveTo(x, y);
}

void ReplayPlatform::Present(const Frame& frame) {
  if (options_.frame_seen) options_.frame_seen(frame);
  if (frame.page_changed) {
    held_page_changed_ = true;
    held_rows_ = Union(held_rows_, frame.changed_rows);
    const RowRange rows = frame.changed_rows;
    if (rows.first <= rows.last)
      std::copy(frame.pixels + rows.first * kPageRowBytes, frame.pixels + (rows.last + 1) * kPageRowBytes,
                presented_page_.begin() + rows.first * kPageRowBytes);
  }
  held_ = frame;
  held_->pixels = presented_page_.data();
  if (!Shown()) return;
  // Faster than the display: a frame at most in each display frame, the
  // rows of those left out shown with the next.
  const bool every_frame = options_.speed.times == 1 && !options_.speed.max;
  if (every_frame || real_.Clock() - last_shown_real_ >= kDisplayFrame) ShowHeldFrame();
}

void ReplayPlatform::ShowHeldFrame() {
  if (!held_) return;
  Frame frame = *held_;
  frame.page_changed = held_page_changed_;
  frame.changed_rows = held_rows_;
  if (!shown_any_) {
    frame.page_changed = true;
    frame.changed_rows = RowRange{};
    shown_any_ = true;
  }
  held_.reset();
  held_rows_ = {1, 0};
  held_page_changed_ = false;
  last_shown_real_ = real_.Clock();
  real_.Present(frame);
}

void ReplayPlatform::QueueSound(int hz, double seconds) {
  if (options_.sound_heard) options_.sound_heard(hz, seconds);
  // The listener above has already been told, so a silent replay still logs its tones. A tone
  // shrinks with the pace: 0.5 s at speed 4 sounds for 0.125 s.
  if (options_.speed.max || !Shown()) return;
  real_.QueueSound(hz, seconds / options_.speed.times);
}

bool ReplayPlatform::PlayerStops() {
  for (std::string key = real_.TakeKeyText(); !key.empty(); key = real_.TakeKeyText()) {
    if (key == "\x1b") return true;
    if (key == " ") {
      paused_ = !paused_;
      // The pace counts again from where the pause began.
      anchor_real_ = real_.Clock();
      anchor_ms_ = clock_ms_;
    }
  }
  // Read and dropped: the player's own mouse must not reach the game.
  if (real_.HasMouse()) real_.ReadMouse();
  return real_.QuitRequested();
}

bool ReplayPlatform::AwaitEvent(int64_t clock_ms) {
  if (!anchored_) {
    anchored_ = true;
    anchor_real_ = real_.Clock();
    anchor_ms_ = clock_ms_;
  }
  for (;;) {
    if (PlayerStops()) return false;
    if (paused_) {
      real_.WaitForInput(std::numeric_limits<double>::infinity());
      continue;
    }
    // Counted from the anchor, not from the previous event, so that small delays do not add up.
    // With anchor_real_ 10, anchor_ms_ 5000 and speed 2, an event at 7000 ms is due at 11.
    const double due =
        anchor_real_ + static_cast<double>(clock_ms - anchor_ms_) / 1000.0 / options_.speed.times;
    if (real_.Clock() >= due) return true;
    real_.WaitForInput(due);
  }
}

void ReplayPlatform::End() {
  quit_ = true;
  ShowHeldFrame();
  if (options_.at_end) options_.at_end();
}

void ReplayPlatform::WaitForInput(double deadline) {
  if (quit_) return;
  if (next_ >= replay_.event_count || !events_.Next(event_)) return End();
  const ReplayEvent& event = event_;
  // At its deadline: the deadline's millisecond, as the recorder told it.
  const int64_t advance = !event.at_deadline  ? event.advance_ms
                          : std::isfinite(deadline) ? std::max<int64_t>(0, MillisecondsReaching(deadline) - clock_ms_)
                                                    : 0;
  const int64_t due = clock_ms_ + advance;
  if (Shown() && !options_.speed.max) {
    if (!AwaitEvent(due)) {
      stopped_ = true;
      return End();
    }
  } else if (real_.Clock() - last_looked_real_ >= kDisplayFrame) {
    // Running through unseen or at full speed: the window stays live and
    // the player can still stop, looked at once in a display frame.
    last_looked_real_ = real_.Clock();
    real_.WaitForInput(last_looked_real_);
    if (PlayerStops()) {
      stopped_ = true;
      return End();
    }
  }
  clock_ms_ = due;
  for (const std::string& key : event.keys) keys_.Push(key);
  if (event.mouse) mouse_.Sample(*event.mouse);
  if (event.moved) {
    const MouseSample& now = mouse_.now();
    mouse_.Sample({now.buttons, std::clamp(now.x + (*event.moved)[0], 0, kScreenWidth - 1),
                   std::clamp(now.y + (*event.moved)[1], 0, kScreenHeight - 1)});
  }
  ++next_;
  if (next_ == replay_.header.show_from) {
    anchored_ = false;
    ShowHeldFrame();
  }
  if (event.screenshot && options_.take_screenshot) {
    ShowHeldFrame();
    options_.take_screenshot();
  }
  if (event.quit) End();
}

}  // namespace kobi
