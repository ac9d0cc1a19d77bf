// Keeping a run's state at a menu and taking it up again, and its lines in
// a replay file.
#include "replay/run_state.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "devices/mouse.h"
#include "platform/digits.h"
#include "display/sprites.h"
#include "replay/replay_file.h"

namespace kobi {

namespace {

// The order here is the order of the lines in the file. RunStateReader::Line uses the index both
// to pick the expected name and to choose its case, and AppendRunState writes the lines in the
// same order, so a line added or moved has to change in all three places. "name" stands three
// times because each of the three best times has a line for its holder.
constexpr const char* kLineNames[] = {"scores",  "name",   "name",     "name",      "custom",  "palette",
                                      "sound",   "choice", "speaker",  "random",    "pages",   "driver",
                                      "registers", "pacing", "pointer", "held", "keys"};
constexpr int kLines = static_cast<int>(std::size(kLineNames));

// A clock is written as the sixteen hexadecimal digits of its bits: exact,
// and read back without the floating point parsing that would weigh on the
// web page's module.
std::string Clock(double value) {
  // The bits are copied rather than converted, so endless clocks keep their value too, and
  // ReadClock gets back the very same double.
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return HexWord(bits);
}

// Splits at each single space and keeps empty words, so "a  b" gives three words and a trailing
// space gives an empty last one; the readers' word counts then refuse such a line. An empty line
// gives one empty word. The words are views into `line` and last only as long as its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (size_t at = 0; at <= line.size();) {
    const size_t space = std::min(line.find(' ', at), line.size());
    words.push_back(line.substr(at, space - at));
    at = space + 1;
  }
  return words;
}

// The whole word must be a decimal number: "12x" fails because the parse stops before the end. The
// range is checked on the long long before narrowing, so a tempo of "300" with the limits 32 to
// 255 is refused instead of wrapping. `value` changes only on success.
template <typename Integer>
bool Read(std::string_view word, Integer& value, long long least, long long most) {
  long long number = 0;
  if (word.empty() || word.size() > 20) return false;
  auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), number);
  if (failure != std::errc() || end != word.data() + word.size() || number < least || number > most) return false;
  value = static_cast<Integer>(number);
  return true;
}

// A clock reading: finite, or endless (positive infinity) where `endless`
// allows it.
bool ReadClock(std::string_view word, double& value, bool endless) {
  uint64_t bits = 0;
  if (word.size() != 16) return false;
  auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), bits, 16);
  if (failure != std::errc() || end != word.data() + word.size()) return false;
  // The value is stored before it is judged, so a refused clock may leave a NaN or a huge number
  // behind; the caller must drop the state when this gives false.
  std::memcpy(&value, &bits, sizeof value);
  if (endless && value == std::numeric_limits<double>::infinity()) return true;
  return std::isfinite(value) && std::abs(value) <= 1e12;
}

// Stops at the first word that is not a key item; the keys read before it stay in `keys`.
bool ReadKeys(const std::vector<std::string_view>& words, size_t from, std::vector<std::string>& keys) {
  for (size_t i = from; i < words.size(); ++i) {
    std::string key;
    if (!ParseKeyItem(words[i], key)) return false;
    keys.push_back(std::move(key));
  }
  return true;
}

}  // namespace

// Everything is copied, so the state stays as it was while the session plays on. The driver's
// shape is still a pointer into this process; only whether it is null goes into the file. A field
// added here needs its counterpart in RestoreRunState, AppendRunState and RunStateReader::Line.
RunState CaptureRunState(Session& session, const MouseSample& mouse, int mouse_pressed,
                         std::vector<std::string> keys) {
  RunState state;
  Machine& machine = session.machine;
  state.settings = session.settings;
  state.menu_choice = session.MenuChoice;
  state.speaker = session.speaker;
  state.random = session.random.state();
  state.active_page = session.display().ActivePage();
  state.visible_page = session.display().VisiblePage();
  state.mouse_present = machine.MousePresent;
  state.driver = machine.mouse;
  state.regs = machine.regs;
  state.pacing = machine.pacing();
  state.mouse = mouse;
  state.mouse_pressed = mouse_pressed;
  state.keys = std::move(keys);
  return state;
}

void RestoreRunState(Session& session, const RunState& state) {
  Display& display = session.display();
  Machine& machine = session.machine;
  // The sprites are drawn on the hidden page as at the start.
  display.SetPages(1, 0);
  // The sprites have to be built before the recorded pages are set: with page 1 active and page 0
  // visible the drawing stays out of sight, whatever pages the run had at its menu.
  BuildSprites(display, session.sprites);
  display.SetPages(state.active_page, state.visible_page);
  session.settings = state.settings;
  session.MenuChoice = state.menu_choice;
  session.speaker = state.speaker;
  session.random.Seed(state.random);
  machine.MousePresent = state.mouse_present;
  machine.mouse = state.driver;
  // Only null or not null counts in the stored pointer; a shape is always tied anew to this
  // program's own PointerShape().
  if (machine.mouse.shape != nullptr) machine.mouse.shape = &PointerShape();
  machine.regs = state.regs;
  machine.SetPacing(state.pacing);
}

// Writes the seventeen lines in the order of kLineNames, with single spaces between the values,
// since Words would take a second space for an empty value.
void AppendRunState(std::string& text, const RunState& state) {
  const SettingsRecord& settings = state.settings;
  // Writes a name and its numbers as one line: "pages" with 1 and 0 becomes "pages 1 0".
  auto line = [&text](const char* name, std::initializer_list<long long> values) {
    text += name;
    for (long long value : values) text += " " + std::to_string(value);
    text += '\n';
  };
  line("scores", {settings.LowScore[0], settings.LowScore[1], settings.LowScore[2]});
  for (const std::string& name : settings.LowName) {
    // The bar marks where the name begins, so an empty name or one with leading spaces comes back
    // unchanged. Escaping turns a newline inside a name into \x0a or the like, which keeps the
    // name on one line.
    text += "name |";
    AppendEscaped(text, name);
    text += '\n';
  }
  line("custom", {settings.Custom.width, settings.Custom.height, settings.Custom.cats});
  text += "palette";
  for (int16_t colour : settings.PaletteTable) text += " " + std::to_string(colour);
  text += '\n';
  line("sound", {settings.SoundOn});
  line("choice", {state.menu_choice});
  const Speaker& speaker = state.speaker;
  text += "speaker " + Clock(speaker.busy_until) + " " + std::to_string(speaker.octave) + " " +
          std::to_string(speaker.tempo) + " " + std::to_string(speaker.length) + " " +
          std::to_string(static_cast<int>(speaker.articulation)) + "\n";
  text += "random " + HexWord(state.random) + "\n";
  line("pages", {state.active_page, state.visible_page});
  const MouseDriverState& d = state.driver;
  // The shape's address would mean nothing in another run, so the last value is just 1 for a shape
  // and 0 for none.
  line("driver", {state.mouse_present, d.visibility, d.page, d.x, d.y, d.hot_x, d.hot_y, d.shape != nullptr});
  const MouseRegisters& in = state.regs.in;
  const MouseRegisters& out = state.regs.out;
  line("registers", {in.ax, in.bx, in.cx, in.dx, in.bp, in.si, in.di, in.flags, out.ax, out.bx, out.cx, out.dx,
                     out.bp, out.si, out.di, out.flags});
  const Machine::Pacing& p = state.pacing;
  text += "pacing " + Clock(p.last_present) + " " + Clock(p.wake_at) + " " + Clock(p.woken_for) + " " +
          std::to_string(p.press_passed) + " " + std::to_string(p.page_presented) + "\n";
  const PointerPicture& pointer = p.presented_pointer;
  // A hidden pointer's position and masks are not written; the reader sets them back to their
  // defaults.
  if (!pointer.shown) {
    text += "pointer 0\n";
  } else {
    text += "pointer 1 " + std::to_string(pointer.x) + " " + std::to_string(pointer.y) + " " +
            std::to_string(pointer.hot_x) + " " + std::to_string(pointer.hot_y);
    // The sixteen rows of the screen mask come first, then the sixteen of the pointer mask; the
    // reader tells them apart by position alone.
    for (const auto* mask : {&pointer.screen_mask, &pointer.pointer_mask})
      for (uint16_t row : *mask) text += " " + std::to_string(row);
    text += '\n';
  }
  line("held", {state.mouse.x, state.mouse.y, state.mouse.buttons, state.mouse_pressed});
  text += "keys";
  for (const std::string& key : state.keys) {
    text += ' ';
    AppendKeyItem(text, key);
  }
  text += '\n';
}

// Fields are read straight into the state, so a refused line can leave it half filled. The count
// moves on even then, so the caller must give up at the first reason returned: the same line tried
// again would be held against the next name.
std::optional<std::string> RunStateReader::Line(std::string_view line, bool& done) {
  done = false;
  const int at = next_++;
  if (at >= kLines) return "the state is complete already";
  const std::string name = kLineNames[at];
  const std::vector<std::string_view> words = Words(line);
  if (words.empty() || words[0] != name) return "\"" + name + "\" expected";
  const std::string damaged = "the state's " + name + " is damaged";
  // The line's name is not counted, so count(3) asks for four words.
  auto count = [&](size_t n) { return words.size() == n + 1; };
  SettingsRecord& settings = state_.settings;
  bool ok = true;
  switch (at) {
    case 0:
      ok = count(3);
      for (int i = 0; ok && i < 3; ++i) ok = Read(words[i + 1], settings.LowScore[i], INT16_MIN, INT16_MAX);
      break;
    case 1:
    case 2:
    case 3: {
      std::string& low_name = settings.LowName[at - 1];
      low_name.clear();
      // The name may hold spaces, so it is taken from the whole line and not from its words. "name
      // |" is six characters long and stands for an empty name; anything shorter is refused before
      // substr(6) could throw. The limit of 256 applies to the unescaped bytes.
      ok = line.size() >= 6 && line.substr(4, 2) == " |" && Unescape(line.substr(6), low_name) &&
           low_name.size() <= 256;
      break;
    }
    case 4:
      ok = count(3) && Read(words[1], settings.Custom.width, 1, kMaxBoardWidth) &&
           Read(words[2], settings.Custom.height, 1, kMaxBoardHeight) &&
           Read(words[3], settings.Custom.cats, 1, INT16_MAX);
      break;
    case 5:
      ok = count(16);
      for (int i = 0; ok && i < 16; ++i) ok = Read(words[i + 1], settings.PaletteTable[i], 0, 63);
      break;
    case 6:
      ok = count(1) && Read(words[1], settings.SoundOn, 0, 1);
      break;
    case 7:
      ok = count(1) && Read(words[1], state_.menu_choice, 1, 8);
      break;
    case 8: {
      Speaker& s = state_.speaker;
      int articulation = 0;
      ok = count(5) && ReadClock(words[1], s.busy_until, false) && Read(words[2], s.octave, 0, 6) &&
           Read(words[3], s.tempo, 32, 255) && Read(words[4], s.length, 1, 64) &&
           Read(words[5], articulation, 0, 2);
      // The number was held to 0 to 2 before this cast; when the line is damaged it may still be
      // 0, and the line is refused below.
      s.articulation = static_cast<Articulation>(articulation);
      break;
    }
    case 9: {
      // Any 64 bits are a valid state, including those above the largest long long, so Read cannot
      // be used here. Exactly sixteen digits are asked for, as HexWord writes them.
      ok = count(1) && words[1].size() == 16;
      if (!ok) break;
      auto [end, failure] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), state_.random, 16);
      ok = failure == std::errc() && end == words[1].data() + words[1].size();
      break;
    }
    case 10:
      ok = count(2) && Read(words[1], state_.active_page, 0, 1) && Read(words[2], state_.visible_page, 0, 1);
      break;
    case 11: {
      MouseDriverState& d = state_.driver;
      int shape = 0;
      ok = count(8) && Read(words[1], state_.mouse_present, 0, 1) && Read(words[2], d.visibility, -32768, 0) &&
           Read(words[3], d.page, INT16_MIN, INT16_MAX) && Read(words[4], d.x, 0, kScreenWidth - 1) &&
           Read(words[5], d.y, 0, kScreenHeight - 1) && Read(words[6], d.hot_x, INT16_MIN, INT16_MAX) &&
           Read(words[7], d.hot_y, INT16_MIN, INT16_MAX) && Read(words[8], shape, 0, 1);
      d.shape = shape ? &PointerShape() : nullptr;
      break;
    }
    case 12: {
      MouseRegisters* blocks[] = {&state_.regs.in, &state_.regs.out};
      ok = count(16);
      for (int i = 0; ok && i < 2; ++i) {
        MouseRegisters& r = *blocks[i];
        int16_t* fields[] = {&r.ax, &r.bx, &r.cx, &r.dx, &r.bp, &r.si, &r.di, &r.flags};
        // Word 0 is the line's name and each block takes eight words: with i = 1 and j = 2 this
        // reads word 11, which is out.cx. The order of `fields` must match the "registers" line in
        // AppendRunState.
        for (int j = 0; ok && j < 8; ++j) ok = Read(words[1 + 8 * i + j], *fields[j], INT16_MIN, INT16_MAX);
      }
      break;
    }
    case 13: {
      Machine::Pacing& p = state_.pacing;
      // The two wake clocks may be endless; the time of the last present must be finite.
      ok = count(5) && ReadClock(words[1], p.last_present, false) && ReadClock(words[2], p.wake_at, true) &&
           ReadClock(words[3], p.woken_for, true) && Read(words[4], p.press_passed, 0, 1) &&
           Read(words[5], p.page_presented, 0, 1);
      break;
    }
    case 14: {
      PointerPicture& pointer = state_.pacing.presented_pointer;
      // Cleared first, so that "pointer 0" leaves a hidden pointer with nothing kept from before.
      pointer = {};
      if (count(1) && words[1] == "0") break;
      // 37 values: the 1, four numbers for the position and hot spot, and 32 mask rows.
      ok = count(37) && words[1] == "1" && Read(words[2], pointer.x, 0, kScreenWidth - 1) &&
           Read(words[3], pointer.y, 0, kScreenHeight - 1) && Read(words[4], pointer.hot_x, INT16_MIN, INT16_MAX) &&
           Read(words[5], pointer.hot_y, INT16_MIN, INT16_MAX);
      pointer.shown = true;
      // Words 6 to 21 are the screen mask and 22 to 37 the pointer mask: i = 20 reads word 26 into
      // pointer_mask[4].
      for (int i = 0; ok && i < 32; ++i)
        ok = Read(words[6 + i], (i < 16 ? pointer.screen_mask : pointer.pointer_mask)[i % 16], 0, 65535);
      break;
    }
    case 15:
      ok = count(4) && Read(words[1], state_.mouse.x, 0, kScreenWidth - 1) &&
           Read(words[2], state_.mouse.y, 0, kScreenHeight - 1) && Read(words[3], state_.mouse.buttons, 0, 7) &&
           Read(words[4], state_.mouse_pressed, 0, 7);
      break;
    case 16:
      state_.keys.clear();
      // At most 256 keys besides the line's name; the bare word "keys" means that none were
      // waiting.
      ok = words.size() <= 257 && ReadKeys(words, 1, state_.keys);
      // Only a sound last line completes the state; a damaged one leaves `done` false.
      done = ok;
      break;
  }
  if (!ok) return damaged;
  return std::nullopt;
}

}  // namespace kobi
