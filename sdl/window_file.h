// The remembered window: its size, whether it was fullscreen and how the
// picture is scaled, kept from one run to the next in a small key = value
// file under the player's configuration directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_options.h"

namespace kobi {

inline constexpr const char* kWindowFileName = "window.conf";

// $XDG_CONFIG_HOME/kobi/window.conf, or ~/.config/kobi/window.conf when
// XDG_CONFIG_HOME is unset or not absolute; empty when neither says where.
std::filesystem::path WindowFilePath(const char* xdg_config_home, const char* home);

struct RememberedWindow {
  WindowSettings settings;
  std::optional<std::string> note;  // one line for the player, when the file could not be used whole
};

// The settings a file's text holds; what is damaged gives the default.
RememberedWindow ParseWindowFile(std::string_view text);
std::string WindowFileText(const WindowSettings& settings);

// Reads the file; a missing one gives the defaults, a damaged one the
// defaults and a note.
RememberedWindow ReadWindowFile(const std::filesystem::path& file);

// Writes the file whole (WriteWholeFile), creating its directory; gives
// what went wrong, if anything.
std::optional<std::string> WriteWindowFile(const std::filesystem::path& file, const WindowSettings& settings);

}  // namespace kobi
