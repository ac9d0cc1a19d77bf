// The SDL machine itself, shared by the files that make it up: the window
// (sdl_window.cpp), the picture in it (sdl_presenter.cpp), its input
// (sdl_input.cpp), the speaker (sdl_sound_device.cpp) and the process's
// standard files and signals (process.cpp); the X server lost is
// sdl_x11.cpp's.
#pragma once

#include <SDL.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/blank_pixels.h"
#include "platform/button_latch.h"
#include "platform/changed_rows.h"
#include "platform/gamepad_keys.h"
#include "platform/key_queue.h"
#include "platform/key_repeat.h"
#include "platform/scaler.h"
#include "platform/tone_generator.h"
#include "platform/window_picture.h"
#include "sdl/joystick_watch.h"
#include "sdl/sdl_platform.h"
#include "sdl/window_size.h"

namespace kobi::sdl {

// --- The process (process.cpp) ---

// Libraries write their own complaints to stderr while they look for a
// display or a sound device (a dozen lines for a machine without one); the
// player gets one line from the game instead. While one of these lives,
// stderr goes nowhere.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// SIGINT, SIGTERM and SIGHUP set a flag instead of ending the process, and
// make WakeFd() readable, so that a wait on it ends at once.
class QuitSignals {
 public:
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  static bool Received();
  int WakeFd() const { return wake_pipe_[0]; }
  void Drain() const;

 private:
  std::array<struct sigaction, 3> previous_{};
  int wake_pipe_[2] = {-1, -1};
};

// --- The X server beneath SDL (sdl_x11.cpp) ---

// Once the X server has gone, no call into the window may return: runs
// `action` (the file work) and ends the process with the status it gives.
// Does nothing without an X11 connection; nullptr stops watching.
void WatchForLostDisplay(std::function<int()>* action);

// The size the X server gives the window, which is not always SDL's idea of
// it (fullscreen asked for with no window manager to grant it).
bool RealWindowSize(SDL_Window* window, int& w, int& h);

// The X connection under the window, to sleep on it directly: SDL's own
// wait sleeps on through signals.
struct X11Connection {
  void* display = nullptr;
  int fd = -1;
  int (*events_queued)(void* display, int mode) = nullptr;  // Xlib's XEventsQueued
};
X11Connection X11ConnectionOf(SDL_Window* window);
// Whether Xlib holds events it has read already (so the socket is quiet).
bool X11EventsWaiting(const X11Connection& connection);
// Whether events have come: those Xlib holds, or new ones on the socket
// (sends what is queued first, as XPending does).
bool X11EventsPending(const X11Connection& connection);

// Small changes of the picture sent straight from SDL's framebuffer: SDL's
// own update waits for the X server's reply every time, a round trip in
// every frame of the title's moving pointer where sending is all it needs.
class X11PictureSender {
 public:
  X11PictureSender();
  ~X11PictureSender();
  X11PictureSender(const X11PictureSender&) = delete;
  X11PictureSender& operator=(const X11PictureSender&) = delete;
  // Sends the rectangles of `surface`, the window's own; false when it
  // cannot (no X11, a surface that is not 32-bit) and SDL must.
  bool Send(SDL_Window* window, SDL_Surface* surface, std::span<const SDL_Rect> rects);
  // Before SDL closes the X connection and unloads Xlib.
  void Close();

 private:
  struct Connection;  // Xlib's calls, the window's and the surface's
  std::unique_ptr<Connection> connection_;
  bool tried_ = false;  // looked for the X connection already
};

class SdlPlatform final : public DesktopPlatform {
 public:
  SdlPlatform(SDL_Window* window, bool real_display, const PlatformOptions& options);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  double Clock() override;
  std::string TakeKeyText() override;
  bool HasMouse() override { return real_display_; }
  MouseSample ReadMouse() override;
  void ForgetButtonPresses() override;
  ButtonsWaiting WaitingButtons() override;
  void MoveMouse(int x, int y) override;
  bool QuitRequested() override;
  void Present(const Frame& frame) override;
  void WaitForInput(double deadline) override;
  void QueueSound(int hz, double seconds) override;
  void ShowError(const std::string& title, const std::string& text) override;
  void OnDisplayLost(std::function<int()> action) override;
  WindowSettings Window() const override;
  std::optional<std::string> SaveScreenshotNow(const std::filesystem::path& directory) override;
  void TellScreenshots(std::function<void()> taken) override { screenshot_taken_ = std::move(taken); }

 private:
  // --- sound ---
  void OpenSound();
  void CloseSoundWhenQuiet();
  double SoundDeviceClosesAt() const;

  // --- waiting ---
  // When the platform itself has something to do next: look at the
  // window's size, draw a held redraw, close the quiet sound device.
  double NextDuty() const;
  // Sleeps until events arrive, a signal, or `seconds` (may be infinite);
  // handles what came, true when some of it was input.
  bool SleepForEvents(double seconds);

  // --- input ---
  // Fetches new events from the system (at most once in kPumpInterval)
  // and handles them; true when one of them was input.
  bool PumpEvents();
  // Has SDL fetch new events, unless nothing can have come:
  // `connection_quiet` says the X connection brought nothing since the last look.
  void FetchEvents(bool connection_quiet);
  // Handles the events SDL has already fetched.
  bool HandleQueuedEvents();
  bool HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  void PushKey(std::string key_text);
  void SettleKeypadKey();
  void SetMousePosition(int window_x, int window_y);
  // A controller plugged in (its device index) or out (its instance id).
  // SDL's game controller subsystem starts only once a joystick is plugged
  // in, before the start or later: until then the input devices are watched.
  void WatchForGamepads();
  void LookForPluggedGamepad();
  void StartGamepads();
  void OpenGamepad(int device_index);
  void CloseGamepad(SDL_JoystickID instance);
  void GamepadButton(uint8_t button, bool down);
  void GamepadStick(uint8_t axis, int16_t value);
  // Pushes the held direction's repeats that are due; true when there were any.
  bool RepeatHeldDirection();

  // --- the picture ---
  PictureRect WindowPictureRect() const;
  // The regions showing attributes whose colour `palette` changes.
  void AddRecoloured(std::vector<ScreenRegion>& regions, const std::array<uint8_t, 16>& palette) const;
  bool PointerVisible() const;
  // Shows the regions of the screen again, or all of it when there are none
  // or the palette, the window size or an expose asks for it.
  void Redraw(std::span<const ScreenRegion> regions = {});
  // Draws the regions of `pixels` (attributes in `palette`) into the window
  // and sends them.
  void DrawPicture(const uint8_t* pixels, const std::array<uint8_t, 16>& palette,
                   std::span<const ScreenRegion> regions);

  // --- the window ---
  // Maps the window, once: just before its first picture is drawn.
  void ShowWindow();
  void SetIcon();
  void ToggleFullscreen();
  // Keeps the window's size while it is neither fullscreen nor maximized.
  void NoteWindowSize();
  // After a change of mode: makes SDL's size, and so the picture, that of
  // the real window.
  void CheckWindowSize();
  // Saves the screen and names the file in the window's title for a while.
  void TakeScreenshot();
  void ResetTitleWhenDue();
  // Shows a message in the window until the player dismisses it, closes the
  // window, or a signal asks the program to end.
  void ShowMessageInWindow(const std::string& title, const std::string& text);

  SDL_Window* window_;
  const bool real_display_;
  const bool mute_;
  WindowSize windowed_size_;  // the window's size when last not fullscreen
  QuitSignals quit_signals_;
  X11Connection x11_;
  std::function<int()> display_lost_action_;  // the program's
  std::function<int()> on_lost_display_;      // ours, around it
  bool display_gone_ = false;                 // nothing may be drawn any more

  double clock_at_start_;
  std::chrono::steady_clock::time_point steady_start_;

  std::chrono::steady_clock::time_point last_pump_{};       // when events were last looked for
  std::chrono::steady_clock::time_point next_full_pump_{};  // SDL's pump next due on a quiet connection
  KeyQueue keys_;
  bool text_blocked_ = false;              // the key press before the text gave its key already
  std::optional<std::string> keypad_key_;  // waits to see whether the press typed a digit
  bool window_closed_ = false;

  std::string input_devices_;
  std::optional<JoystickWatch> joystick_watch_;  // until SDL's controllers are started
  std::vector<SDL_GameController*> gamepads_;
  GamepadKeys gamepad_keys_;

  ButtonLatch buttons_;
  int mouse_x_ = 0;
  int mouse_y_ = 0;
  bool pointer_inside_ = false;  // the desktop's pointer is over the window

  // The last frame presented, to redraw the window without the game.
  BlankPixels page_{kPageBytes};
  std::array<uint8_t, 16> palette_{};
  PointerPicture pointer_;
  bool redraw_needed_ = false;  // the window needs the whole picture again
  // While the window's size keeps changing (its edge dragged), it is drawn
  // at most 20 times a second: each new size costs a new framebuffer, and a
  // drag brings a new size every display frame.
  double redraw_held_until_ = 0;
  bool resizing_ = false;  // a new size came since the last redraw
  static constexpr double kResizeRedrawPeriod = 0.05;
  bool presented_ = false;  // the game has shown a picture
  int shown_w_ = -1;
  int shown_h_ = -1;
  bool message_shown_ = false;  // a message covers the game's picture
  std::function<void()> screenshot_taken_;  // told of the player's screenshots
  double title_reset_at_ = -1;  // when the title stops naming the last screenshot, if >= 0
  double size_check_at_ = -1;   // when to look at the real window size, if >= 0
  Scaler scaler_;               // in the player's picture mode
  X11PictureSender picture_sender_;
  SDL_Surface* staging_ = nullptr;  // for window surfaces that are not 32-bit

  // The sound device is open only while the game makes sound: an open
  // device keeps an audio thread waking even in silence.
  SDL_AudioDeviceID audio_ = 0;
  bool audio_started_ = false;
  bool audio_unavailable_ = false;
  double sound_ends_ = 0;
  ToneGenerator tones_{kSampleRate};
  std::vector<int16_t> samples_;
};

}  // namespace kobi::sdl
