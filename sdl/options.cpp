// The command line of the game and of its launcher, in GNU style.
#include "sdl/options.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "speech/speech_output.h"

#ifndef KOBI_VERSION
#define KOBI_VERSION "unknown"
#endif

namespace kobi {

namespace {

// Each value needs a row in kOptions, which makes it reachable, and a case in ParseCommandLine's
// switch, which gives it its effect.
enum class Option { Help, Version, Fullscreen, Window, Size, Scale, Aspect, Mute, DataDir, Speak, Record, Replay, ReplaySpeed,
                    ReplayScreenshots, Link, Verify };

struct OptionName {
  std::string_view name;
  Option option;
  bool takes_value;
  // When set, the next argument is never taken as the value: in "--speak text" the word "text" is
  // read on its own and refused as an unexpected argument.
  bool value_optional = false;  // only as --name=VALUE
};

// The count must match the rows: one row too many does not compile, while one too few leaves an
// entry with an empty name that stands for Help. The order of the rows decides only the order in
// which an ambiguous name lists its possibilities.
constexpr std::array<OptionName, 16> kOptions = {{
    {"help", Option::Help, false},
    {"version", Option::Version, false},
    {"fullscreen", Option::Fullscreen, false},
    {"window", Option::Window, false},
    {"size", Option::Size, true},
    {"scale", Option::Scale, true},
    {"aspect", Option::Aspect, true},
    {"mute", Option::Mute, false},
    {"data-dir", Option::DataDir, true},
    {"speak", Option::Speak, true, true},
    {"record", Option::Record, true},
    {"replay", Option::Replay, true},
    {"replay-speed", Option::ReplaySpeed, true},
    {"replay-screenshots", Option::ReplayScreenshots, true},
    {"link", Option::Link, true},
    {"verify", Option::Verify, true},
}};

// Starts from a fresh CommandLine, so whatever was read before the mistake is dropped and the
// caller sees nothing but the error.
CommandLine Failure(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::Error;
  line.error = std::move(error);
  return line;
}

// The option a long name stands for: itself, or the only one it begins.
const OptionName* FindOption(std::string_view name, std::string& error) {
  std::vector<const OptionName*> matches;
  for (const OptionName& option : kOptions) {
    // An exact name wins at once, even after longer or shorter matches were noted. Without this
    // "--replay" would be ambiguous, as "replay-speed" and "replay-screenshots" begin with it too.
    if (option.name == name) return &option;
    // "--sp" is found in "speak" alone and is accepted; "--s" is found in "size", "scale" and
    // "speak" and is refused. A name longer than the option's cannot equal its beginning.
    if (option.name.substr(0, name.size()) == name) matches.push_back(&option);
  }
  if (matches.size() == 1) return matches.front();
  if (matches.empty()) {
    error = "unrecognized option '--" + Printable(name) + "'";
  } else {
    error = "option '--" + Printable(name) + "' is ambiguous; possibilities:";
    for (const OptionName* option : matches) error += " '--" + std::string(option->name) + "'";
  }
  return nullptr;
}

// Nine digits at most keep the value within an int: 999999999 fits. The whole text must be used
// up, so "12a" gives nothing. A minus sign is accepted, as in "-5", so callers must check the
// range themselves.
std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  if (text.empty() || text.size() > 9) return std::nullopt;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// The one place where these words are spelled; ParseScaling compares against it, so reading and
// writing cannot drift apart. Sharp leaves the switch and returns at the end, which gives every
// path a value.
std::string_view ScalingName(Scaling scaling) {
  switch (scaling) {
    case Scaling::Nearest:
      return "nearest";
    case Scaling::Integer:
      return "integer";
    case Scaling::Sharp:
      break;
  }
  return "sharp";
}

std::string_view AspectName(Aspect aspect) { return aspect == Aspect::Square ? "square" : "4:3"; }

// A new Scaling has to be added to this list as well as to ScalingName, or its word is never
// recognised. Case counts: "Sharp" gives nothing.
std::optional<Scaling> ParseScaling(std::string_view word) {
  for (Scaling scaling : {Scaling::Sharp, Scaling::Nearest, Scaling::Integer}) {
    if (word == ScalingName(scaling)) return scaling;
  }
  return std::nullopt;
}

std::optional<Aspect> ParseAspect(std::string_view word) {
  for (Aspect aspect : {Aspect::FourToThree, Aspect::Square}) {
    if (word == AspectName(aspect)) return aspect;
  }
  return std::nullopt;
}

// Width and height are written only when the whole text is good, so a caller's values survive a
// failure. "1280x960" splits at the first x into 1280 and 960; "1280x960x2" fails because "960x2"
// is no number.
bool ParseWindowSize(std::string_view text, int& width, int& height) {
  const size_t cross = text.find('x');
  if (cross == std::string_view::npos) return false;
  auto w = WholeNumber(text.substr(0, cross));
  auto h = WholeNumber(text.substr(cross + 1));
  // The limits themselves are allowed. These comparisons also turn away the negative numbers that
  // WholeNumber lets through.
  if (!w || !h || *w < kMinimumWindowWidth || *h < kMinimumWindowHeight || *w > kLargestWindowSide ||
      *h > kLargestWindowSide)
    return false;
  width = *w;
  height = *h;
  return true;
}

// One pass from left to right, in which a repeated option replaces its earlier value. The first
// mistake ends the reading, and rules about options that exclude or need each other wait until all
// are read, so their order does not matter.
CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The game takes no plain arguments, so "--" is accepted only as the last one.
    if (arg == "--") {
      if (i + 1 < args.size()) return Failure("unexpected argument '" + Printable(args[i + 1]) + "'");
      break;
    }
    // The short spellings every GNU program knows.
    if (arg == "-h" || arg == "-V") {
      line.action = arg == "-h" ? CommandLine::Action::Help : CommandLine::Action::Version;
      return line;
    }
    // A lone "-" or a plain word is an unexpected argument, while "-x" is an unrecognized option.
    // Short options cannot be joined: "-hV" ends up here too.
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      if (arg.size() >= 2 && arg[0] == '-') return Failure("unrecognized option '" + Printable(arg) + "'");
      return Failure("unexpected argument '" + Printable(arg) + "'");
    }
    const size_t equals = arg.find('=');
    // For "--size=1280x960" the equals sign is at 6, so four characters from position 2 give
    // "size". The two dashes come first, so equals is at least 2 and the subtraction cannot wrap.
    const std::string_view name =
        std::string_view(arg).substr(2, equals == std::string::npos ? arg.npos : equals - 2);
    std::string error;
    const OptionName* option = FindOption(name, error);
    if (option == nullptr) return Failure(error);
    // The full name, so that a message after an abbreviation shows which option was understood:
    // "--sp=loud" is reported as --speak.
    const std::string spelled = "--" + std::string(option->name);
    std::string value;
    if (option->takes_value) {
      if (equals != std::string::npos) {
        // Only the first equals sign separates, so "--data-dir=a=b" gives "a=b". The value may be
        // empty here; each option below decides whether it can use that.
        value = arg.substr(equals + 1);
      } else if (option->value_optional) {
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, as GNU programs do: "--record --mute"
        // names a file "--mute" and leaves the sound on. Moving i on keeps the loop from reading
        // the value as an option.
        value = args[++i];
      } else {
        return Failure("option '" + spelled + "' requires an argument");
      }
    } else if (equals != std::string::npos) {
      return Failure("option '" + spelled + "' doesn't allow an argument");
    }

    switch (option->option) {
      case Option::Help:
        line.action = CommandLine::Action::Help;
        return line;
      case Option::Version:
        line.action = CommandLine::Action::Version;
        return line;
      case Option::Fullscreen:
      case Option::Window:
        // Both options set the same field, so the later one wins.
        line.fullscreen = option->option == Option::Fullscreen;
        break;
      case Option::Size: {
        int w = 0, h = 0;
        if (!ParseWindowSize(value, w, h))
          return Failure("invalid size '" + Printable(value) + "' for " + spelled + ": give WIDTHxHEIGHT, at least " +
                         std::to_string(kMinimumWindowWidth) + "x" + std::to_string(kMinimumWindowHeight) +
                         ", at most " + std::to_string(kLargestWindowSide) + " each way");
        // Width and height are set together; SettingsForRun and SettingsToRemember act on a size
        // only when both are there.
        line.width = w;
        line.height = h;
        break;
      }
      case Option::Scale:
        // A wrong word empties the field, but Failure then drops the whole line, so nobody sees
        // that.
        line.scaling = ParseScaling(value);
        if (!line.scaling)
          return Failure("invalid argument '" + Printable(value) + "' for " + spelled +
                         ": give sharp, nearest or integer");
        break;
      case Option::Aspect:
        line.aspect = ParseAspect(value);
        if (!line.aspect)
          return Failure("invalid argument '" + Printable(value) + "' for " + spelled + ": give 4:3 or square");
        break;
      case Option::Mute:
        line.mute = true;
        break;
      case Option::Speak:
        // The test is for the equals sign, not for an empty value: "--speak" alone means voice,
        // while "--speak=" has its empty word judged by ParseSpeech.
        line.speech = equals == std::string::npos ? Speech::Voice : ParseSpeech(value);
        if (!line.speech)
          return Failure("invalid argument '" + value + "' for " + spelled + ": give voice, text or off");
        break;
      case Option::DataDir:
        if (value.empty()) return Failure("option '" + spelled + "' needs a directory");
        line.data_dir = value;
        break;
      case Option::Record:
      case Option::Replay:
        if (value.empty()) return Failure("option '" + spelled + "' needs a file");
        (option->option == Option::Record ? line.record_file : line.replay_file) = value;
        break;
      case Option::ReplayScreenshots:
        if (value.empty()) return Failure("option '" + spelled + "' needs a directory");
        line.replay_screenshots = value;
        break;
      case Option::Link:
        if (value.empty()) return Failure("option '" + spelled + "' needs a file");
        // Like --help, this ends the reading: arguments after it are not looked at, and the checks
        // of combinations at the end are skipped.
        line.action = CommandLine::Action::Link;
        line.link_file = value;
        return line;
      case Option::Verify:
        if (value.empty()) return Failure("option '" + spelled + "' needs a file");
        // The action stays Run, so main still prepares and enters the data directory before it
        // verifies the replay.
        line.verify_file = value;
        break;
      case Option::ReplaySpeed: {
        const auto times = WholeNumber(value);
        // Zero is reached only through the word "max"; a typed "0" is not among the allowed
        // numbers and is refused. WholeNumber gives nothing for "max", so trying it first does no
        // harm.
        if (value == "max") {
          line.replay_speed = 0;
        } else if (times && (*times == 1 || *times == 2 || *times == 4 || *times == 8)) {
          line.replay_speed = *times;
        } else {
          return Failure("invalid argument '" + value + "' for " + spelled + ": give 1, 2, 4, 8 or max");
        }
        break;
      }
    }
  }
  // --replay-speed is not checked here: without --replay it is accepted and has no effect.
  if (line.record_file && line.replay_file) return Failure("--record and --replay cannot go together");
  if (line.replay_screenshots && !line.replay_file) return Failure("--replay-screenshots goes with --replay");
  if (line.verify_file && (line.record_file || line.replay_file))
    return Failure("--verify goes with neither --record nor --replay");
  return line;
}

WindowSettings SettingsForRun(const CommandLine& line, const WindowSettings& remembered) {
  WindowSettings run = remembered;
  // The test is whether a value is there, not whether it is true: --window stores false, which
  // must still override a remembered true.
  if (line.fullscreen) run.fullscreen = *line.fullscreen;
  if (line.width && line.height) {
    run.width = *line.width;
    run.height = *line.height;
  }
  if (line.scaling) run.picture.scaling = *line.scaling;
  if (line.aspect) run.picture.aspect = *line.aspect;
  if (line.speech) run.speech = *line.speech;
  return run;
}

WindowSettings SettingsToRemember(const CommandLine& line, const WindowSettings& remembered,
                                  const WindowSettings& at_end) {
  // The counterpart of SettingsForRun: it starts from the window as it ended and puts back what
  // the command line had overridden. With 1024x768 remembered and --size 1280x960 given, 1024x768
  // is kept even if the player resized the window, while a switch to fullscreen is remembered.
  WindowSettings kept = at_end;
  if (line.fullscreen) kept.fullscreen = remembered.fullscreen;
  if (line.width && line.height) {
    kept.width = remembered.width;
    kept.height = remembered.height;
  }
  if (line.scaling) kept.picture.scaling = remembered.picture.scaling;
  if (line.aspect) kept.picture.aspect = remembered.picture.aspect;
  // Speech goes the other way round: the command line's choice is what gets remembered, and the
  // value in at_end is never used.
  kept.speech = line.speech.value_or(remembered.speech);
  return kept;
}

std::string UsageText() {
  // Kept in step by hand with kOptions and with the words the parsers accept. It ends with a
  // newline because main prints it as it is, both for --help and after an error.
  return "Usage: kobi [OPTION]...\n"
         "Find the cats hidden under a field of buttons.\n"
         "\n"
         "  --fullscreen          start fullscreen (Alt+Enter switches)\n"
         "  --window              start in a window\n"
         "  --size WIDTHxHEIGHT   the window's size, such as 1280x960\n"
         "  --scale MODE          how the picture is enlarged: sharp (the default: whole\n"
         "                        factors, then smoothed to the exact size), nearest,\n"
         "                        or integer (whole factors only, black borders)\n"
         "  --aspect SHAPE        4:3 (the default, as on the game's monitor) or square\n"
         "                        (one screen pixel as wide as it is tall)\n"
         "  --mute                no sound this run (the sound switch is kept)\n"
         "  --speak[=HOW]         tell what the screen shows, for players who cannot\n"
         "                        see it: voice (the default: speech-dispatcher), text\n"
         "                        (a line each on standard output, a list a line an\n"
         "                        item) or off; remembered for the next runs\n"
         "  --data-dir DIR        keep the scores, settings and screenshots in DIR\n"
         "                        (the launcher prepares it; the default is\n"
         "                        $XDG_DATA_HOME/kobi or ~/.local/share/kobi)\n"
         "  --record FILE         record the whole session into FILE (a .kobirec replay)\n"
         "  --replay FILE         play the replay in FILE (Space pauses, Esc stops);\n"
         "                        your scores and settings are not touched\n"
         "  --replay-speed N      replay N times as fast: 1 (the default), 2, 4, 8,\n"
         "                        or max (as fast as it goes, no sound)\n"
         "  --replay-screenshots DIR  keep the replay's screenshots in DIR (otherwise\n"
         "                        they are not kept)\n"
         "  --link FILE           print the web page's link that plays the replay in\n"
         "                        FILE, and end\n"
         "  --verify FILE         play the replay in FILE with no window at full speed\n"
         "                        and say what it holds: a won game and its time\n"
         "                        (status 0), or what else (status 1)\n"
         "  --help, -h            show this help and end\n"
         "  --version, -V         show the version and end\n"
         "\n"
         "An option but --speak holds for this run only. Without one, the window opens as it was\n"
         "when the game last ended, as remembered in $XDG_CONFIG_HOME/kobi/window.conf\n"
         "(~/.config/kobi/window.conf).\n"
         "\n"
         "Exit status: 0 when the game ended normally, 1 when something failed (the\n"
         "message says what), 2 for a command line that cannot be used, 3 when the\n"
         "display was lost.\n";
}

// The pieces are joined at compile time, so KOBI_VERSION must be defined as a quoted string; a
// number or a variable would not compile.
std::string VersionText() { return "kobi " KOBI_VERSION "\n"; }

}  // namespace kobi
