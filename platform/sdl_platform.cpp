// The game's machine on SDL2: one window drawn through its software
// surface, the keyboard and mouse from SDL's events, the speaker as queued
// audio, and the clock from the system.
#include "platform/sdl_platform.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>

#include "display/display.h"

namespace kobi {

namespace {

// Signal handlers may touch nothing but a flag of this type, so this is the
// one mutable variable at file scope: set by SIGINT, SIGTERM and SIGHUP,
// read by QuitRequested.
volatile sig_atomic_t quit_signal_received = 0;

void OnQuitSignal(int) { quit_signal_received = 1; }

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Keys typed while the game is busy wait here; beyond this they are lost,
// as with a full keyboard buffer.
constexpr size_t kMostPendingKeys = 256;

// The longest single sleep. SDL sleeps on through a signal, so a quit
// signal is seen within this time.
constexpr int kLongestSleepMs = 200;

// Fetching events costs a dozen system calls; a game loop that reads the
// keyboard and the mouse many times over needs them only this often.
constexpr auto kPumpInterval = std::chrono::milliseconds(1);

constexpr int kAudioBufferSamples = 512;

double LocalSecondsSinceMidnight() {
  using namespace std::chrono;
  auto since_epoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  auto whole_seconds = static_cast<std::time_t>(since_epoch / 1000000);
  double fraction = static_cast<double>(since_epoch % 1000000) / 1e6;
  std::tm local{};
  localtime_r(&whole_seconds, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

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

class SdlPlatform final : public Platform {
 public:
  SdlPlatform(SDL_Window* window, bool real_display);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  double Clock() override;
  std::string TakeKeyText() override;
  bool HasMouse() override { return real_display_; }
  MouseSample ReadMouse() override;
  void MoveMouse(int x, int y) override;
  bool QuitRequested() override;
  void Present(const Frame& frame) override;
  void WaitForInput(double deadline) override;
  void QueueSound(int hz, double seconds) override;
  void ShowError(const std::string& title, const std::string& text) override;

 private:
  void InstallSignalHandlers();
  void OpenSound();
  void CloseSoundWhenQuiet();
  // Fetches new events from the system (at most once in kPumpInterval)
  // and handles them; true when one of them was input.
  bool PumpEvents();
  // Handles the events SDL has already fetched.
  bool HandleQueuedEvents();
  bool HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  void PushKey(std::string key_text);
  void SettleKeypadKey();
  void SetMousePosition(int window_x, int window_y);
  sdl::PictureRect WindowPictureRect() const;
  // Shows screen rows first_row..last_row again, or all of them when the
  // palette, the window size or an expose asks for it.
  void Redraw(int first_row = 0, int last_row = kScreenHeight - 1);
  void ToggleFullscreen();
  void TakeScreenshot() const;

  SDL_Window* window_;
  const bool real_display_;
  std::array<struct sigaction, std::size(kQuitSignals)> previous_actions_{};

  double clock_at_start_;
  std::chrono::steady_clock::time_point steady_start_;

  std::chrono::steady_clock::time_point last_pump_{};  // when events were last fetched
  std::deque<std::string> keys_;
  bool text_blocked_ = false;              // the key press before the text gave its key already
  std::optional<std::string> keypad_key_;  // waits to see whether the press typed a digit
  bool window_closed_ = false;

  sdl::ButtonLatch buttons_;
  int mouse_x_ = 0;
  int mouse_y_ = 0;
  sdl::WindowPoint warped_to_;
  bool warp_pending_ = false;

  // The last frame presented, to redraw the window without the game.
  std::vector<uint8_t> page_ = std::vector<uint8_t>(kPagePixels, 0);
  std::array<uint8_t, 16> palette_{};
  PointerPicture pointer_;
  bool redraw_needed_ = false;  // the window needs the whole picture again
  std::vector<uint8_t> composed_ = std::vector<uint8_t>(kPagePixels, 0);  // the page with the pointer
  std::array<uint8_t, 16> shown_palette_{};
  int shown_w_ = -1;
  int shown_h_ = -1;
  sdl::Scaler scaler_;
  SDL_Surface* staging_ = nullptr;  // for window surfaces that are not 32-bit

  // The sound device is open only while the game makes sound: an open
  // device keeps an audio thread waking even in silence.
  SDL_AudioDeviceID audio_ = 0;
  bool audio_started_ = false;
  bool audio_unavailable_ = false;
  double sound_ends_ = 0;
  sdl::ToneGenerator tones_{sdl::kSampleRate};
  std::vector<int16_t> samples_;
};

SdlPlatform::SdlPlatform(SDL_Window* window, bool real_display)
    : window_(window),
      real_display_(real_display),
      clock_at_start_(LocalSecondsSinceMidnight()),
      steady_start_(std::chrono::steady_clock::now()) {
  InstallSignalHandlers();
  SDL_ShowCursor(SDL_DISABLE);  // the game draws its own pointer
  SDL_StartTextInput();
  Redraw();
}

SdlPlatform::~SdlPlatform() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  SDL_FreeSurface(staging_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
    sigaction(kQuitSignals[i], &previous_actions_[i], nullptr);
  }
}

void SdlPlatform::InstallSignalHandlers() {
  quit_signal_received = 0;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) {
    sigaction(kQuitSignals[i], &action, &previous_actions_[i]);
  }
}

void SdlPlatform::OpenSound() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audio_unavailable_ = true;
    return;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = sdl::kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kAudioBufferSamples;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the device plays.
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (audio_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_unavailable_ = true;  // no sound device: the game stays silent
  }
}

void SdlPlatform::CloseSoundWhenQuiet() {
  constexpr double kQuietBeforeClosing = 5.0;
  if (audio_ == 0 || Clock() < sound_ends_ + kQuietBeforeClosing) return;
  SDL_CloseAudioDevice(audio_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_ = 0;
  audio_started_ = false;
  tones_ = sdl::ToneGenerator(sdl::kSampleRate);
}

double SdlPlatform::Clock() {
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - steady_start_;
  return clock_at_start_ + elapsed.count();
}

std::string SdlPlatform::TakeKeyText() {
  PumpEvents();
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

MouseSample SdlPlatform::ReadMouse() {
  if (!real_display_) return {};
  PumpEvents();
  return {buttons_.Take(), mouse_x_, mouse_y_};
}

void SdlPlatform::MoveMouse(int x, int y) {
  if (!real_display_) return;
  SDL_PumpEvents();  // so that no older motion undoes the move
  HandleQueuedEvents();
  mouse_x_ = std::clamp(x, 0, kScreenWidth - 1);
  mouse_y_ = std::clamp(y, 0, kScreenHeight - 1);
  if (SDL_GetMouseFocus() == window_) {
    sdl::WindowPoint point = sdl::ScreenToWindow(WindowPictureRect(), mouse_x_, mouse_y_);
    SDL_WarpMouseInWindow(window_, point.x, point.y);
    warped_to_ = point;
    warp_pending_ = true;
  }
}

bool SdlPlatform::QuitRequested() { return window_closed_ || quit_signal_received != 0; }

void SdlPlatform::Present(const Frame& frame) {
  if (frame.pixels == nullptr) return;
  // Only the rows that changed are copied, scaled and sent to the window:
  // the title's pointer moves a pixel a frame.
  int first_row = kScreenHeight, last_row = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* row = frame.pixels + y * kScreenWidth;
    uint8_t* kept = page_.data() + y * kScreenWidth;
    if (std::memcmp(row, kept, kScreenWidth) == 0) continue;
    std::memcpy(kept, row, kScreenWidth);
    first_row = std::min(first_row, y);
    last_row = std::max(last_row, y);
  }
  if (!SamePointer(frame.pointer, pointer_)) {
    sdl::PointerRows(pointer_, first_row, last_row);
    sdl::PointerRows(frame.pointer, first_row, last_row);
  }
  pointer_ = frame.pointer;
  if (frame.palette != palette_) redraw_needed_ = true;
  palette_ = frame.palette;
  if (redraw_needed_ || last_row >= first_row) Redraw(first_row, last_row);
}

void SdlPlatform::WaitForInput(double deadline) {
  // Keys already in the buffer do not end the wait: a tune waits with them.
  CloseSoundWhenQuiet();
  if (QuitRequested() || HandleQueuedEvents()) return;
  for (;;) {
    double remaining = deadline - Clock();
    int ms = remaining > 0
                 ? static_cast<int>(std::clamp(std::ceil(remaining * 1000.0), 1.0, double{kLongestSleepMs}))
                 : 0;
    SDL_Event event;
    bool input = SDL_WaitEventTimeout(&event, ms) != 0 && HandleEvent(event);  // pumps first
    last_pump_ = std::chrono::steady_clock::now();
    input = HandleQueuedEvents() || input;
    if (input || QuitRequested() || !(deadline - Clock() > 0)) return;
  }
}

void SdlPlatform::QueueSound(int hz, double seconds) {
  const double now = Clock();
  sound_ends_ = std::max(sound_ends_, now) + std::max(seconds, 0.0);
  if (audio_ == 0 && !audio_unavailable_) OpenSound();
  if (audio_ == 0) return;
  samples_.clear();
  tones_.Append(hz, seconds, samples_);
  if (!samples_.empty()) {
    SDL_QueueAudio(audio_, samples_.data(), static_cast<Uint32>(samples_.size() * sizeof(int16_t)));
  }
  if (!audio_started_) {
    SDL_PauseAudioDevice(audio_, 0);
    audio_started_ = true;
  }
}

void SdlPlatform::ShowError(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  if (real_display_) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), window_);
  }
}

bool SdlPlatform::PumpEvents() {
  auto now = std::chrono::steady_clock::now();
  if (now - last_pump_ >= kPumpInterval) {
    SDL_PumpEvents();
    last_pump_ = now;
  }
  return HandleQueuedEvents();
}

bool SdlPlatform::HandleQueuedEvents() {
  bool input = false;
  SDL_Event events[32];
  int count;
  while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0) {
    for (int i = 0; i < count; ++i) input = HandleEvent(events[i]) || input;
  }
  SettleKeypadKey();
  if (redraw_needed_) Redraw();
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
        for (std::string& key : sdl::KeyTextsFromTypedText(event.text.text)) PushKey(std::move(key));
      }
      return true;
    case SDL_MOUSEMOTION:
      // The motion that our own warp causes is no input: the title moves
      // the pointer on every pass and must still sleep between passes.
      if (warp_pending_ && event.motion.x == warped_to_.x && event.motion.y == warped_to_.y) {
        warp_pending_ = false;
        return false;
      }
      SetMousePosition(event.motion.x, event.motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
      SetMousePosition(event.button.x, event.button.y);
      buttons_.Press(ButtonBit(event.button.button));
      return true;
    case SDL_MOUSEBUTTONUP:
      SetMousePosition(event.button.x, event.button.y);
      buttons_.Release(ButtonBit(event.button.button));
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          redraw_needed_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          buttons_.ReleaseAll();  // their release may go to another window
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
  sdl::KeyDown press = sdl::ClassifyKeyDown(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
  text_blocked_ = press.blocks_text;
  switch (press.action) {
    case sdl::KeyAction::Key:
      if (press.yields_to_text) {
        keypad_key_ = std::move(press.key_text);
      } else {
        PushKey(std::move(press.key_text));
      }
      break;
    case sdl::KeyAction::ToggleFullscreen:
      if (!key.repeat) ToggleFullscreen();
      break;
    case sdl::KeyAction::Screenshot:
      if (!key.repeat) TakeScreenshot();
      break;
    case sdl::KeyAction::None:
      break;
  }
}

void SdlPlatform::PushKey(std::string key_text) {
  if (keys_.size() < kMostPendingKeys) keys_.push_back(std::move(key_text));
}

void SdlPlatform::SettleKeypadKey() {
  if (!keypad_key_) return;
  PushKey(std::move(*keypad_key_));
  keypad_key_.reset();
}

void SdlPlatform::SetMousePosition(int window_x, int window_y) {
  MouseSample at = sdl::WindowToScreen(WindowPictureRect(), window_x, window_y);
  mouse_x_ = at.x;
  mouse_y_ = at.y;
}

sdl::PictureRect SdlPlatform::WindowPictureRect() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return sdl::LetterboxRect(w, h);
}

void SdlPlatform::Redraw(int first_row, int last_row) {
  bool whole = redraw_needed_;
  redraw_needed_ = false;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;

  SDL_Surface* target = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (staging_ == nullptr || staging_->w != surface->w || staging_->h != surface->h) {
      SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (staging_ == nullptr) return;
    }
    target = staging_;
  }

  whole = whole || palette_ != shown_palette_ || surface->w != shown_w_ || surface->h != shown_h_;
  if (whole) {
    first_row = 0;
    last_row = kScreenHeight - 1;
  }
  first_row = std::max(first_row, 0);
  last_row = std::min(last_row, kScreenHeight - 1);
  if (last_row < first_row) return;
  std::memcpy(composed_.data() + first_row * kScreenWidth, page_.data() + first_row * kScreenWidth,
              static_cast<size_t>(last_row - first_row + 1) * kScreenWidth);
  if (pointer_.shown) sdl::DrawPointer(pointer_, composed_.data(), first_row, last_row);
  shown_palette_ = palette_;
  shown_w_ = surface->w;
  shown_h_ = surface->h;

  std::array<uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = ColourToRgb(palette_[i]);
    colours[i] = SDL_MapRGB(target->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                            static_cast<Uint8>(rgb));
  }
  uint32_t black = SDL_MapRGB(target->format, 0, 0, 0);

  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  const sdl::RowSpan rows =
      scaler_.Scale(composed_.data(), colours, black, static_cast<uint32_t*>(target->pixels), target->w,
                    target->h, target->pitch / 4, first_row, last_row);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (whole) {
    if (target != surface) SDL_BlitSurface(staging_, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(window_);
  } else if (rows.count > 0) {
    SDL_Rect changed{0, rows.first, surface->w, rows.count};
    if (target != surface) SDL_BlitSurface(staging_, &changed, surface, &changed);
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
}

void SdlPlatform::ToggleFullscreen() {
  bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_needed_ = true;
}

void SdlPlatform::TakeScreenshot() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  try {
    std::string path = sdl::SaveScreenshot(".", local, page_.data(), palette_);
    std::fprintf(stderr, "KOBI: screenshot saved as %s\n", path.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "KOBI: screenshot not saved: %s\n", error.what());
  }
}

bool IsRealDisplay(const char* driver) {
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours end the game through QuitRequested
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "KOBI");
  // The window class that the desktop file's StartupWMClass names.
  setenv("SDL_VIDEO_X11_WMCLASS", "kobi", 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "kobi", 1);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "KOBI cannot open its window: %s\n", SDL_GetError());
    return nullptr;
  }
  // With no desktop SDL falls back to drawing nowhere; only tests ask for that.
  const char* driver = SDL_GetCurrentVideoDriver();
  // On X11 the plain software surface: a GL texture would cost far more
  // memory and threads. Wayland has no such surface and needs SDL's texture.
  if (driver != nullptr && std::strcmp(driver, "x11") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!IsRealDisplay(driver) && (requested == nullptr || *requested == '\0')) {
    std::fprintf(stderr,
                 "KOBI cannot open its window: no graphical desktop was found "
                 "(neither DISPLAY nor WAYLAND_DISPLAY leads to one)\n");
    SDL_Quit();
    return nullptr;
  }
  sdl::WindowSize size = sdl::DefaultWindowSize(0, 0);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) size = sdl::DefaultWindowSize(usable.w, usable.h);
  SDL_Window* window = SDL_CreateWindow("KOBI", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                                        size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    std::fprintf(stderr, "KOBI cannot open its window: %s\n", SDL_GetError());
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, 320, 240);
  return std::make_unique<SdlPlatform>(window, IsRealDisplay(driver));
}

}  // namespace kobi
