// Reading a whole small file that the player or the desktop may have
// replaced by anything at all: a directory, a pipe, a device, a huge file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace kobi {

enum class FileReadStatus { Ok, NotFound, Refused };

struct FileRead {
  FileReadStatus status = FileReadStatus::Ok;
  std::string reason;  // why it was refused, for the player
};

// A regular file opened as ReadRegularFile opens one, for a reader that
// takes the bytes it needs straight into room of its own.
class RegularFileReader {
 public:
  // Opens `file`, refusing what is not a regular file or is larger than
  // `most_bytes`, by the size it gives or by what it turns out to hold,
  // with ReadRegularFile's reasons.
  RegularFileReader(const std::filesystem::path& file, size_t most_bytes);
  ~RegularFileReader();
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;

  // Ok, or why the file could not be opened or read.
  FileRead status() const;
  // The size the file gave when opened (a file of /proc's gives 0).
  size_t size() const { return size_; }
  // Fills `room` from where the last read ended, fewer bytes only at the
  // file's end; `got` says how many came. False once status() is not Ok.
  bool Read(std::span<std::byte> room, size_t& got);

 private:
  int fd_ = -1;
  size_t size_ = 0;
  size_t most_bytes_;
  size_t read_ = 0;
  // 0, an errno, or one of the refusals of its own (a directory, say):
  // the message is only put together when it is asked for.
  int failure_ = 0;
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
