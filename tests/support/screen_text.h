// Reads text back from a page's pixels by matching each 8 x 14 text cell
// against the game's font, so that tests check what the player would read.
#pragma once

#include <string>

#include "display/display.h"

namespace kobi::testing {

// Read for a cell whose pixels form no glyph. A cell matches only when its
// pixels are all attribute 0 or one other attribute on attribute 0, so a
// glyph with a stray pixel of another attribute does not match either.
inline constexpr char kUnreadable = '\x01';

// The `length` characters (Latin-1 bytes) from text row `row` (1..25),
// column `column` (1..80) on `page`. A cell of attribute 0 alone reads as
// ' ', so text drawn in attribute 0 cannot be told from a blank. Where codes
// share a glyph (space and 160, '-' and 173) the printable ASCII one is read.
// Throws std::out_of_range for a page, row or column off the screen.
std::string ReadText(const Display& d, int page, int row, int column, int length);

// All 80 columns of the row, trailing blanks removed.
std::string ReadRow(const Display& d, int page, int row);

// The attribute of the cell's lit pixels: -1 when the cell is blank or its
// lit pixels are of more than one attribute.
int TextAttributeAt(const Display& d, int page, int row, int column);

}  // namespace kobi::testing
