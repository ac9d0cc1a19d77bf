// Writing a whole file so that it is either there complete or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kobi {

// Writes `bytes` to a new temporary file beside `file` (a unique name,
// created exclusively, never through a symbolic link, readable by the
// player alone), flushes it and renames it over `file`. Gives the reason,
// for the player, when it failed; nothing is left behind then.
std::optional<std::string> WriteFileWhole(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kobi
