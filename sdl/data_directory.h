// The player's own data directory of an installed KOBI: found, made if need
// be, and given each shipped file it lacks, before the game starts in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kobi {

// Where the install step put the game and its shipped files: each relative
// to the prefix, or absolute, as the build was told ("bin" and
// "share/kobi"; Debian keeps games in "games" and "share/games/kobi").
struct InstallLayout {
  std::string bindir;
  std::string shipped;
};

// The shipped files of the tree `program` is installed in, when they hold
// the settings file. Nothing when `program` does not lie in the BINDIR of
// such a tree (the game run from its build directory, which plays where it
// is started).
std::optional<std::filesystem::path> ShippedFilesOf(const std::filesystem::path& program,
                                                    const InstallLayout& layout);

struct PreparedDataDirectory {
  std::filesystem::path directory;
  std::optional<std::string> failure;  // for the player, when there is none
};

// The run's data directory: `given` (--data-dir), or $XDG_DATA_HOME/kobi
// when that is absolute, or $HOME/.local/share/kobi. It is made if need be
// and each shipped file it lacks is copied in whole; a file the player
// already has is never replaced.
PreparedDataDirectory PrepareDataDirectory(const std::filesystem::path& shipped,
                                           const std::optional<std::string>& given, const char* xdg_data_home,
                                           const char* home);

}  // namespace kobi
