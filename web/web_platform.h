// The game's machine in a web browser (Emscripten): the picture on a canvas,
// keys and pointer events from the page, the speaker on Web Audio. The
// game's waits stay blocking loops; while one sleeps, the page runs
// (Asyncify), so a waiting screen costs the browser next to nothing.
#pragma once

#include <functional>
#include <memory>

#include "platform/platform.h"
#include "web/web_screens.h"

namespace kobi {

class WebPlatform : public Platform {
 public:
  // Called when the page is hidden or closed, with no wait of the game's on
  // the stack: the settings are saved from here.
  virtual void OnPageHidden(std::function<void()> save) = 0;
  // Shows that the game has ended, with its exit status.
  virtual void ShowEnded(int status) = 0;
  // Makes ready for the next run: no key or button left over.
  virtual void StartAgain() = 0;

  // The kind of screen that the game shows next, for the page's touch
  // controls: a game (whose name entry wants the on-screen keyboard), a
  // screen driven by keys (the key strip), or another.
  enum class Screen { Other, Game, Keys };
  virtual void OnScreen(Screen screen) = 0;
  // Tells, at each picture of a game, whether it waits for a name: the page
  // then raises the on-screen keyboard. Nothing: never.
  virtual void WatchForNameEntry(std::function<bool()> waiting_for_name) = 0;
  // Tells, at each picture of a game, where it is played: a touch screen's
  // page then frames the board, and takes the picture at its own pixels.
  // Nothing: the whole picture, always.
  virtual void WatchPlayArea(std::function<std::optional<PlayArea>()> play_area) = 0;
};

// Takes over the page's canvas, keyboard, pointer and sound.
std::unique_ptr<WebPlatform> CreateWebPlatform();

}  // namespace kobi
