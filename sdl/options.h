// The command line of the game (and of its launcher), in GNU style.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/printable_text.h"
#include "platform/window_options.h"

namespace kobi {

// Exit status for a command line that cannot be used.
inline constexpr int kExitUsage = 2;

struct CommandLine {
  enum class Action { Run, Help, Version, Link, Error };
  Action action = Action::Run;
  std::string error;  // for Action::Error: what was wrong, one line

  // Each only when given: it holds for this run and is not remembered.
  std::optional<bool> fullscreen;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<Scaling> scaling;
  std::optional<Aspect> aspect;
  bool mute = false;
  std::optional<std::string> data_dir;
  // Unlike the window's options, speech once asked for is remembered.
  std::optional<Speech> speech;
  std::optional<std::string> record_file;  // --record: the session goes there
  std::optional<std::string> replay_file;  // --replay: plays that instead
  int replay_speed = 1;                    // 1, 2, 4 or 8; 0 for max
  std::optional<std::string> replay_screenshots;  // where a replay's screenshots are kept
  std::optional<std::string> link_file;    // --link: the replay whose link is printed
  std::optional<std::string> verify_file;  // --verify: says what that replay holds
};

// Reads the arguments after the program's name. Long options may be
// abbreviated while unambiguous; a value follows as "--size=WxH" or as the
// next argument; "--" ends the options. --help and --version end the
// reading where they stand, as with GNU programs.
CommandLine ParseCommandLine(std::span<const std::string> args);

// The settings of this run: the remembered ones, overridden by the command line.
WindowSettings SettingsForRun(const CommandLine& line, const WindowSettings& remembered);

// What to remember after the run: the window as it ended, except what the
// command line set, which keeps its remembered value, and the speech of
// this run.
WindowSettings SettingsToRemember(const CommandLine& line, const WindowSettings& remembered,
                                  const WindowSettings& at_end);

std::string UsageText();
std::string VersionText();

// The words for the values, as the command line and the remembered file spell them.
std::string_view ScalingName(Scaling scaling);
std::string_view AspectName(Aspect aspect);
std::optional<Scaling> ParseScaling(std::string_view word);
std::optional<Aspect> ParseAspect(std::string_view word);
// "WIDTHxHEIGHT" within the sizes a window may have.
bool ParseWindowSize(std::string_view text, int& width, int& height);

}  // namespace kobi
