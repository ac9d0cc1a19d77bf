// The screen that comes next, told to the page (web_screens.h).
#include "web/web_screens.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, kobi_web_tell_screen, (const char* name), {
  var screen = UTF8ToString(name);
  document.body.dataset.kobiScreen = screen;
  document.dispatchEvent(new CustomEvent('kobi-screen', {detail: screen}));
});
// clang-format on

namespace {

const char* ScreenName(kobi::Next next) {
  switch (next) {
    case kobi::Next::Menu: return "menu";
    case kobi::Next::Game: return "game";
    case kobi::Next::CustomGame: return "custom-game";
    case kobi::Next::LowScores: return "low-scores";
    case kobi::Next::Colours: return "colours";
    case kobi::Next::Exit: return "exit";
  }
  return "exit";
}

}  // namespace

namespace kobi {

void TellPageTheScreen(Next next) { kobi_web_tell_screen(ScreenName(next)); }

}  // namespace kobi
