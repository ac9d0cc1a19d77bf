// Reading and writing "kobi4.dat".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "settings/settings.h"

namespace kobi {

// Sets the defaults, reads the file and forces palette entries 11 to 15.
// Returns the fatal message ("File not found", "Input past end of file")
// when the game cannot go on; damaged values are made sane instead.
std::optional<std::string> LoadSettings(SettingsRecord& settings, const std::filesystem::path& file);

// Writes the file safely: a temporary file beside it, flushed, then renamed
// over it. Returns the reason when saving failed; the old file is intact then.
std::optional<std::string> SaveSettings(const SettingsRecord& settings, const std::filesystem::path& file);

}  // namespace kobi
