// The replay file's text: written line by line, read back strictly.
#include "replay/replay_file.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>

#include "files/printable_text.h"
#include "files/regular_file.h"

namespace kobi {

namespace {

// The longest wait the file may hold between two events: a day.
constexpr int64_t kLongestAdvanceMs = 86'400'000;
// A clock that counts from midnight, past a few days at most.
constexpr int64_t kLatestClockMs = 100LL * 86'400'000;
// The most bytes the "settings" line may announce, checked before the lines that hold them are
// read.
constexpr size_t kLargestSettings = 64 * 1024;

constexpr char kHex[] = "0123456789abcdef";

// Lower case only, as kHex writes it: 'A' to 'F' give -1 like other characters that are no digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The whole text must be the number: "12x" and " 12" fail, since the parse must end where the text
// does. `value` may already be changed when this returns false for a number out of range.
template <typename Number>
bool ReadNumber(std::string_view text, Number& value, Number least, Number most) {
  // Eighteen digits stay below the largest int64_t, which has nineteen; for a narrower type
  // from_chars itself reports what does not fit.
  if (text.empty() || text.size() > 18) return false;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  return failure == std::errc() && end == text.data() + text.size() && value >= least && value <= most;
}

// The text's lines, one at a time, counted for the messages.
class Lines {
 public:
  // Only a view is kept, so the text must outlive this object.
  explicit Lines(std::string_view text) : text_(text) {}
  // False at the end of the text, or at a last line with no newline (the
  // file was cut short).
  bool Next(std::string_view& line) {
    // A last line without a newline leaves at_ where it was, so AtEnd stays false and Rest still
    // gives that piece.
    const size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) return false;
    line = text_.substr(at_, end - at_);
    at_ = end + 1;
    ++number_;
    return true;
  }
  bool AtEnd() const { return at_ == text_.size(); }
  // ParseReplay subtracts this one's size from the whole text's to learn the offset of the next
  // line.
  std::string_view Rest() const { return text_.substr(at_); }
  int number() const { return number_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  int number_ = 0;
};

std::string LineSays(int number, const std::string& what) {
  return "line " + std::to_string(number) + ": " + what;
}


// A pointer that only moved, in three characters: the advance as a letter
// (A..Z 0..25 ms, a..z 26..51 ms), then across and down as one character
// each from '/' to 'o', 'O' standing for no move (-32..32).
constexpr int kMostMotionAdvance = 51;
// 'O' is 79, so the steps run from 47 ('/') to 111 ('o'). Neither the space, the newline nor the
// '*' of a run's count falls in that range; a wider range would have to keep clear of them.
constexpr int kMostMotionStep = 32;
constexpr char kNoStep = 'O';

// A letter at the start marks a line as a motion; the other bodies start with a digit or a dot.
int MotionAdvance(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  return -1;
}
// `ms` must be 0 to kMostMotionAdvance: 25 gives 'Z', 26 gives 'a', 51 gives 'z'.
char MotionAdvanceChar(int ms) { return static_cast<char>(ms < 26 ? 'A' + ms : 'a' + ms - 26); }
bool MotionStep(char c, int& step) {
  step = c - kNoStep;
  return step >= -kMostMotionStep && step <= kMostMotionStep;
}

void AppendMouseItem(std::string& text, const MouseSample& mouse) {
  text += " m" + std::to_string(mouse.x) + "," + std::to_string(mouse.y) + "," + std::to_string(mouse.buttons);
}

bool ParseMouseItem(std::string_view values, MouseSample& sample) {
  // With no comma at all, first + 1 wraps round to 0 and the second search finds nothing either. A
  // third comma ends up in the buttons' text and fails there as no number.
  const size_t first = values.find(','), second = values.find(',', first + 1);
  if (first == values.npos || second == values.npos) return false;
  return ReadNumber(values.substr(0, first), sample.x, 0, kScreenWidth - 1) &&
         ReadNumber(values.substr(first + 1, second - first - 1), sample.y, 0, kScreenHeight - 1) &&
         ReadNumber(values.substr(second + 1), sample.buttons, 0, 7);
}

// One event line's body (without a run's count) in the file's format.
bool ParseEventBody(int format, std::string_view line, ReplayEvent& event) {
  // Cleared first, so that an event used again by the caller keeps nothing of the line before.
  event = {};
  // The letters k, m, q and s are motion advances too, but as items they come only after the
  // number that opens a long line, so the first character decides.
  if (format >= 2 && !line.empty() && MotionAdvance(line[0]) >= 0) {
    int across = 0, down = 0;
    if (line.size() != 3 || !MotionStep(line[1], across) || !MotionStep(line[2], down)) return false;
    event.advance_ms = MotionAdvance(line[0]);
    event.moved = std::array<int, 2>{across, down};
    return true;
  }
  // The recorder writes this for a wait that is told its own deadline, so no milliseconds stand in
  // the line.
  if (format >= 2 && line == ".") {
    event.at_deadline = true;
    return true;
  }
  size_t at = 0;
  // Gives the next word up to a space. Two spaces in a row make an empty word, which is refused,
  // so word[0] below is there to be read.
  auto next_word = [&](std::string_view& word) {
    if (at >= line.size()) return false;
    const size_t space = line.find(' ', at);
    word = line.substr(at, space == std::string_view::npos ? line.npos : space - at);
    at = space == std::string_view::npos ? line.size() : space + 1;
    return !word.empty();
  };
  std::string_view word;
  if (!next_word(word) || !ReadNumber<int64_t>(word, event.advance_ms, 0, kLongestAdvanceMs)) return false;
  while (at < line.size()) {
    if (!next_word(word)) return false;
    switch (word[0]) {
      case 'k': {
        std::string key;
        if (!ParseKeyItem(word, key)) return false;
        // Keys may come several times in one event and keep their order; the mouse, the quit and
        // the screenshot are each refused a second time.
        event.keys.push_back(std::move(key));
        break;
      }
      case 'm': {
        MouseSample sample;
        if (event.mouse || !ParseMouseItem(word.substr(1), sample)) return false;
        event.mouse = sample;
        break;
      }
      case 'q':
        if (word.size() != 1 || event.quit) return false;
        event.quit = true;
        break;
      case 's':
        if (word.size() != 1 || event.screenshot) return false;
        event.screenshot = true;
        break;
      default:
        return false;
    }
  }
  return true;
}

// A line: its body and how many events it stands for ("*n" after it).
bool SplitRun(int format, std::string_view line, std::string_view& body, int64_t& count) {
  count = 1;
  body = line;
  // "16*3" is the body "16" three times. A count of 0 or 1 is refused, as the writer leaves the
  // star out for a single event. In format 1 a star stays in the body, which then fails to parse.
  const size_t star = format >= 2 ? line.rfind('*') : std::string_view::npos;
  if (star == std::string_view::npos) return true;
  body = line.substr(0, star);
  return ReadNumber<int64_t>(line.substr(star + 1), count, 2, kMostReplayEvents);
}

}  // namespace

// The newline becomes \x0a, which keeps a value on its one line, and the backslash becomes \x5c,
// so that one in the text is not taken for an escape. The bytes are read as unsigned so that those
// from 0x80 up index kHex rightly.
void AppendEscaped(std::string& text, std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      text += static_cast<char>(c);
    } else {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
}

// Adds to `bytes` without clearing it: ParseReplay gathers the settings' lines in one string this
// way. On failure, what came before the damage has been added.
bool Unescape(std::string_view text, std::string& bytes) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    // An escape takes four characters, so three must follow the backslash.
    if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
    const int high = HexDigit(text[i + 2]), low = HexDigit(text[i + 3]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high << 4 | low);
    i += 3;
  }
  return true;
}

// The key "a" becomes k61, and a zero with scan code 0x48 becomes k0048.
void AppendKeyItem(std::string& text, std::string_view key) {
  text += 'k';
  for (unsigned char c : key) {
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
}

bool ParseKeyItem(std::string_view word, std::string& key) {
  key.clear();
  // Three or five characters are one or two bytes; the loop below can then read its digits in
  // pairs without passing the end.
  if (word.empty() || word[0] != 'k' || (word.size() != 3 && word.size() != 5)) return false;
  for (size_t i = 1; i < word.size(); i += 2) {
    const int high = HexDigit(word[i]), low = HexDigit(word[i + 1]);
    if (high < 0 || low < 0) return false;
    key += static_cast<char>(high << 4 | low);
  }
  // One character, or a zero and a scan code.
  return key.size() == 1 || key[0] == '\0';
}

ReplayEvents::ReplayEvents(const Replay& replay) : replay_(replay) {}

// Hands out a run one event at a time: the line is parsed once and the copy in repeated_ serves
// the rest.
bool ReplayEvents::Next(ReplayEvent& event) {
  if (repeats_left_ > 0) {
    --repeats_left_;
    event = repeated_;
    return true;
  }
  const std::string_view text = replay_.event_lines;
  if (at_ >= text.size()) return false;
  // A newline is found for each line, because ParseReplay keeps only whole lines, their newlines
  // included.
  const size_t end = text.find('\n', at_);
  const std::string_view line = text.substr(at_, end - at_);
  at_ = end + 1;
  std::string_view body;
  int64_t count = 1;
  // The lines were checked when the file was read.
  SplitRun(replay_.header.format, line, body, count);
  ParseEventBody(replay_.header.format, body, event);
  // For a count of 3 this call gives the first event, and the two left over come from repeated_.
  if (count > 1) {
    repeated_ = event;
    repeats_left_ = count - 1;
  }
  return true;
}

// Finished lines go to `done`; the newest line stays in pending_, since the next event may still
// lengthen its run. `known` is the mouse before this event, or null, and then a mouse sample is
// written by its position.
void EventLineWriter::Add(const ReplayEvent& event, const MouseSample* known, std::string& done) {
  line_.clear();
  std::optional<std::array<int, 2>> moved = event.moved;
  // Distances rather than positions let a steady movement repeat the same body and join into a
  // run. A changed button rules this out, as the short form has no place for it.
  if (event.mouse && known && event.mouse->buttons == known->buttons)
    moved = std::array<int, 2>{event.mouse->x - known->x, event.mouse->y - known->y};
  const bool only_moved = moved && (event.moved || event.mouse) && event.keys.empty() && !event.quit &&
                          !event.screenshot && !event.at_deadline && event.advance_ms <= kMostMotionAdvance &&
                          std::abs((*moved)[0]) <= kMostMotionStep && std::abs((*moved)[1]) <= kMostMotionStep;
  // After 16 ms, a pointer going from 100,50 to 103,48 gives 'Q', 'R' and 'M'. Longer waits and
  // wider moves take the long form.
  if (only_moved) {
    line_ += MotionAdvanceChar(static_cast<int>(event.advance_ms));
    line_ += static_cast<char>(kNoStep + (*moved)[0]);
    line_ += static_cast<char>(kNoStep + (*moved)[1]);
  } else {
    // A deadline has to come without items, since the reader takes the dot only as a whole line;
    // the recorder sets it only when nothing new came.
    line_ += event.at_deadline ? std::string(".") : std::to_string(event.advance_ms);
    for (const std::string& key : event.keys) {
      line_ += ' ';
      AppendKeyItem(line_, key);
    }
    if (event.mouse) AppendMouseItem(line_, *event.mouse);
    if (event.quit) line_ += " q";
    if (event.screenshot) line_ += " s";
  }
  // The run stops at the largest count SplitRun accepts; one more equal event starts a new line.
  if (run_ > 0 && line_ == body_ && run_ < kMostReplayEvents) {
    ++run_;
  } else {
    // Flush puts out the finished run and sets run_ to 0, so the new run's count must be set after
    // it.
    Flush(done);
    body_.swap(line_);
    run_ = 1;
  }
  SetPending();
}

// The next Add starts a line of its own even for an equal event. KeepState relies on this: a
// replay that begins there must not share a run with events before it.
void EventLineWriter::Flush(std::string& done) {
  if (run_ == 0) return;
  done += pending_;
  run_ = 0;
  pending_.clear();
}

// Four waits that ended at their deadline give ".*4" and a newline. Rebuilt at each event, so that
// Pending has a whole line at any time.
void EventLineWriter::SetPending() {
  pending_ = body_;
  if (run_ > 1) pending_ += "*" + std::to_string(run_);
  pending_ += '\n';
}

// The fields stand in the order in which ParseReplay asks for them; a change here needs the same
// change there.
std::string FormatReplayHeader(const ReplayHeader& header, int64_t line_count) {
  std::string text(kReplayFirstLine);
  text += "\nformat " + std::to_string(kReplayFormat);
  text += "\nbehaviour " + std::to_string(kGameBehaviour);
  text += "\nversion ";
  AppendEscaped(text, header.version);
  text += "\ndate ";
  AppendEscaped(text, header.date);
  text += "\nboards";
  // Written without escapes and split at spaces by the reader, so a board's text must hold no
  // space; NoteBoard makes them like "10x20".
  for (const std::string& board : header.boards) text += " " + board;
  text += "\nmouse " + std::to_string(header.has_mouse ? 1 : 0);
  text += "\nclock " + std::to_string(header.start_ms);
  text += "\nshow-from " + std::to_string(header.show_from);
  // A kept state goes before settings: with one, the settings are not written at all.
  if (header.state) {
    text += "\nstart menu\n";
    AppendRunState(text, *header.state);
  } else if (!header.settings) {
    // No settings file is "none", while an empty one is "settings 0" with no lines after it; the
    // reader keeps the two apart.
    text += "\nstart title\nsettings none\n";
  } else {
    text += "\nstart title\nsettings " + std::to_string(header.settings->size()) + "\n";
    // Line by line as in the file, each behind a bar; a last line without
    // its newline is written with one, the byte count tells.
    std::string_view rest = *header.settings;
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      text += '|';
      AppendEscaped(text, rest.substr(0, end));
      text += '\n';
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  text += "lines " + std::to_string(line_count) + "\n";
  return text;
}

// Gives nothing on success, or else the reason for the player. After a failure `replay` may be
// partly filled.
std::optional<std::string> ParseReplay(std::string_view text, Replay& replay) {
  replay = {};
  ReplayHeader& header = replay.header;
  Lines lines(text);
  std::string_view line;
  if (!lines.Next(line) || line != kReplayFirstLine) return "not a KOBI replay";
  const std::string cut_short = "the file ends too soon (cut short?)";

  // "name value", the names in this order.
  auto field = [&](std::string_view name, std::string_view& value) -> std::optional<std::string> {
    if (!lines.Next(line)) return cut_short;
    // The name must be followed by a space or the line's end, so "formats 2" is no "format". A
    // bare name gives an empty value, as "boards" does when none was played.
    if (line.substr(0, name.size()) != name || (line.size() > name.size() && line[name.size()] != ' '))
      return LineSays(lines.number(), "\"" + std::string(name) + "\" expected");
    value = line.size() > name.size() ? line.substr(name.size() + 1) : std::string_view();
    return std::nullopt;
  };
  std::string_view value;
  int number = 0;
  if (auto wrong = field("format", value)) return wrong;
  if (!ReadNumber(value, number, 0, 1 << 30)) return LineSays(lines.number(), "the format is not a number");
  // Checked before the rest, because the lines that follow depend on the format.
  if (number < kOldestReplayFormat || number > kReplayFormat)
    return "written in replay format " + std::to_string(number) + "; this version reads formats " +
           std::to_string(kOldestReplayFormat) + " to " + std::to_string(kReplayFormat);
  header.format = number;
  if (auto wrong = field("behaviour", value)) return wrong;
  if (!ReadNumber(value, number, 0, 1 << 30))
    return LineSays(lines.number(), "the behaviour is not a number");
  if (auto wrong = field("version", value)) return wrong;
  if (!Unescape(value, header.version)) return LineSays(lines.number(), "the version is damaged");
  // `number` still holds the behaviour. It is compared only now, so that the message can name the
  // version that made the file.
  if (number != kGameBehaviour)
    return "recorded by KOBI " + Printable(header.version) + ", whose game plays differently (behaviour " +
           std::to_string(number) + ", this one " + std::to_string(kGameBehaviour) +
           "); it cannot be replayed here";
  if (auto wrong = field("date", value)) return wrong;
  if (!Unescape(value, header.date)) return LineSays(lines.number(), "the date is damaged");
  if (auto wrong = field("boards", value)) return wrong;
  for (size_t at = 0; at < value.size();) {
    const size_t space = value.find(' ', at);
    header.boards.emplace_back(value.substr(at, space == value.npos ? value.npos : space - at));
    at = space == value.npos ? value.size() : space + 1;
  }
  if (auto wrong = field("mouse", value)) return wrong;
  if (value != "0" && value != "1") return LineSays(lines.number(), "the mouse is neither 0 nor 1");
  header.has_mouse = value == "1";
  if (auto wrong = field("clock", value)) return wrong;
  if (!ReadNumber<int64_t>(value, header.start_ms, 0, kLatestClockMs))
    return LineSays(lines.number(), "the clock is not a time");
  if (auto wrong = field("show-from", value)) return wrong;
  if (!ReadNumber<int64_t>(value, header.show_from, 0, int64_t{1} << 40))
    return LineSays(lines.number(), "the first event shown is not a number");
  // Format 1 has no "start" line and begins at the title.
  bool from_title = true;
  if (header.format >= 2) {
    if (auto wrong = field("start", value)) return wrong;
    if (value != "title" && value != "menu")
      return LineSays(lines.number(), "the start is neither \"title\" nor \"menu\"");
    from_title = value == "title";
  }
  if (!from_title) {
    RunState state;
    RunStateReader reader(state);
    // The state has no line count of its own; its reader sets `done` at its last line.
    for (bool done = false; !done;) {
      if (!lines.Next(line)) return cut_short;
      if (auto wrong = reader.Line(line, done)) return LineSays(lines.number(), *wrong);
    }
    header.state = std::move(state);
  } else {
    if (auto wrong = field("settings", value)) return wrong;
    if (value != "none") {
      size_t size = 0;
      if (!ReadNumber(value, size, size_t{0}, kLargestSettings))
        return LineSays(lines.number(),
                        "the settings' size is not a number up to " + SizeText(kLargestSettings));
      std::string settings;
      // For the three bytes "a\nb", the first line brings the text to 2 bytes and the second to 4,
      // one too many, so the added newline is taken off again below. With a size of 4 that newline
      // belongs to the file and stays.
      while (settings.size() < size) {
        if (!lines.Next(line)) return cut_short;
        if (line.empty() || line[0] != '|' || !Unescape(line.substr(1), settings))
          return LineSays(lines.number(), "a line of the settings is damaged");
        settings += '\n';
      }
      // The last line may have had no newline of its own.
      if (settings.size() == size + 1 && settings.back() == '\n') settings.pop_back();
      if (settings.size() != size) return LineSays(lines.number(), "the settings are not as long as said");
      header.settings = std::move(settings);
    }
  }
  // Format 1 has one event to a line, so its count of events is a count of lines as well.
  const bool counts_lines = header.format >= 2;
  if (auto wrong = field(counts_lines ? "lines" : "events", value)) return wrong;
  size_t count = 0;
  if (!ReadNumber(value, count, size_t{0}, kLargestReplayFile))
    return LineSays(lines.number(), "the number of " + std::string(counts_lines ? "lines" : "events") +
                                        " is not a number");
  const std::string fewer = counts_lines ? "fewer lines than the file says it has"
                                         : "fewer events than the file says it has";
  int64_t clock = header.start_ms;
  // Offsets of whole lines, so that the events can be cut out of the text in one piece after the
  // checks.
  const size_t events_begin = text.size() - lines.Rest().size();
  for (size_t i = 0; i < count; ++i) {
    if (!lines.Next(line)) return cut_short;
    // Caught before parsing, so that a wrong count is not reported as a damaged event.
    if (line == "end") return LineSays(lines.number(), fewer);
    std::string_view body;
    int64_t repeat = 1;
    ReplayEvent event;
    if (!SplitRun(header.format, line, body, repeat) || !ParseEventBody(header.format, body, event))
      return LineSays(lines.number(), "this event is damaged");
    // A run counts in full: "16*10" moves the clock on by 160 ms and adds ten events.
    clock += event.advance_ms * repeat;
    if (clock > kLatestClockMs) return LineSays(lines.number(), "the clock runs past any session");
    replay.event_count += repeat;
    if (replay.event_count > kMostReplayEvents)
      return LineSays(lines.number(), "more events than any session has");
  }
  // Taken before the next line is read, or "end" would be kept among the events.
  const size_t events_end = text.size() - lines.Rest().size();
  if (!lines.Next(line)) return cut_short;
  // Next takes the newline off, while kReplayLastLine has it, so it is put back to compare.
  if (std::string(line) + "\n" != kReplayLastLine)
    return LineSays(lines.number(), line.empty() || (line[0] >= '0' && line[0] <= '9')
                                        ? (counts_lines ? "more lines than the file says it has"
                                                        : "more events than the file says it has")
                                        : "\"end\" expected");
  if (!lines.AtEnd()) return "there is more after the end";
  // A show-from equal to the number of events is still accepted.
  if (header.show_from > replay.event_count) return "the first event shown is past the last";
  replay.line_count = static_cast<int64_t>(count);
  // A copy, as the text ReadReplayFile passes in is gone once it returns. ReplayEvents parses
  // these lines again without looking at the results, so they must have passed the loop above.
  replay.event_lines = std::string(text.substr(events_begin, events_end - events_begin));
  return std::nullopt;
}

// Each message starts with the file's name, made printable; the size limit is the same one the
// recorder's EventText keeps under.
std::optional<std::string> ReadReplayFile(const std::filesystem::path& file, Replay& replay) {
  const std::string shown = Printable(ShownPath(file).string());
  std::string text;
  const FileRead read = ReadRegularFile(file, kLargestReplayFile, text);
  if (read.status == FileReadStatus::NotFound) return shown + ": no such file";
  if (read.status == FileReadStatus::Refused) return shown + ": " + read.reason;
  if (auto wrong = ParseReplay(text, replay)) return shown + ": " + *wrong;
  return std::nullopt;
}

}  // namespace kobi
