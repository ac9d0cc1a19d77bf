// The few questions the game asks of the file system, and its one chore
// there, as plain system calls: a directory made with its parents, a
// directory's regular files, what a name is, where a link leads, whether
// two names are one file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kobi {

// Makes `directory` and each missing directory above it. Returns 0, or the
// errno of the step that failed (ENOTDIR when a step is something else).
int MakeDirectories(const std::filesystem::path& directory);

// The names of the regular files in `directory` (through links), in the
// order the directory lists them. Returns 0, or the errno of the failure.
int RegularFilesIn(const std::filesystem::path& directory, std::vector<std::string>& names);

enum class FileKind { Missing, Directory, Regular, Other };
// What `path` names, through links.
FileKind KindOf(const std::filesystem::path& path);
// Whether anything, even a dangling link, has that name.
bool NameTaken(const std::filesystem::path& path);

// Where the link `link` leads, as it is written; nothing when it is no link.
std::optional<std::filesystem::path> LinkTarget(const std::filesystem::path& link);

// Whether the two names lead to one file, or would once it is made: the
// part of each that exists is compared as a file, through links and ".."
// steps, and the names below it as text.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace kobi
