// Reading a whole small file that the player or the desktop may have
// replaced by anything at all: a directory, a pipe, a device, a huge file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace kobi {

enum class FileReadStatus { Ok, NotFound, Refused };

struct FileRead {
  FileReadStatus status = FileReadStatus::Ok;
  std::string reason;  // why it was refused, for the player
};

// Reads the file into `bytes`. Only a regular file of at most `most_bytes`
// is read; opening never waits (a named pipe with no writer, say).
FileRead ReadRegularFile(const std::filesystem::path& file, size_t most_bytes, std::string& bytes);

// The first `count` bytes of a regular file of any size (all of a shorter
// one), as `ReadRegularFile` reads: a look at what a file begins with.
FileRead ReadRegularFileStart(const std::filesystem::path& file, size_t count, std::string& bytes);

// The path seen from the working directory; unchanged when it is absolute,
// or when the working directory is gone.
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// A path as the player should read it in a message: absolute, without
// "." or ".." steps or a trailing slash.
std::filesystem::path ShownPath(const std::filesystem::path& path);

// A size for a message: "256 KB".
std::string SizeText(size_t bytes);

}  // namespace kobi
