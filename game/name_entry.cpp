// The name typed for a best time.
#include "game/name_entry.h"

#include "devices/keyboard.h"

namespace kobi {

namespace {

constexpr const char* kPrompt = " What is your name, please";
constexpr int kLastColumn = 80;

// What a refused or unfinished line still says, for a quit in mid-entry.
std::string BestGuess(std::string_view line) {
  if (auto item = ParseNameItem(line)) return *item;
  return std::string(line.substr(0, line.find(','))).erase(0, line.find_first_not_of(' '));
}

// Reads one line at the cursor. The line stops growing at the end of the
// row, so the echo never leaves the screen; an underscore shows where the
// next character goes.
std::string ReadLine(Machine& machine, std::string& name, NameEntry& entry) {
  Display& d = machine.display();
  const int row = d.CursorRow(), start = d.CursorColumn();
  entry = {true, row, start, ""};
  const int room = kLastColumn - start + 1;
  std::string line;
  auto show_cursor = [&](const char* mark) {
    if (static_cast<int>(line.size()) < room) {
      d.Locate(row, start + static_cast<int>(line.size()));
      d.PrintText(mark, Ending::None);
    }
  };
  DiscardKeys(machine);
  show_cursor("_");
  while (true) {
    const std::string text = TakeKeyText(machine);
    if (text.empty()) {
      machine.Idle();
      continue;
    }
    // An extended key (an arrow, a function key) types nothing.
    if (text.size() != 1) continue;
    const int key = KeyCode(text);
    if (key == kKeyEnter) {
      show_cursor(" ");
      d.Locate(row, kLastColumn);
      d.PrintText("", Ending::Newline);
      entry.typing = false;
      return line;
    }
    if (key == kKeyBackspace) {
      if (line.empty()) continue;
      show_cursor(" ");
      line.pop_back();
      show_cursor("_");
    } else if (key >= 32 && key <= 255 && static_cast<int>(line.size()) < room) {
      d.Locate(row, start + static_cast<int>(line.size()));
      const char ch = static_cast<char>(key);
      d.PrintText(std::string_view(&ch, 1), Ending::None);
      line.push_back(ch);
      show_cursor("_");
    }
    name = BestGuess(line);
    entry.line = line;
  }
}

}  // namespace

std::optional<std::string> ParseNameItem(std::string_view line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  line.remove_prefix(first);
  if (line.front() == '"') {
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return std::string(line.substr(1));
    if (line.substr(close + 1).find(',') != std::string_view::npos) return std::nullopt;
    return std::string(line.substr(1, close - 1));
  }
  if (line.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(line);
}

void ReadName(Machine& machine, std::string& name, NameEntry& entry) {
  Display& d = machine.display();
  name.clear();
  while (true) {
    d.PrintText(kPrompt, Ending::None);
    d.PrintText("? ", Ending::None);
    const std::string line = ReadLine(machine, name, entry);
    if (auto item = ParseNameItem(line)) {
      name = *item;
      return;
    }
    d.PrintText("Redo from start", Ending::Newline);
  }
}

}  // namespace kobi
