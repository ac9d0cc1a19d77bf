// The announcements: each screen read when it appears, then what changes.
#include "speech/announcer.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "game/game.h"
#include "platform/platform.h"

namespace kobi {

namespace {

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

// A piece ended as a sentence.
std::string Sentence(std::string piece) {
  if (!piece.empty() && std::string_view(".!?:").find(piece.back()) == std::string_view::npos) piece += '.';
  return piece;
}

// Pieces said together, each ended as a sentence.
std::string Sentences(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    if (!text.empty()) text += ' ';
    text += Sentence(piece);
  }
  return text;
}

// A list read one item a line, so that a screen reader can step through it.
std::string Lines(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (!text.empty()) text += '\n';
    text += Sentence(item);
  }
  return text;
}

// "3 of 8": where the selection is among the screen's rows.
std::string PlaceOf(int item, int first, int last) {
  return std::to_string(item - first + 1) + " of " + std::to_string(last - first + 1);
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

void Announcer::SayScreen(const std::string& selection, const std::vector<std::string>& list) {
  Say(Sentence(selection) + '\n' + Lines(list), true);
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
  screen_before_ = Lines(ScreenList());
  keys_.clear();
  rows_.fill({});
  name_rows_.clear();
  typed_.clear();
  choice_ = -1;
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

std::vector<std::string> Announcer::ScreenList(int first_row, int last_row) const {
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
  return lines;
}

void Announcer::Settle() {
  if (session_ == nullptr) return;
  std::vector<int> keys;
  keys.swap(keys_);
  const int key = keys.empty() ? -1 : keys.back();
  interrupt_ = !keys.empty() || clicked_ || !appeared_;
  clicked_ = false;
  // A screen that waits for a held button to be let go before it draws
  // is not there yet.
  if (!appeared_ && place_ != Place::Title && place_ != Place::Game && Lines(ScreenList()) == screen_before_) return;
  switch (place_) {
    case Place::None:
    case Place::Ended:
      return;
    case Place::Title:
      if (!appeared_) Say(Sentences({"KOBI", Sentences(ScreenList())}), true);
      appeared_ = true;
      return;
    case Place::Menu:
      return SettleMenu(key);
    case Place::CustomGame: {
      const int choice = session_->MenuChoice;
      return SettleSelection(choice, Row(choice + 6), "", PlaceOf(choice, 1, 3), ScreenList());
    }
    case Place::Colours: {
      const int choice = session_->MenuChoice;
      const std::string row = RawRow(choice + 5);
      return SettleSelection(choice, Tidy(row.substr(0, row.find("   ", 28))), ColourOf(choice),
                             PlaceOf(choice, 0, 14), ColoursList());
    }
    case Place::LowScores:
      return SettleLowScores();
    case Place::Game:
      if (appeared_ && key == kRepeatKeyInGame) return Say(last_said_, true);
      if (appeared_ && key == kStatusKeyInGame) return Say(GameStatus(), true);
      if (appeared_ && key == kTimeKeyInGame) return Say(Sentence(TimeShown()), true);
      return SettleGame(!keys.empty() || interrupt_);
  }
}

void Announcer::SettleMenu(int key) {
  const int choice = session_->MenuChoice;
  const std::string item = Row(choice + 5);
  const std::string selection = item + ", " + PlaceOf(choice, 1, 8);
  if (key == kWholeScreenKeyInMenu || (!appeared_ && !menu_told_)) {
    // The whole menu the first time it appears, and when asked for.
    SayScreen(selection, ScreenList());
  } else if (!appeared_) {
    Say(Sentence(selection), true);
  } else if (key == kRepeatKeyInMenu) {
    Say(last_said_, true);
  } else if (item != selected_) {
    Say(Sentence(selection), interrupt_);
  }
  appeared_ = true;
  menu_told_ = true;
  selected_ = item;
}

// A screen of one selected line and its value: the custom game's sizes, the
// colours' roles. Told whole when it appears, the selection first, then the
// line that changes.
void Announcer::SettleSelection(int choice, const std::string& line, const std::string& detail,
                                const std::string& place, const std::vector<std::string>& list) {
  const std::string selection = detail.empty() ? line + ", " + place : line + ", " + detail + ", " + place;
  if (!appeared_) {
    appeared_ = true;
    SayScreen(selection, list);
  } else if (choice != choice_) {
    Say(Sentence(selection), interrupt_);
  } else if (line != selected_) {
    Say(Sentence(line), interrupt_);  // a value changed on the selected line
  } else if (detail != detail_) {
    Say(Sentence(detail), interrupt_);
  }
  choice_ = choice;
  selected_ = line;
  detail_ = detail;
}

// The colours screen as a list: each role with its colour, then the note
// beside the roles once, then the rest.
std::vector<std::string> Announcer::ColoursList() const {
  std::vector<std::string> list = ScreenList(1, 4);
  std::string note;
  for (int role = 0; role <= 14; ++role) {
    const std::string row = RawRow(role + 5);
    const size_t gap = row.find("   ", 28);
    list.push_back(Tidy(row.substr(0, gap)) + ", " + ColourOf(role));
    if (gap == std::string::npos) continue;
    const std::string beside = Tidy(row.substr(gap));
    if (beside.empty()) continue;
    note += note.empty() ? beside : " " + beside;
  }
  list.push_back(note);
  for (std::string& line : ScreenList(20, 25)) list.push_back(std::move(line));
  return list;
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
  Say(Lines(lines), true);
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

// The time as the status line shows it (its field begins in column 53).
std::string Announcer::TimeShown() const {
  const std::string row = RawRow(1);
  const std::string field = row.size() > 52 ? row.substr(52, 12) : "";
  const size_t digits = field.find_first_of("0123456789");
  if (digits == std::string::npos) return "";
  const size_t end = field.find_first_not_of("0123456789", digits);
  const bool negative = digits > 0 && field[digits - 1] == '-';
  return std::string("Time ") + (negative ? "-" : "") + field.substr(digits, end - digits);
}

std::string Announcer::GameStatus() const {
  const NameEntry& entry = session_->name_entry;
  if (entry.typing) return NamePrompt() + (entry.line.empty() ? "" : " " + Tidy(entry.line));
  const Board& b = session_->board;
  auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
  std::string time = TimeShown();
  if (!time.empty()) time[0] = 't';
  return Sentences({count(b.CatCount, "cat", "cats") + ", " + std::to_string(b.MarkCount) + " marked, " +
                        std::to_string(b.CatCount - b.MarkCount) + " left" + (time.empty() ? "" : ", " + time),
                    CellNow()});
}

// The prompt before the name entry's line, as the screen shows it.
std::string Announcer::NamePrompt() const {
  const NameEntry& entry = session_->name_entry;
  return Tidy(RawRow(entry.row).substr(0, static_cast<size_t>(std::max(entry.column - 1, 0))));
}

void Announcer::SettleGame(bool moved) {
  const Display& d = session_->display();
  const Board& b = session_->board;
  if (d.VisiblePage() != 1) return;  // the board is still being laid behind the menu
  std::vector<std::string> pieces;
  if (!appeared_) {
    appeared_ = true;
    pieces.push_back(std::to_string(b.BoardWidth) + " by " + std::to_string(b.BoardHeight) + " board, " +
                     std::to_string(b.CatCount) + (b.CatCount == 1 ? " cat" : " cats"));
    cell_ = CellNow();
    pieces.push_back(cell_);
    uncovered_ = b.UncoveredCount;
    start_time_ = b.StartTime;
    for (int row = 2; row <= 25; ++row) rows_[row] = RawRow(row);
    return Say(Sentences(pieces), true);
  }
  if (!ended_) {
    const int x = b.CursorX, y = b.CursorY;
    // A won game takes its time before its tune plays: the start time then
    // moves by anything but the five seconds of a cheese. The tune's first
    // wait is the moment to say so, as the loss is said during its own.
    const bool time_taken = b.StartTime != start_time_ && b.StartTime - start_time_ != 5;
    bool messages = false;
    for (int row = 19; row <= 22; ++row) messages |= !Row(row).empty();
    if (b.CellState[x][y] == Open && b.CellContent[x][y] == CatCode) {
      ended_ = true;
      pieces.push_back("Lost: a cat at row " + std::to_string(y) + ", column " + std::to_string(x));
    } else if (WinTest(b) && (time_taken || messages)) {
      ended_ = true;
      pieces.push_back("Won in " + std::to_string(b.StartTime) + (b.StartTime == 1 ? " second" : " seconds"));
    } else {
      const std::string cell = CellNow();
      if (cell != cell_ || moved) pieces.push_back(cell);
      cell_ = cell;
      const int opened = b.UncoveredCount - uncovered_;
      if (opened > 1) pieces.push_back(std::to_string(opened) + " buttons opened");
      if (b.StartTime - start_time_ == 5) pieces.push_back("Cheese: five seconds off the clock");
      uncovered_ = b.UncoveredCount;
      start_time_ = b.StartTime;
    }
  }
  // Messages: the end of the game, the name entry and what is typed there.
  const NameEntry& entry = session_->name_entry;
  for (int row = 2; row <= 25; ++row) {
    std::string raw = RawRow(row);
    if (raw == rows_[row]) continue;
    const std::string before = std::exchange(rows_[row], raw);
    const bool reading_here = entry.typing && entry.row == row;
    const auto name_row = name_rows_.find(row);
    if (reading_here && name_row != name_rows_.end()) {
      // A line being typed: the character added or taken back.
      const std::string& now = entry.line;
      if (now.size() == typed_.size() + 1 && now.starts_with(typed_))
        pieces.push_back(CharacterName(now.back()));
      else if (typed_.size() == now.size() + 1 && typed_.starts_with(now))
        pieces.push_back("deleted " + CharacterName(typed_.back()));
      else if (typed_ != now)
        pieces.push_back(Tidy(now));
    } else if (reading_here) {
      name_rows_[row] = entry.column;
      pieces.push_back(NamePrompt() + (entry.line.empty() ? "" : " " + Tidy(entry.line)));
    } else if (name_row != name_rows_.end()) {
      // Enter ended the line: only its cursor went. Anything written over
      // it later is read as it stands.
      const std::string& line = entry.row == row ? entry.line : typed_;
      std::string ended = before;
      const size_t cursor = static_cast<size_t>(name_row->second - 1) + line.size();
      if (cursor < ended.size() && ended[cursor] == '_') ended[cursor] = ' ';
      name_rows_.erase(name_row);
      if (raw != ended) pieces.push_back(Tidy(raw));
    } else {
      pieces.push_back(Tidy(raw));
    }
  }
  if (entry.typing) typed_ = entry.line;
  Say(Sentences(pieces), interrupt_);
}

}  // namespace kobi
