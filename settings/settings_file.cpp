// Reading and writing "kobi4.dat", damaged values made sane.
#include "settings/settings_file.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "files/file_system.h"
#include "files/regular_file.h"
#include "files/whole_file_writer.h"

namespace kobi {

namespace {

namespace fs = std::filesystem;

// Palette entries 11 to 15 get these colours at every start, whatever the
// file says: the cheese, flag and cat keep their looks.
constexpr int kFirstFixedEntry = 11;
constexpr std::array<int16_t, 5> kFixedColours{0, 14, 4, 8, 63};

// A custom game for a damaged file that gives no usable size: the one the
// game ships with.
constexpr Difficulty kFallbackCustom{20, 12, 40};
constexpr int kMaxColour = 63;

// Twenty-six short lines; a file far larger is not a settings file at all
// (a device that never ends, say), and is refused before it fills the memory.
constexpr size_t kLargestSettingsFile = 256 * 1024;

// The low scores screen prints a name from column 29; a longer one would
// run onto the next row.
constexpr size_t kLongestShownName = 80 - 28;

// Large enough that anything beyond it is simply "too big for 16 bits".
constexpr long kSaturation = 1'000'000;

// Splits the file into items as the game has always read it: commas, line
// ends (CR LF, LF or a lone CR) and, between numbers, blanks separate them.
class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : text_(text) {}

  // The raw characters of a number item; nothing once the file has ended.
  std::optional<std::string_view> NumberItem() {
    SkipBlanks();
    if (AtEnd()) return std::nullopt;
    const size_t start = pos_;
    while (!AtEnd() && Peek() != ' ' && !AtSeparator()) ++pos_;
    const std::string_view token = text_.substr(start, pos_ - start);
    SkipBlanks();
    ConsumeSeparator();
    return token;
  }

  // A text item; nothing once the file has ended.
  std::optional<std::string> TextItem() {
    SkipBlanks();
    if (AtEnd()) return std::nullopt;
    if (Peek() == '"') {
      ++pos_;
      const size_t start = pos_;
      while (!AtEnd() && Peek() != '"' && !AtLineEnd()) ++pos_;
      std::string text(text_.substr(start, pos_ - start));
      // Whatever follows the closing mark on its line belongs to no item,
      // as at the name prompt; dropping it keeps the later values in place.
      while (!AtEnd() && !AtSeparator()) ++pos_;
      ConsumeSeparator();
      return text;
    }
    const size_t start = pos_;
    while (!AtEnd() && !AtSeparator()) ++pos_;
    std::string text(text_.substr(start, pos_ - start));
    ConsumeSeparator();
    return text;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  bool AtLineEnd() const { return Peek() == '\r' || Peek() == '\n'; }
  bool AtSeparator() const { return Peek() == ',' || AtLineEnd(); }
  void SkipBlanks() {
    while (!AtEnd() && Peek() == ' ') ++pos_;
  }
  void ConsumeSeparator() {
    if (AtEnd()) return;
    if (Peek() == ',' || Peek() == '\n') {
      ++pos_;
    } else if (Peek() == '\r') {
      ++pos_;
      if (!AtEnd() && Peek() == '\n') ++pos_;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// An optional sign and decimal digits, or nothing for anything else.
// Very long numbers saturate: they are out of range either way.
std::optional<long> ParseInteger(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token.front() == '-' || token.front() == '+')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (token.empty()) return std::nullopt;
  long value = 0;
  for (char ch : token) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = std::min(value * 10 + (ch - '0'), kSaturation);
  }
  return negative ? -value : value;
}

bool Fits16Bits(long value) { return value >= INT16_MIN && value <= INT16_MAX; }

// What each kind of value becomes when the file holds something unusable.
int16_t ScoreOrNone(std::optional<long> value) {
  return value && Fits16Bits(*value) ? static_cast<int16_t>(*value) : kNoScore;
}
int16_t Clamped(std::optional<long> value, long low, long high, int16_t fallback) {
  return value ? static_cast<int16_t>(std::clamp(*value, low, high)) : fallback;
}
int16_t ColourOr(std::optional<long> value, int16_t fallback) {
  return value && *value >= 0 && *value <= kMaxColour ? static_cast<int16_t>(*value) : fallback;
}
int16_t SoundSwitch(std::optional<long> value) { return value && *value == 0 ? 0 : 1; }

std::string NumberLine(int16_t value) {
  const std::string digits = std::to_string(value);
  return (value < 0 ? digits : " " + digits) + " \r\n";
}

// A name goes out as it is, unless the reader would cut it at a comma or
// take a leading quotation mark for the start of a quoted text. Such a name
// goes out quoted; a quotation mark cannot stand inside a quoted text, so
// any it holds becomes an apostrophe there.
std::string NameLine(const std::string& name) {
  std::string line = name;
  std::replace(line.begin(), line.end(), '\r', ' ');
  std::replace(line.begin(), line.end(), '\n', ' ');
  const size_t first = line.find_first_not_of(' ');
  const bool starts_quoted = first != std::string::npos && line[first] == '"';
  if (line.find(',') != std::string::npos || starts_quoted) {
    std::replace(line.begin(), line.end(), '"', '\'');
    line = '"' + line + '"';
  }
  return line + "\r\n";
}

std::string SettingsText(const SettingsRecord& settings) {
  std::string text;
  for (int16_t score : settings.LowScore) text += NumberLine(score);
  text += NumberLine(settings.Custom.width);
  text += NumberLine(settings.Custom.height);
  text += NumberLine(settings.Custom.cats);
  for (int16_t colour : settings.PaletteTable) text += NumberLine(colour);
  for (const std::string& name : settings.LowName) text += NameLine(name);
  text += NumberLine(settings.SoundOn);
  return text;
}

}  // namespace

std::optional<std::string> LoadSettings(SettingsRecord& settings, const fs::path& file) {
  settings = SettingsRecord{};
  std::string bytes;
  const FileRead read = ReadRegularFile(file, kLargestSettingsFile, bytes);
  if (read.status == FileReadStatus::NotFound) return "File not found";
  if (read.status == FileReadStatus::Refused) return "cannot be read (" + read.reason + ")";

  ItemReader reader(bytes);
  bool past_end = false;
  auto number = [&]() -> std::optional<long> {
    const auto item = reader.NumberItem();
    if (!item) {
      past_end = true;
      return std::nullopt;
    }
    return ParseInteger(*item);
  };
  auto text = [&]() -> std::string {
    auto item = reader.TextItem();
    if (!item) past_end = true;
    return item.value_or(std::string());
  };

  SettingsRecord loaded;
  for (int16_t& score : loaded.LowScore) score = ScoreOrNone(number());
  loaded.Custom.width = Clamped(number(), 1, kMaxBoardWidth, kFallbackCustom.width);
  loaded.Custom.height = Clamped(number(), 1, kMaxBoardHeight, kFallbackCustom.height);
  // More cats than cells is left to the game, which copes.
  loaded.Custom.cats = Clamped(number(), 1, INT16_MAX, kFallbackCustom.cats);
  for (int16_t& colour : loaded.PaletteTable) colour = ColourOr(number(), colour);
  for (std::string& name : loaded.LowName) {
    name = text();
    // The low scores screen shows a name after its score, on one row.
    if (name.size() > kLongestShownName) name.resize(kLongestShownName);
  }
  loaded.SoundOn = SoundSwitch(number());
  if (past_end) return "Input past end of file";

  std::copy(kFixedColours.begin(), kFixedColours.end(), loaded.PaletteTable.begin() + kFirstFixedEntry);
  settings = std::move(loaded);
  return std::nullopt;
}

std::optional<std::string> SaveSettings(const SettingsRecord& settings, const fs::path& file) {
  fs::path target = file;
  // A player who links the file elsewhere keeps the link.
  if (LinkTarget(file)) {
    if (char* real = ::realpath(file.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  // The new file keeps the permissions the player gave the old one.
  FileWriteOptions options;
  options.keep_permissions = true;
  const FileWrite written = WriteWholeFile(target, SettingsText(settings), options);
  if (written.status != FileWriteStatus::Ok) return written.reason;
  return std::nullopt;
}

}  // namespace kobi
