// A session on the scripted headless player, with the sprite set built as
// at start-up, for tests that drive the menus and games.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/keyboard.h"
#include "devices/machine.h"
#include "devices/mouse.h"
#include "display/display.h"
#include "display/sprites.h"
#include "game/game.h"
#include "game/session.h"
#include "headless/headless_platform.h"
#include "tests/support/screen_text.h"

namespace kobi::testing {

class GameTest : public ::testing::Test {
 protected:
  explicit GameTest(HeadlessPlatform::Options options = {})
      : player(options), machine(player, display), session(machine, "/nonexistent") {
    DetectMouse(machine);
    display.SetPages(1, 0);
    BuildSprites(display, session.sprites);
    session.settings.SoundOn = 0;
    session.settings.Custom = {10, 10, 10};
    display.SetPages(0, 0);
    display.SetTextColour(6);
  }

  // Replaces the cats of the running game: '*' is a cat, anything else not.
  // Works out the counts as the set-up does.
  void LayBoard(const std::vector<std::string>& rows) {
    Board& b = session.board;
    ASSERT_EQ(static_cast<int>(rows.size()), b.BoardHeight);
    b.CatCount = 0;
    for (int y = 1; y <= b.BoardHeight; ++y)
      for (int x = 1; x <= b.BoardWidth; ++x) b.CellContent[x][y] = rows[y - 1][x - 1] == '*' ? CatCode : 0;
    for (int x = 1; x <= b.BoardWidth; ++x)
      for (int y = 1; y <= b.BoardHeight; ++y) {
        if (b.CellContent[x][y] == CatCode) {
          ++b.CatCount;
          continue;
        }
        int around = 0;
        for (int i = std::max(1, x - 1); i <= std::min<int>(b.BoardWidth, x + 1); ++i)
          for (int j = std::max(1, y - 1); j <= std::min<int>(b.BoardHeight, y + 1); ++j)
            around += b.CellContent[i][j] == CatCode;
        b.CellContent[x][y] = static_cast<int16_t>(around + 1);
      }
  }

  // Sets up a game of menu row `row` and lays the given cats on it.
  void StartWith(int row, const std::vector<std::string>& cats) {
    session.MenuChoice = static_cast<int16_t>(row);
    if (row == 4)
      session.settings.Custom = {static_cast<int16_t>(cats[0].size()), static_cast<int16_t>(cats.size()), 1};
    StartGame(session);
    LayBoard(cats);
  }

  // The pixel in the middle of a board cell, for clicks.
  PixelPoint CellCentre(int x, int y) const {
    PixelPoint at = session.board.CellToPixel(x, y);
    return {at.x + 7, at.y + 7};
  }

  // Whether the cell on the visible page shows `sprite` (with the cursor
  // frame taken away when it is on that cell).
  bool CellShows(int x, int y, const SpriteBuffer& sprite) {
    Display probe;
    probe.PutImage(0, 0, sprite, PutMode::Pset);
    const Board& b = session.board;
    const bool cursor = b.CursorX == x && b.CursorY == y;
    if (cursor) probe.PutImage(0, 0, session.sprites.CursorSprite, PutMode::Xor);
    const PixelPoint at = b.CellToPixel(x, y);
    for (int v = 0; v < kSpriteSize; ++v)
      for (int u = 0; u < kSpriteSize; ++u)
        if (display.Attribute(display.VisiblePage(), at.x + u, at.y + v) != probe.Attribute(0, u, v))
          return false;
    return true;
  }

  // Lets the scripted actions so far happen, as if typed while the game was busy.
  void TypeAhead() {
    while (!player.ScriptDone()) player.WaitForInput(player.Clock() + 1);
  }

  // The row k of first..last whose cursor frame is drawn at (220, 14k + 55):
  // its top left pixel is in the frame's attribute and the one above is not.
  int FramedRow(int first, int last) {
    int framed = -1;
    for (int k = first; k <= last; ++k) {
      const int y = 14 * k + 55;
      if (display.Attribute(0, 220, y) == 8 && display.Attribute(0, 220, y - 1) != 8)
        framed = framed == -1 ? k : -2;
    }
    return framed;
  }

  std::string Row(int row) { return ReadRow(display, display.VisiblePage(), row); }

  HeadlessPlatform player;
  Display display;
  Machine machine;
  Session session;
};

}  // namespace kobi::testing
