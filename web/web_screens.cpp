// The screen that comes next, and where a game is played, told to the page
// (web_screens.h).
#include "web/web_screens.h"

#include <emscripten.h>

#include <algorithm>
#include <string_view>

#include "display/font.h"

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

constexpr int kStatusRow = 1;          // the text row of CATS, MARKED, Time and ESCape to Quit
constexpr int kFirstEndRow = 19;       // the end's messages: congratulations, the name, the verdict,
constexpr int kLastEndRow = 22;        // and "Press any key to continue"

bool Blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

namespace kobi {

void TellPageTheScreen(Next next) { kobi_web_tell_screen(ScreenName(next)); }

std::optional<PlayArea> PlayAreaShown(Session& session) {
  const Board& board = session.board;
  const Display& display = session.display();
  const int page = display.VisiblePage();
  const std::string_view status = display.TextRow(page, kStatusRow);
  if (board.BoardWidth <= 0 || board.BoardHeight <= 0 || Blank(status)) return std::nullopt;
  for (int row = kFirstEndRow; row <= kLastEndRow; ++row)
    if (!Blank(display.TextRow(page, row))) return std::nullopt;
  const PixelPoint first = board.CellToPixel(1, 1);
  const int left = std::max(first.x, 0), top = std::max(first.y, 0);
  const PixelPoint beyond = board.CellToPixel(board.BoardWidth + 1, board.BoardHeight + 1);
  const int right = std::min(beyond.x, kScreenWidth), bottom = std::min(beyond.y, kScreenHeight);
  if (right <= left || bottom <= top) return std::nullopt;
  const auto first_character = static_cast<int>(status.find_first_not_of(' '));
  const auto last_character = static_cast<int>(status.find_last_not_of(' '));
  return PlayArea{left,
                  top,
                  right - left,
                  bottom - top,
                  first_character * kGlyphWidth,
                  (kStatusRow - 1) * kGlyphHeight,
                  (last_character - first_character + 1) * kGlyphWidth,
                  kGlyphHeight};
}

}  // namespace kobi
