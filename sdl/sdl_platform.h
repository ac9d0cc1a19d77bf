// The game's window on an SDL2 desktop, as the entry and the tests open it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/key_table.h"
#include "platform/platform.h"
#include "platform/window_options.h"

namespace kobi {

// The machine on a desktop, which can also tell how its window ended up.
class DesktopPlatform : public Platform {
 public:
  // The window's size when not fullscreen, whether it is fullscreen now,
  // and how its picture is scaled.
  virtual WindowSettings Window() const = 0;
  // Saves a screenshot of the picture shown now into `directory`, as the
  // screenshot key does but without a word (a replay saves the recorded
  // ones); gives the reason when it could not.
  virtual std::optional<std::string> SaveScreenshotNow(const std::filesystem::path& directory) = 0;
  // `taken` is told of every screenshot the player's key saves (a recording
  // notes them).
  virtual void TellScreenshots(std::function<void()> taken) = 0;
};

// Opens the window, the keyboard, the mouse and the sound device. Gives
// nullptr, after telling why on stderr, when no window can be opened.
std::unique_ptr<DesktopPlatform> CreateSdlPlatform(const PlatformOptions& options = {});

// Makes the process safe to run whatever started it: file descriptors 0 to 2
// open (on /dev/null when they were closed, so that no window connection
// takes them over), and a broken stderr or the file size limit no reason
// to die.
void PrepareProcess();

namespace sdl {

// What a key press means to the game. The arguments are the SDL_Keycode,
// SDL_Scancode and SDL_Keymod of the press. Keys that type a character give
// KeyAction::None here: their key comes with the typed text.
KeyDown ClassifyKeyDown(int32_t keycode, int scancode, uint16_t modifiers);

}  // namespace sdl
}  // namespace kobi
