// The keyboard, the mouse and the wait for input, from SDL's events.
#include <poll.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "sdl/sdl_backend.h"
#include "sdl/sdl_gamepad.h"

namespace kobi::sdl {

namespace {

// Keys typed while the game is busy wait here; beyond this they are lost,
// as with a full keyboard buffer.

// The longest single sleep where SDL's own wait is used: it sleeps on
// through a signal, so a quit signal is seen within this time.
constexpr int kLongestSleepMs = 200;

// Fetching events costs a dozen system calls; a game loop that reads the
// keyboard and the mouse many times over needs them only this often.
constexpr auto kPumpInterval = std::chrono::milliseconds(1);

// A controller's input arrives only through SDL's pump, never on the X
// connection the wait sleeps on: while one is open, the wait looks at it
// every display frame; with none, SDL's pump runs every so often (for a
// controller plugged in, or a focus change SDL held back).
constexpr double kGamepadLookPeriod = 1.0 / 60;
constexpr auto kPluggedInLookPeriod = std::chrono::seconds(2);

int ButtonBit(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

std::string SdlPlatform::TakeKeyText() {
  PumpEvents();
  return keys_.Take();
}

MouseSample SdlPlatform::ReadMouse() {
  if (!real_display_) return {};
  PumpEvents();
  return {buttons_.Take(), mouse_x_, mouse_y_};
}

void SdlPlatform::ForgetButtonPresses() {
  PumpEvents();
  buttons_.ForgetPresses();
}

ButtonsWaiting SdlPlatform::WaitingButtons() {
  if (!real_display_) return {};
  return {buttons_.HasPress(), buttons_.Held()};
}

void SdlPlatform::MoveMouse(int x, int y) {
  if (!real_display_) return;
  // Only the game's own pointer moves: the desktop's pointer belongs to the
  // player, and their next motion brings the game's pointer back under it.
  mouse_x_ = std::clamp(x, 0, kScreenWidth - 1);
  mouse_y_ = std::clamp(y, 0, kScreenHeight - 1);
}

bool SdlPlatform::QuitRequested() { return window_closed_ || QuitSignals::Received(); }

void SdlPlatform::WaitForInput(double deadline) {
  // Keys already in the buffer do not end the wait: a tune waits with them.
  CloseSoundWhenQuiet();
  if (QuitRequested() || HandleQueuedEvents()) return;
  for (;;) {
    const bool input = SleepForEvents(std::min(deadline, NextDuty()) - Clock());
    if (input || QuitRequested() || !(deadline - Clock() > 0)) return;
    CloseSoundWhenQuiet();
  }
}

double SdlPlatform::NextDuty() const {
  double due = std::numeric_limits<double>::infinity();
  for (double at : {size_check_at_, title_reset_at_, gamepad_keys_.next_repeat_at()}) {
    if (at >= 0) due = std::min(due, at);
  }
  if (redraw_needed_ && presented_) due = std::min(due, redraw_held_until_);
  if (audio_ != 0) due = std::min(due, SoundDeviceClosesAt());
  return due;
}

bool SdlPlatform::SleepForEvents(double seconds) {
  if (x11_.fd >= 0) {
    // Straight on the X connection and the signals' pipe, so that a signal
    // ends the sleep at once; first what SDL or Xlib have read already,
    // which would not wake it.
    if (PumpEvents()) return true;
    if (!X11EventsWaiting(x11_) && !QuitRequested()) {
      if (presented_)
        seconds =
            std::min(seconds, gamepads_.empty() ? std::chrono::duration<double>(kPluggedInLookPeriod).count()
                                                : kGamepadLookPeriod);
      // The quit signals' pipe and the watch for a controller plugged in,
      // each when there is one.
      pollfd fds[3] = {{x11_.fd, POLLIN, 0}, {quit_signals_.WakeFd(), POLLIN, 0},
                       {joystick_watch_ ? joystick_watch_->fd() : -1, POLLIN, 0}};
      const int ms = std::isinf(seconds)
                         ? -1
                         : static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 0.0, double{INT_MAX}));
      ::poll(fds, 3, ms);
      if ((fds[1].revents & POLLIN) != 0) quit_signals_.Drain();
      if ((fds[2].revents & POLLIN) != 0) LookForPluggedGamepad();
      // A wake-up with nothing on the connection (the title's next frame)
      // has nothing to fetch from it.
      FetchEvents(fds[0].revents == 0);
    }
    return HandleQueuedEvents();
  }
  // Elsewhere SDL's own wait, which sleeps on through a signal: the quit
  // flag is looked at every so often.
  const int ms = seconds > 0
                     ? static_cast<int>(std::clamp(std::ceil(seconds * 1000.0), 1.0, double{kLongestSleepMs}))
                     : 0;
  LookForPluggedGamepad();
  SDL_Event event;
  const bool input = SDL_WaitEventTimeout(&event, ms) != 0 && HandleEvent(event);  // pumps first
  last_pump_ = std::chrono::steady_clock::now();
  return HandleQueuedEvents() || input;
}

bool SdlPlatform::PumpEvents() {
  // Before the first picture the window is not even mapped: what the
  // desktop has sent waits, and the round trips SDL makes while handling
  // it come after the picture rather than before.
  if (!presented_) return HandleQueuedEvents();
  if (std::chrono::steady_clock::now() - last_pump_ >= kPumpInterval) FetchEvents(false);
  return HandleQueuedEvents();
}

void SdlPlatform::FetchEvents(bool connection_quiet) {
  const auto now = std::chrono::steady_clock::now();
  last_pump_ = now;
  // SDL's pump costs a dozen system calls. With no controller open and
  // nothing come on the X connection it would bring nothing but a
  // controller plugged in (or a focus change SDL holds back a moment),
  // which can wait for the next full pump.
  if (x11_.fd >= 0 && gamepads_.empty() && now < next_full_pump_ &&
      (connection_quiet || !X11EventsPending(x11_)))
    return;
  SDL_PumpEvents();
  next_full_pump_ = now + kPluggedInLookPeriod;
}

bool SdlPlatform::HandleQueuedEvents() {
  bool input = false;
  SDL_Event events[32];
  int count;
  while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < count; ++i) input = HandleEvent(events[i]) || input;
  }
  SettleKeypadKey();
  input = RepeatHeldDirection() || input;
  if (size_check_at_ >= 0 && Clock() >= size_check_at_) CheckWindowSize();
  ResetTitleWhenDue();
  if (redraw_needed_ && presented_) Redraw();
  return input;
}

bool SdlPlatform::HandleEvent(const SDL_Event& event) {
  // A press's typed text comes right after it, or not at all.
  if (event.type != SDL_TEXTINPUT) SettleKeypadKey();
  switch (event.type) {
    case SDL_QUIT:
      window_closed_ = true;
      return true;
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      return true;
    case SDL_KEYUP:
      text_blocked_ = false;
      return false;
    case SDL_TEXTINPUT:
      keypad_key_.reset();
      if (!text_blocked_) {
        for (std::string& key : KeyTextsFromTypedText(event.text.text)) PushKey(std::move(key));
      }
      return true;
    case SDL_MOUSEMOTION: {
      // Motion over the window says the pointer is in it, should its entry
      // have gone unseen (it was there when the window opened).
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      const bool inside =
          event.motion.x >= 0 && event.motion.y >= 0 && event.motion.x < w && event.motion.y < h;
      if (inside && !pointer_inside_) {
        pointer_inside_ = true;
        if (pointer_.shown) redraw_needed_ = true;
      }
      SetMousePosition(event.motion.x, event.motion.y);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
      SetMousePosition(event.button.x, event.button.y);
      buttons_.Press(ButtonBit(event.button.button));
      return true;
    case SDL_MOUSEBUTTONUP:
      SetMousePosition(event.button.x, event.button.y);
      buttons_.Release(ButtonBit(event.button.button));
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      OpenGamepad(event.cdevice.which);
      return false;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseGamepad(event.cdevice.which);
      return false;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      GamepadButton(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      return event.type == SDL_CONTROLLERBUTTONDOWN;
    case SDL_CONTROLLERAXISMOTION:
      GamepadStick(event.caxis.axis, event.caxis.value);
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          resizing_ = true;
          redraw_needed_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          redraw_needed_ = true;
          NoteWindowSize();
          break;
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
          // The game's pointer shows only while the desktop's is over the window.
          pointer_inside_ = event.window.event == SDL_WINDOWEVENT_ENTER;
          if (pointer_.shown) redraw_needed_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          buttons_.ReleaseAll();  // their release may go to another window
          gamepad_keys_.ReleaseHeld();
          break;
        default:
          break;
      }
      return false;
    default:
      return false;
  }
}

void SdlPlatform::HandleKeyDown(const SDL_KeyboardEvent& key) {
  KeyDown press = ClassifyKeyDown(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
  text_blocked_ = press.blocks_text;
  switch (press.action) {
    case KeyAction::Key:
      if (press.yields_to_text) {
        keypad_key_ = std::move(press.key_text);
      } else {
        PushKey(std::move(press.key_text));
      }
      break;
    case KeyAction::ToggleFullscreen:
      if (!key.repeat) ToggleFullscreen();
      break;
    case KeyAction::Screenshot:
      if (!key.repeat) {
        TakeScreenshot();
        if (screenshot_taken_) screenshot_taken_();
      }
      break;
    case KeyAction::None:
      break;
  }
}

void SdlPlatform::PushKey(std::string key_text) {
  keys_.Push(std::move(key_text));
}

void SdlPlatform::SettleKeypadKey() {
  if (!keypad_key_) return;
  PushKey(std::move(*keypad_key_));
  keypad_key_.reset();
}

void SdlPlatform::WatchForGamepads() {
  joystick_watch_.emplace(input_devices_);
  if (joystick_watch_->JoystickThere()) StartGamepads();
}

void SdlPlatform::LookForPluggedGamepad() {
  if (joystick_watch_ && joystick_watch_->Changed() && joystick_watch_->JoystickThere()) StartGamepads();
}

void SdlPlatform::StartGamepads() {
  joystick_watch_.reset();
  // From here SDL sees controllers come and go: each one plugged in, now or
  // later, announces itself with an event, which the next pump fetches.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  next_full_pump_ = {};
}

void SdlPlatform::OpenGamepad(int device_index) {
  SDL_GameController* gamepad = SDL_GameControllerOpen(device_index);
  if (gamepad == nullptr) return;
  if (std::find(gamepads_.begin(), gamepads_.end(), gamepad) != gamepads_.end()) {
    SDL_GameControllerClose(gamepad);  // announced twice: keep one reference
    return;
  }
  gamepads_.push_back(gamepad);
}

void SdlPlatform::CloseGamepad(SDL_JoystickID instance) {
  SDL_GameController* gamepad = SDL_GameControllerFromInstanceID(instance);
  auto kept = std::find(gamepads_.begin(), gamepads_.end(), gamepad);
  if (gamepad == nullptr || kept == gamepads_.end()) return;
  SDL_GameControllerClose(gamepad);
  gamepads_.erase(kept);
  gamepad_keys_.Reset();
}

void SdlPlatform::GamepadButton(uint8_t button, bool down) {
  std::string key = gamepad_keys_.Button(PadButtonOf(button), down, Clock());
  if (!key.empty()) PushKey(std::move(key));
}

void SdlPlatform::GamepadStick(uint8_t axis, int16_t value) {
  if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
  std::string key = gamepad_keys_.Stick(axis == SDL_CONTROLLER_AXIS_LEFTX, value, Clock());
  if (!key.empty()) PushKey(std::move(key));
}

bool SdlPlatform::RepeatHeldDirection() {
  const int due = gamepad_keys_.RepeatsDue(Clock());
  for (int i = 0; i < due; ++i) PushKey(gamepad_keys_.held());
  return due > 0;
}

void SdlPlatform::SetMousePosition(int window_x, int window_y) {
  MouseSample at = WindowToScreen(WindowPictureRect(), window_x, window_y);
  mouse_x_ = at.x;
  mouse_y_ = at.y;
}

}  // namespace kobi::sdl
