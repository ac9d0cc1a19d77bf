// The announcements: each screen read when it appears, then what changes.
#include "speech/announcer.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "game/game.h"
#include "platform/platform.h"

namespace kobi {

namespace {

constexpr std::string_view kNamePrompt = "What is your name, please? ";

// A screen row as a voice should read it: no runs of blanks, none at the
// ends, and the screen's Latin-1 as UTF-8.
std::string Tidy(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ') {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | byte >> 6);
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Pieces said together, each ended as a sentence.
std::string Sentences(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!text.empty()) text += ' ';
    text += piece;
    if (std::string_view(".!?:").find(piece.back()) == std::string_view::npos) text += '.';
  }
  return text;
}

// The prompt of the name entry on a row, and the name typed so far.
std::string NameRowSaid(std::string_view raw, const std::string& name) {
  const std::string prompt = Tidy(raw.substr(0, raw.find(kNamePrompt) + kNamePrompt.size()));
  return name.empty() ? prompt : prompt + " " + Tidy(name);
}

// The name typed so far on a row of the name entry: up to the underscore
// that marks where the next character goes.
std::optional<std::string> TypedName(std::string_view raw) {
  const size_t prompt = raw.find(kNamePrompt);
  if (prompt == std::string_view::npos) return std::nullopt;
  std::string_view name = raw.substr(prompt + kNamePrompt.size());
  const size_t mark = name.rfind('_');
  if (mark != std::string_view::npos) return std::string(name.substr(0, mark));
  return std::string(name.substr(0, name.find_last_not_of(' ') + 1));
}

// A typed character as a voice should say it: the ones a name entry cares
// about (a comma refuses the line, quotation marks keep one) by name.
std::string CharacterName(char c) {
  switch (c) {
    case ' ':
      return "space";
    case ',':
      return "comma";
    case '"':
      return "quotation mark";
    default:
      return Tidy(std::string_view(&c, 1));
  }
}

}  // namespace

void Announcer::Say(const std::string& text, bool interrupt) {
  if (text.empty()) return;
  last_said_ = text;
  output_.Say(text, interrupt);
}

void Announcer::TitleBegins(Session& session) {
  session_ = &session;
  place_ = Place::Title;
  appeared_ = false;
}

void Announcer::ScreenBegins(Session& session, Next screen) {
  session_ = &session;
  switch (screen) {
    case Next::Menu:
      place_ = Place::Menu;
      break;
    case Next::Game:
      place_ = Place::Game;
      break;
    case Next::CustomGame:
      place_ = Place::CustomGame;
      break;
    case Next::LowScores:
      place_ = Place::LowScores;
      break;
    case Next::Colours:
      place_ = Place::Colours;
      break;
    case Next::Exit:
      place_ = Place::Ended;
      break;
  }
  appeared_ = false;
  ended_ = false;
  win_seen_ = false;
  screen_before_ = ScreenLines();
  keys_.clear();
  rows_.fill({});
  selected_.clear();
  detail_.clear();
}

void Announcer::KeyTaken(const std::string& key_text) {
  if (key_text.empty()) return;
  const char code = key_text.size() >= 2 ? key_text[1] : key_text[0];
  keys_.push_back(static_cast<unsigned char>(code));
}

void Announcer::ErrorShown(const std::string& text) { Say(text, true); }

std::string Announcer::RawRow(int row) const {
  const Display& d = session_->display();
  return std::string(d.TextRow(d.VisiblePage(), row));
}

std::string Announcer::Row(int row) const { return Tidy(RawRow(row)); }

std::string Announcer::ScreenLines(int first_row, int last_row) const {
  std::vector<std::string> lines;
  for (int row = first_row; row <= last_row; ++row) {
    std::string line = Row(row);
    if (line.empty()) continue;
    // A sentence that runs on to the next row is read as one.
    if (!lines.empty() && std::islower(static_cast<unsigned char>(line.front())))
      lines.back() += " " + line;
    else
      lines.push_back(std::move(line));
  }
  return Sentences(lines);
}

void Announcer::Settle(double clock) {
  if (session_ == nullptr) return;
  std::vector<int> keys;
  keys.swap(keys_);
  const int key = keys.empty() ? -1 : keys.back();
  interrupt_ = !keys.empty() || clicked_ || !appeared_;
  clicked_ = false;
  // A screen that waits for a held button to be let go before it draws
  // is not there yet.
  if (!appeared_ && place_ != Place::Title && place_ != Place::Game && ScreenLines() == screen_before_) return;
  switch (place_) {
    case Place::None:
    case Place::Ended:
      return;
    case Place::Title:
      if (!appeared_) Say(Sentences({"KOBI", ScreenLines()}));
      appeared_ = true;
      return;
    case Place::Menu:
      if (appeared_ && key == kRepeatKeyInMenu) return Say(last_said_, true);
      return SettleMenu(appeared_ && key == kStatusKeyInMenu);
    case Place::CustomGame:
      return SettleSelection(Row(session_->MenuChoice + 6), "");
    case Place::Colours: {
      // The labels share two rows with notes further right, after a gap.
      const std::string row = RawRow(session_->MenuChoice + 5);
      return SettleSelection(Tidy(row.substr(0, row.find("   ", 28))), ColourOf(session_->MenuChoice));
    }
    case Place::LowScores:
      return SettleLowScores();
    case Place::Game:
      if (appeared_ && key == kRepeatKeyInGame) return Say(last_said_, true);
      if (appeared_ && key == kStatusKeyInGame) return Say(GameStatus(), true);
      return SettleGame(clock, !keys.empty() || interrupt_);
  }
}

void Announcer::SettleMenu(bool status) {
  const std::string item = Row(session_->MenuChoice + 5);
  if (!appeared_) {
    appeared_ = true;
    Say(Sentences({ScreenLines(), "Selected: " + item}), true);
  } else if (status) {
    Say(Sentences({"Selected: " + item, item == Row(12) ? "" : Row(12)}), true);
  } else if (item != selected_) {
    Say(item, interrupt_);
  }
  selected_ = item;
}

// A screen of one selected line and its value: the custom game's sizes, the
// colours' roles. Told whole when it appears, then the line that changes.
void Announcer::SettleSelection(const std::string& line, const std::string& detail) {
  if (!appeared_) {
    appeared_ = true;
    Say(Sentences({ScreenLines(), "Selected: " + line, detail}), true);
  } else if (line != selected_) {
    Say(Sentences({line, detail}), interrupt_);
  } else if (detail != detail_) {
    Say(detail, interrupt_);
  }
  selected_ = line;
  detail_ = detail;
}

std::string Announcer::ColourOf(int role) const {
  if (role < 0 || role > 15) return "";
  const int colour = session_->settings.PaletteTable[role];
  const uint32_t rgb = ColourToRgb(colour);
  return "colour " + std::to_string(colour) + ": red " + std::to_string((rgb >> 16 & 0xFF) / 0x55) +
         ", green " + std::to_string((rgb >> 8 & 0xFF) / 0x55) + ", blue " + std::to_string((rgb & 0xFF) / 0x55);
}

// The low scores as a table: a row for each game, its time and its name.
void Announcer::SettleLowScores() {
  if (appeared_) return;
  appeared_ = true;
  std::vector<std::string> lines;
  for (int row = 1; row <= 25; ++row) {
    const std::string raw = RawRow(row);
    const size_t equals = raw.find(" = ");
    if (equals == std::string::npos || equals > 26) {
      lines.push_back(Tidy(raw));
      continue;
    }
    const std::string name = Tidy(raw.substr(std::min<size_t>(raw.size(), 42)));
    lines.push_back(Tidy(raw.substr(0, equals)) + ": time " + Tidy(raw.substr(equals + 3, 42 - equals - 3)) +
                    ", " + (name.empty() ? "no name" : "name " + name));
  }
  Say(Sentences(lines), true);
}

bool Announcer::ShowsCheese(int x, int y) const {
  const Display& d = session_->display();
  const Board& b = session_->board;
  const PixelPoint at = b.CellToPixel(x, y);
  std::array<uint8_t, ImageBytes(15, 15)> cell{};
  if (at.x < 0 || at.y < 0 || at.x + 14 >= kScreenWidth || at.y + 14 >= kScreenHeight) return false;
  d.CaptureImage(at.x, at.y, at.x + 14, at.y + 14, cell);
  const bool framed = b.CursorX == x && b.CursorY == y;
  for (size_t i = 4; i < cell.size(); ++i) {
    const uint8_t expected = session_->sprites.CheeseSprite[i] ^ (framed ? session_->sprites.CursorSprite[i] : 0);
    if (cell[i] != expected) return false;
  }
  return true;
}

std::string Announcer::CellNow() const {
  const Board& b = session_->board;
  const int x = b.CursorX, y = b.CursorY;
  std::string what;
  switch (b.CellState[x][y]) {
    case Covered:
      what = "covered";
      break;
    case Flag:
      what = "flag";
      break;
    case Query:
      what = "question mark";
      break;
    default: {
      const int content = b.CellContent[x][y];
      if (content == CatCode)
        what = "cat";
      else if (content == 1)
        what = ShowsCheese(x, y) ? "cheese" : "empty";
      else
        what = std::to_string(content - 1);
    }
  }
  return what + ", row " + std::to_string(y) + ", column " + std::to_string(x);
}

std::string Announcer::GameStatus() const {
  if (const int row = LastNameRow()) {
    const std::string raw = RawRow(row);
    return NameRowSaid(raw, *TypedName(raw));
  }
  return Sentences({Row(1), CellNow()});
}

int Announcer::LastNameRow() const {
  int last = 0;
  for (int row = 2; row <= 25; ++row)
    if (TypedName(RawRow(row))) last = row;
  return last;
}

void Announcer::SettleGame(double clock, bool moved) {
  const Display& d = session_->display();
  const Board& b = session_->board;
  if (d.VisiblePage() != 1) return;  // the board is still being laid behind the menu
  std::vector<std::string> pieces;
  if (!appeared_) {
    appeared_ = true;
    pieces.push_back(std::to_string(b.BoardWidth) + " by " + std::to_string(b.BoardHeight) + " board, " +
                     std::to_string(b.CatCount) + (b.CatCount == 1 ? " cat" : " cats"));
    status_line_ = Row(1);
    status_said_at_ = clock;
    pieces.push_back(status_line_);
    cell_ = CellNow();
    pieces.push_back(cell_);
    uncovered_ = b.UncoveredCount;
    start_time_ = b.StartTime;
    for (int row = 2; row <= 25; ++row) rows_[row] = RawRow(row);
    return Say(Sentences(pieces), true);
  }
  if (!ended_) {
    const int x = b.CursorX, y = b.CursorY;
    if (b.CellState[x][y] == Open && b.CellContent[x][y] == CatCode) {
      ended_ = true;
      pieces.push_back("Lost: a cat at row " + std::to_string(y) + ", column " + std::to_string(x));
    } else if (WinTest(b)) {
      // The game takes its time once the last click has sounded: until then
      // the start time is still a time of day.
      if (!win_seen_) win_start_ = b.StartTime;
      win_seen_ = true;
      bool messages = false;
      for (int row = 19; row <= 22; ++row) messages |= !Row(row).empty();
      if (b.StartTime != win_start_ || messages) {
        ended_ = true;
        pieces.push_back("Won in " + std::to_string(b.StartTime) + (b.StartTime == 1 ? " second" : " seconds"));
      }
    } else {
      const std::string cell = CellNow();
      if (cell != cell_ || moved) pieces.push_back(cell);
      cell_ = cell;
      const int opened = b.UncoveredCount - uncovered_;
      if (opened > 1) pieces.push_back(std::to_string(opened) + " buttons opened");
      if (b.StartTime - start_time_ == 5) pieces.push_back("Cheese: five seconds off the clock");
      uncovered_ = b.UncoveredCount;
      start_time_ = b.StartTime;
      const std::string line = Row(1);
      if (line != status_line_ && clock - status_said_at_ >= kStatusInterval) {
        pieces.push_back(line);
        status_line_ = line;
        status_said_at_ = clock;
      }
    }
  }
  // Messages: the end of the game, the name entry and what is typed there.
  for (int row = 2; row <= 25; ++row) {
    std::string raw = RawRow(row);
    if (raw == rows_[row]) continue;
    const auto before = TypedName(rows_[row]), now = TypedName(raw);
    if (before && now) {
      if (now->size() == before->size() + 1 && now->compare(0, before->size(), *before) == 0)
        pieces.push_back(CharacterName(now->back()));
      else if (before->size() == now->size() + 1 && before->compare(0, now->size(), *now) == 0)
        pieces.push_back("deleted " + CharacterName(before->back()));
      else if (*before != *now)
        pieces.push_back(Tidy(*now));
    } else if (now) {
      pieces.push_back(NameRowSaid(raw, *now));
    } else {
      pieces.push_back(Tidy(raw));
    }
    rows_[row] = std::move(raw);
  }
  Say(Sentences(pieces), interrupt_);
}

}  // namespace kobi
