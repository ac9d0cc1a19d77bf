// The machine as the game sees it: the clock, the pages shown, the waits.
#include "devices/machine.h"

#include <algorithm>

namespace kobi {

Frame Machine::CurrentFrame() const {
  Frame frame;
  frame.pixels = display_.PagePixels(display_.VisiblePage());
  frame.palette = display_.Palette();
  const bool shown = MousePresent == 1 && mouse.visibility == 0 && mouse.shape != nullptr &&
                     mouse.page == display_.VisiblePage();
  if (shown) {
    PointerPicture& p = frame.pointer;
    p.shown = true;
    p.x = mouse.x;
    p.y = mouse.y;
    p.hot_x = mouse.hot_x;
    p.hot_y = mouse.hot_y;
    const PointerShapeBytes& bytes = *mouse.shape;
    for (int row = 0; row < 16; ++row) {
      p.screen_mask[row] = static_cast<uint16_t>(bytes[2 * row] | bytes[2 * row + 1] << 8);
      p.pointer_mask[row] = static_cast<uint16_t>(bytes[32 + 2 * row] | bytes[33 + 2 * row] << 8);
    }
  }
  return frame;
}

bool Machine::Changed(const Frame& frame) const {
  return display_.VisibleVersion() != presented_version_ || !SamePointer(frame.pointer, presented_pointer_);
}

void Machine::PresentIfChanged() {
  Frame frame = CurrentFrame();
  if (!Changed(frame)) return;
  // Frames are counted from the start of a present: showing one takes a
  // moment, which must not slow the frames down.
  last_present_ = platform_.Clock();
  presented_version_ = display_.VisibleVersion();
  presented_pointer_ = frame.pointer;
  Show(frame);
}

void Machine::Show(Frame frame) {
  const bool page_changed = display_.VisibleVersion() != shown_version_;
  if (!page_changed && SamePointer(frame.pointer, shown_pointer_)) return;
  frame.page_changed = page_changed;
  // Only a frame on its way to the window needs its changed rows.
  if (page_changed) frame.changed_rows = display_.ChangedRowsSince(shown_version_);
  platform_.Present(frame);
  shown_version_ = display_.VisibleVersion();
  shown_pointer_ = frame.pointer;
}

Machine::Pacing Machine::pacing() const {
  return {last_present_, wake_at_, woken_for_, press_passed_, presented_version_ == display_.VisibleVersion(),
          presented_pointer_};
}

void Machine::SetPacing(const Pacing& pacing) {
  last_present_ = pacing.last_present;
  wake_at_ = pacing.wake_at;
  woken_for_ = pacing.woken_for;
  press_passed_ = pacing.press_passed;
  presented_version_ = pacing.page_presented ? display_.VisibleVersion() : 0;
  presented_pointer_ = pacing.presented_pointer;
  shown_version_ = presented_version_;
  shown_pointer_ = presented_pointer_;
}

void Machine::CheckQuit() {
  if (platform_.QuitRequested()) throw QuitRequest{};
}

void Machine::Idle() {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  CheckQuit();
  const double now = platform_.Clock();
  // At most one present per display frame for what changes in a stream (the
  // pointer moving, the title's animation); such a change that comes sooner
  // is shown when the frame is due. (Compare with the sum itself, so that
  // rounding can never give a deadline that has already passed.) What the
  // screen did by itself at its time (a new second) is shown at once, and
  // so is the answer to a key or a click: the player is waiting for it.
  if (now >= last_present_ + kFramePeriod || now >= woken_for_) PresentIfChanged();
  // The answer is shown beside the frames' pace, which it leaves as it was:
  // the waits' deadlines, and so a replay's clock, do not depend on it.
  if (answer_input_) Show(CurrentFrame());
  woken_for_ = kNever;
  answer_input_ = false;
  const double next_frame = last_present_ + kFramePeriod;
  const double wake_at = wake_at_;
  wake_at_ = kNever;

  // The game's loops read the mouse on every pass: a press not read yet is
  // acted on now, not after a sleep that nothing may end. Only once for
  // each: a screen that reads no mouse sleeps on.
  const ButtonsWaiting buttons = platform_.WaitingButtons();
  if (buttons.pressed && !press_passed_) {
    press_passed_ = true;
    return;
  }

  // A change not shown yet is shown when the next frame is due. The screen
  // wakes when it is to change by itself, and no later: input that comes
  // then finds it changed already (a click finds the new second's time).
  double deadline = wake_at;
  if (Changed(CurrentFrame())) deadline = std::min(deadline, next_frame);
  // A button held is looked at every frame, as a loop that reads it would.
  if (buttons.held) deadline = std::min(deadline, now + kFramePeriod);
  if (deadline == wake_at) woken_for_ = wake_at;
  // Never a deadline already passed: the clock must move on.
  platform_.WaitForInput(std::max(deadline, now + 0.001));
  CheckQuit();
}

void Machine::WaitUntil(double deadline) {
  while (true) {
    CheckQuit();
    const double now = platform_.Clock();
    if (now >= deadline) return;
    const double frame_due = last_present_ + kFramePeriod;
    if (now >= frame_due) PresentIfChanged();
    // A tune that answers a key waits with its picture shown.
    if (answer_input_) Show(CurrentFrame());
    answer_input_ = false;
    platform_.WaitForInput(std::min(deadline, now >= frame_due ? now + kFramePeriod : frame_due));
  }
}

}  // namespace kobi
