// The text on the screen, read back from its pixels by the font.
#include "tests/support/screen_text.h"

#include <stdexcept>
#include <unordered_map>

#include "display/font.h"

namespace kobi::testing {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Cell {
  Glyph lit{};         // the cell's non-zero pixels, laid out like a glyph
  int attribute = 0;   // of the lit pixels; 0 when none is lit
  bool mixed = false;  // lit pixels of more than one attribute
};

struct GlyphHash {
  size_t operator()(const Glyph& glyph) const {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (uint8_t row : glyph) hash = (hash ^ row) * 1099511628211ull;
    return static_cast<size_t>(hash);
  }
};

using GlyphCodes = std::unordered_map<Glyph, char, GlyphHash>;

GlyphCodes BuildGlyphCodes() {
  GlyphCodes codes;
  // The first code entered for a glyph wins: printable ASCII, then the
  // Latin-1 letters, then the control codes.
  auto add = [&codes](int first, int last) {
    for (int code = first; code <= last; ++code) codes.emplace(kFont[code], static_cast<char>(code));
  };
  add(32, 126);
  add(160, 255);
  add(0, 31);
  add(127, 159);
  return codes;
}

const GlyphCodes& CodeOfGlyph() {
  static const GlyphCodes codes = BuildGlyphCodes();
  return codes;
}

void CheckCell(int page, int row, int column) {
  if (page < 0 || page > 1) throw std::out_of_range("page must be 0 or 1");
  if (row < 1 || row > kRows) throw std::out_of_range("text row must be 1..25");
  if (column < 1 || column > kColumns) throw std::out_of_range("text column must be 1..80");
}

Cell ScanCell(const Display& d, int page, int row, int column) {
  CheckCell(page, row, column);
  Cell cell;
  const int left = (column - 1) * kGlyphWidth, top = (row - 1) * kGlyphHeight;
  for (int v = 0; v < kGlyphHeight; ++v) {
    for (int u = 0; u < kGlyphWidth; ++u) {
      const int attribute = d.Attribute(page, left + u, top + v);
      if (attribute == 0) continue;
      cell.lit[v] = static_cast<uint8_t>(cell.lit[v] | (0x80 >> u));
      if (cell.attribute == 0)
        cell.attribute = attribute;
      else if (attribute != cell.attribute)
        cell.mixed = true;
    }
  }
  return cell;
}

}  // namespace

std::string ReadText(const Display& d, int page, int row, int column, int length) {
  CheckCell(page, row, column);
  if (length < 0 || column + length - 1 > kColumns) throw std::out_of_range("text runs past column 80");
  std::string text;
  for (int c = column; c < column + length; ++c) {
    const Cell cell = ScanCell(d, page, row, c);
    if (cell.attribute == 0) {
      text += ' ';
      continue;
    }
    const auto found = CodeOfGlyph().find(cell.lit);
    text += (cell.mixed || found == CodeOfGlyph().end()) ? kUnreadable : found->second;
  }
  return text;
}

std::string ReadRow(const Display& d, int page, int row) {
  std::string text = ReadText(d, page, row, 1, kColumns);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int TextAttributeAt(const Display& d, int page, int row, int column) {
  const Cell cell = ScanCell(d, page, row, column);
  return (cell.attribute == 0 || cell.mixed) ? -1 : cell.attribute;
}

}  // namespace kobi::testing
