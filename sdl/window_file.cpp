// The remembered window, read from and written to window.conf.
#include "sdl/window_file.h"

#include <cstring>

#include "files/file_system.h"
#include "files/printable_text.h"
#include "files/regular_file.h"
#include "files/whole_file_writer.h"

#include "sdl/options.h"
#include "speech/speech_output.h"

namespace kobi {

namespace {

// A real file is a few dozen bytes; anything far larger is not ours.
constexpr std::uintmax_t kLargestWindowFile = 4096;

// The result is a view into text and lives no longer than it. Stripping \r lets files with Windows
// line ends parse alike: "  a b \r" gives first 2, last 4 and so "a b". Blank text gives an empty
// view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Text from the file in quotation marks, for a note on the terminal.
std::string Quoted(std::string_view text) { return "'" + Printable(text) + "'"; }

}  // namespace

// An XDG directory counts only if it is absolute; a relative or empty one is passed over for
// .config under home. With neither, the path returned is empty.
std::filesystem::path WindowFilePath(const char* xdg_config_home, const char* home) {
  std::filesystem::path base;
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
    base = xdg_config_home;
  } else if (home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return base / "kobi" / kWindowFileName;
}

// Goes through the text line by line, starting from default settings. A bad line is noted and
// passed over while the other lines still count, and a later line for the same key overrides an
// earlier one.
RememberedWindow ParseWindowFile(std::string_view text) {
  RememberedWindow result;
  WindowSettings& settings = result.settings;
  int problems = 0;
  std::string first_problem;
  int line_number = 0;
  auto problem = [&](std::string what) {
    // Counts every problem but keeps the words of the first only, so the note stays one line
    // however broken the file is.
    if (problems++ == 0) first_problem = "line " + std::to_string(line_number) + ": " + what;
  };
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // The last line may lack its newline: end is then npos, the substr above takes all that is
    // left, and the empty view ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A # starts a comment only at the head of a line; after a value it is part of the value.
    if (line.empty() || line[0] == '#') continue;
    // Splits at the first equals sign, so "a=b=c" is key "a" with value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problem(Quoted(line) + " is not key = value");
      continue;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const std::string quoted = Quoted(value);
    if (key == "size") {
      if (!ParseWindowSize(value, settings.width, settings.height))
        problem("size " + quoted + " is not WIDTHxHEIGHT");
    } else if (key == "fullscreen") {
      if (value == "yes" || value == "no") {
        settings.fullscreen = value == "yes";
      } else {
        problem("fullscreen " + quoted + " is not yes or no");
      }
    } else if (key == "scale") {
      if (auto scaling = ParseScaling(value)) {
        settings.picture.scaling = *scaling;
      } else {
        problem("scale " + quoted + " is not sharp, nearest or integer");
      }
    } else if (key == "aspect") {
      if (auto aspect = ParseAspect(value)) {
        settings.picture.aspect = *aspect;
      } else {
        problem("aspect " + quoted + " is not 4:3 or square");
      }
    } else if (key == "speech") {
      if (auto speech = ParseSpeech(value)) {
        settings.speech = *speech;
      } else {
        problem("speech " + quoted + " is not voice, text or off");
      }
    } else {
      problem("unknown key " + Quoted(key));
    }
  }
  if (problems > 0) {
    result.note = first_problem + (problems > 1 ? " (and " + std::to_string(problems - 1) + " more)" : "") +
                  "; the defaults are used instead";
  }
  return result;
}

// Writes what ParseWindowFile reads, so keys and words must change in both together.
std::string WindowFileText(const WindowSettings& settings) {
  std::string text = "# KOBI's window, as it was when the game last ended\n";
  // An unknown size is left out rather than written as 0x0, and the next reading then keeps the
  // default size.
  if (settings.width > 0 && settings.height > 0)
    text += "size = " + std::to_string(settings.width) + "x" + std::to_string(settings.height) + "\n";
  text += std::string("fullscreen = ") + (settings.fullscreen ? "yes" : "no") + "\n";
  text += "scale = " + std::string(ScalingName(settings.picture.scaling)) + "\n";
  text += "aspect = " + std::string(AspectName(settings.picture.aspect)) + "\n";
  text += "speech = " + std::string(SpeechName(settings.speech)) + "\n";
  return text;
}

// Always returns usable settings: the defaults if there is no file or it is refused, otherwise
// what ParseWindowFile made of it. The note, if set, says what went wrong.
RememberedWindow ReadWindowFile(const std::filesystem::path& file) {
  RememberedWindow defaults;
  // Read as the game reads its own files: never waiting on a pipe, never
  // more than such a file can be. (No streams: setting them up costs the
  // start-up more memory than the whole file reader.)
  std::string text;
  const FileRead result = ReadRegularFile(file, kLargestWindowFile, text);
  // No file is the first start, when there is nothing to say.
  if (result.status == FileReadStatus::NotFound) return defaults;
  if (result.status == FileReadStatus::Refused) {
    // The path goes through Printable like text from the file, because a directory name can hold
    // control characters too.
    defaults.note = "cannot read " + Printable(file.string()) + " (" + result.reason + "); the window starts as by default";
    return defaults;
  }
  RememberedWindow read = ParseWindowFile(text);
  // The parser knows only line numbers, so the file's name is put in front here.
  if (read.note) read.note = Printable(file.string()) + ": " + *read.note;
  return read;
}

// Returns nothing on success and otherwise the reason as text, so the caller can report it.
std::optional<std::string> WriteWindowFile(const std::filesystem::path& file,
                                           const WindowSettings& settings) {
  // The directory may not exist yet on a first start, so it is made before the file. The error is
  // an errno value, with 0 for success.
  if (const int error = MakeDirectories(file.parent_path()); error != 0)
    return "cannot create " + file.parent_path().string() + ": " + std::strerror(error);
  const FileWrite written = WriteWholeFile(file, WindowFileText(settings));
  if (written.status != FileWriteStatus::Ok) return written.reason;
  return std::nullopt;
}

}  // namespace kobi
