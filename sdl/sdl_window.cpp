// The game's window on an SDL2 desktop: opening it, fullscreen, screenshots
// and messages shown in it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "display/display.h"
#include "platform/cat_icon.h"
#include "sdl/sdl_backend.h"
#include "sdl/png_screenshot.h"

namespace kobi {

namespace sdl {

namespace {

// A window manager takes a moment to grant a change of mode, and without one
// nothing changes at all, whatever SDL believes.
constexpr double kTimeToGrantMode = 0.25;

constexpr const char* kWindowTitle = "KOBI";

double LocalSecondsSinceMidnight() {
  using namespace std::chrono;
  auto since_epoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  auto whole_seconds = static_cast<std::time_t>(since_epoch / 1000000);
  double fraction = static_cast<double>(since_epoch % 1000000) / 1e6;
  std::tm local{};
  localtime_r(&whole_seconds, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

bool IsRealDisplay(const char* driver) {
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// The text of a message in lines of at most `width` characters, broken at
// blanks where it can be.
std::vector<std::string> WrapText(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    std::string paragraph = rest.substr(0, newline);
    rest = newline == std::string::npos ? "" : rest.substr(newline + 1);
    do {
      size_t cut = paragraph.size();
      if (cut > width) {
        cut = paragraph.rfind(' ', width);
        if (cut == std::string::npos || cut == 0) cut = width;
      }
      lines.push_back(paragraph.substr(0, cut));
      paragraph.erase(0, std::min(paragraph.size(), cut + (cut < paragraph.size() && paragraph[cut] == ' ')));
    } while (!paragraph.empty());
  }
  return lines;
}

}  // namespace

SdlPlatform::SdlPlatform(SDL_Window* window, bool real_display, const PlatformOptions& options)
    : window_(window),
      real_display_(real_display),
      mute_(options.mute),
      clock_at_start_(LocalSecondsSinceMidnight()),
      steady_start_(std::chrono::steady_clock::now()),
      input_devices_(options.input_devices != nullptr ? options.input_devices : ""),
      scaler_(options.window.picture) {
  SDL_GetWindowSize(window_, &windowed_size_.w, &windowed_size_.h);
  if (options.window.fullscreen) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    size_check_at_ = Clock() + kTimeToGrantMode;
  }
  SDL_StartTextInput();
  pointer_inside_ = SDL_GetMouseFocus() == window_;
  on_lost_display_ = [this] {
    display_gone_ = true;
    return display_lost_action_ ? display_lost_action_() : 1;
  };
  if (real_display_) {
    WatchForLostDisplay(&on_lost_display_);
    x11_ = X11ConnectionOf(window_);
  }
}

SdlPlatform::~SdlPlatform() {
  if (real_display_) WatchForLostDisplay(nullptr);
  for (SDL_GameController* gamepad : gamepads_) SDL_GameControllerClose(gamepad);
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  SDL_FreeSurface(staging_);
  picture_sender_.Close();
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

double SdlPlatform::Clock() {
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - steady_start_;
  return clock_at_start_ + elapsed.count();
}

void SdlPlatform::ShowWindow() {
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) == 0) return;
  SDL_ShowWindow(window_);
}

void SdlPlatform::SetIcon() {
  // The icon the desktop shows for the window, from the drawing installed at 32 pixels.
  constexpr int kIconSize = 32;
  std::vector<uint8_t> icon = SmallCatIcon(kIconSize);
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kIconSize, kIconSize, 32,
                                                                kIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }
}

void SdlPlatform::OnDisplayLost(std::function<int()> action) { display_lost_action_ = std::move(action); }

void SdlPlatform::ShowError(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  std::fflush(stderr);
  if (real_display_ && !display_gone_) ShowMessageInWindow(title, text);
}

void SdlPlatform::ShowMessageInWindow(const std::string& title, const std::string& text) {
  // Drawn by the game itself rather than in a dialog of the desktop's: a
  // dialog would hold the program in its own loop, deaf to the window's
  // close button and to the signals of a logout.
  constexpr int kLeft = 8, kRight = 73;  // text columns inside the frame
  const std::vector<std::string> lines = WrapText(text, kRight - kLeft + 1);
  const int rows = static_cast<int>(std::min<size_t>(lines.size(), 17));
  const int top = (25 - (rows + 4)) / 2 + 1;
  Display box;
  box.OpenDisplay();
  box.FillBox((kLeft - 3) * 8, (top - 1) * 14 - 7, kRight * 8 + 15, (top + rows + 3) * 14 + 6, 1);
  box.DrawBox((kLeft - 3) * 8 + 3, (top - 1) * 14 - 4, kRight * 8 + 12, (top + rows + 3) * 14 + 3, 15);
  box.SetTextColour(14);
  box.Locate(top, kLeft);
  box.PrintText(title, Ending::None);
  box.SetTextColour(15);
  for (int i = 0; i < rows; ++i) {
    box.Locate(top + 2 + i, kLeft);
    box.PrintText(lines[static_cast<size_t>(i)], Ending::None);
  }
  box.SetTextColour(11);
  box.Locate(top + rows + 3, kLeft);
  box.PrintText("Press Enter to close", Ending::None);

  auto draw = [&] {
    ShowWindow();
    redraw_needed_ = true;
    resizing_ = false;
    DrawPicture(box.PagePixels(0), box.Palette(), {});
    message_shown_ = true;
  };
  draw();
  while (!QuitRequested()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 200) == 0) continue;
    if (event.type == SDL_QUIT) window_closed_ = true;
    if (event.type == SDL_KEYDOWN) {
      const SDL_Keycode key = event.key.keysym.sym;
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_SPACE) break;
    }
    if (event.type == SDL_MOUSEBUTTONUP) break;
    if (event.type == SDL_WINDOWEVENT) draw();
  }
}

WindowSettings SdlPlatform::Window() const {
  WindowSettings settings;
  settings.width = windowed_size_.w;
  settings.height = windowed_size_.h;
  settings.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  settings.picture = scaler_.mode();
  return settings;
}

void SdlPlatform::NoteWindowSize() {
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w >= kMinimumWindowWidth && h >= kMinimumWindowHeight) windowed_size_ = {w, h};
}

void SdlPlatform::ToggleFullscreen() {
  bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!fullscreen) NoteWindowSize();
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_needed_ = true;
  size_check_at_ = Clock() + kTimeToGrantMode;
}

void SdlPlatform::CheckWindowSize() {
  size_check_at_ = -1;
  int real_w = 0, real_h = 0;
  if (!RealWindowSize(window_, real_w, real_h)) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  const bool surface_fits = surface != nullptr && surface->w == real_w && surface->h == real_h;
  if (w == real_w && h == real_h && surface_fits) return;
  // Fullscreen that was never granted is given up, so that SDL takes the
  // window's size again.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowSize(window_, real_w, real_h);
  redraw_needed_ = true;
}

std::optional<std::string> SdlPlatform::SaveScreenshotNow(const std::filesystem::path& directory) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  try {
    SaveScreenshot(directory.string(), local, page_.data(), palette_);
  } catch (const std::exception& error) {
    return error.what();
  }
  return std::nullopt;
}

void SdlPlatform::TakeScreenshot() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string title;
  try {
    std::string path = SaveScreenshot(".", local, page_.data(), palette_);
    std::fprintf(stderr, "KOBI: screenshot saved as %s\n", path.c_str());
    title = "KOBI - saved " + std::filesystem::path(path).filename().string();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "KOBI: screenshot not saved: %s\n", error.what());
    title = "KOBI - screenshot not saved";
  }
  // The player may not see the terminal: the title says it too, for a while.
  constexpr double kTitleSeconds = 4;
  SDL_SetWindowTitle(window_, title.c_str());
  title_reset_at_ = Clock() + kTitleSeconds;
}

void SdlPlatform::ResetTitleWhenDue() {
  if (title_reset_at_ < 0 || Clock() < title_reset_at_) return;
  title_reset_at_ = -1;
  SDL_SetWindowTitle(window_, kWindowTitle);
}

}  // namespace sdl

std::unique_ptr<DesktopPlatform> CreateSdlPlatform(const PlatformOptions& options) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours end the game through QuitRequested
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "KOBI");
  // SDL grabs the pointer at every press so that a drag may leave the
  // window; the desktop does that by itself while a button is held, and
  // SDL's grab costs three round trips to the display before the game
  // hears of the click.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // The window class that the desktop file's StartupWMClass names.
  setenv("SDL_VIDEO_X11_WMCLASS", "kobi", 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "kobi", 1);

  bool video_ready = false;
  {
    // Without a display the libraries say so in their own words first.
    sdl::QuietStderr quiet;
    video_ready = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  if (!video_ready) {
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
  if (!sdl::IsRealDisplay(driver) && (requested == nullptr || *requested == '\0')) {
    std::fprintf(stderr,
                 "KOBI cannot open its window: no graphical desktop was found "
                 "(neither DISPLAY nor WAYLAND_DISPLAY leads to one)\n");
    SDL_Quit();
    return nullptr;
  }
  // The window's picture is drawn in true colour; a display of a few bits
  // with a colour map (8-bit PseudoColor) gives SDL no surface to draw on,
  // and the window would stay blank.
  SDL_DisplayMode desktop{};
  if (sdl::IsRealDisplay(driver) && SDL_GetDesktopDisplayMode(0, &desktop) == 0 &&
      (SDL_ISPIXELFORMAT_INDEXED(desktop.format) || SDL_BITSPERPIXEL(desktop.format) < 15)) {
    std::fprintf(stderr,
                 "KOBI cannot open its window: the display's colour depth is not supported "
                 "(KOBI needs a display of 15 bits or more)\n");
    SDL_Quit();
    return nullptr;
  }
  const sdl::WindowSize remembered{options.window.width, options.window.height};
  const bool size_given = remembered.w > 0 && remembered.h > 0;
  sdl::WindowSize size = size_given ? sdl::FitWindowSize(remembered, 0, 0) : sdl::DefaultWindowSize(0, 0);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    size = size_given ? sdl::FitWindowSize(remembered, usable.w, usable.h)
                      : sdl::DefaultWindowSize(usable.w, usable.h);
  }
  // Hidden until the game's first picture is ready: the desktop maps it
  // with its limits and icon already set, and it never shows empty.
  SDL_Window* window =
      SDL_CreateWindow(sdl::kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    std::fprintf(stderr, "KOBI cannot open its window: %s\n", SDL_GetError());
    SDL_Quit();
    return nullptr;
  }
  return std::make_unique<sdl::SdlPlatform>(window, sdl::IsRealDisplay(driver), options);
}

}  // namespace kobi
