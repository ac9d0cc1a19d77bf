// Small files read whole, refusing what is not a plain file of sane size.
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kobi {

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
  const std::string& text = path.native();
  char directory[PATH_MAX];
  if (text.empty() || text[0] == '/' || ::getcwd(directory, sizeof directory) == nullptr) return path;
  std::string whole = directory;
  if (whole.back() != '/') whole += '/';
  return whole + text;
}

// Plain string work rather than the library's path operations, which the
// web page would carry whole for this one use.
std::filesystem::path ShownPath(const std::filesystem::path& path) {
  const std::string whole = AbsolutePath(path).native();
  if (whole.empty()) return whole;
  const bool rooted = whole[0] == '/';
  std::string shown = rooted ? "/" : "";
  for (std::string_view rest = whole; !rest.empty();) {
    const size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      // ".." takes the name before it away; the root's parent is the root, and
      // above where a relative path starts it is kept.
      const size_t last = shown.rfind('/');
      const std::string_view name = std::string_view(shown).substr(last == std::string::npos ? 0 : last + 1);
      if (!name.empty() && name != "..") {
        shown.resize(last == std::string::npos ? 0 : last == 0 ? 1 : last);
        continue;
      }
      if (rooted) continue;
    }
    if (!shown.empty() && shown.back() != '/') shown += '/';
    shown += step;
  }
  return shown.empty() ? "." : shown;
}

std::string SizeText(size_t bytes) {
  return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KB" : std::to_string(bytes) + " bytes";
}

namespace {

// The refusals a reader makes itself, beside the system's errno values.
constexpr int kIsDirectory = -1, kNotRegular = -2, kTooLarge = -3;

}  // namespace

RegularFileReader::RegularFileReader(const std::filesystem::path& file, size_t most_bytes) : most_bytes_(most_bytes) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
  fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) failure_ = errno;
  else if (S_ISDIR(info.st_mode)) failure_ = kIsDirectory;
  else if (!S_ISREG(info.st_mode)) failure_ = kNotRegular;
  else if (static_cast<unsigned long long>(info.st_size) > most_bytes) failure_ = kTooLarge;
  else size_ = static_cast<size_t>(info.st_size);
}

RegularFileReader::~RegularFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

FileRead RegularFileReader::status() const {
  switch (failure_) {
    case 0: return {};
    case ENOENT:
    case ENOTDIR: return {FileReadStatus::NotFound, ""};
    case kIsDirectory: return {FileReadStatus::Refused, "it is a directory"};
    case kNotRegular: return {FileReadStatus::Refused, "it is not a regular file"};
    case kTooLarge:
      return {FileReadStatus::Refused, "it is larger than " + SizeText(most_bytes_) + ", far more than it can hold"};
    default: return {FileReadStatus::Refused, std::strerror(failure_)};
  }
}

bool RegularFileReader::Read(std::span<std::byte> room, size_t& got) {
  got = 0;
  // A regular file never blocks; the flag only mattered for the opening.
  while (failure_ == 0 && got < room.size()) {
    const ssize_t part = ::read(fd_, room.data() + got, room.size() - got);
    if (part == 0) break;
    if (part > 0) got += static_cast<size_t>(part);
    else if (errno != EINTR) failure_ = errno;
  }
  // A file may hold more than the size it gave (one of /proc's, one that
  // grows while it is read).
  read_ += got;
  if (read_ > most_bytes_) failure_ = kTooLarge;
  return failure_ == 0;
}

namespace {

// The whole file, refused when larger than `most_bytes`; or, not `whole`,
// its first `most_bytes` bytes whatever its size.
FileRead Read(const std::filesystem::path& file, size_t most_bytes, bool whole, std::string& bytes) {
  bytes.clear();
  RegularFileReader reader(file, whole ? most_bytes : SIZE_MAX);
  // Read straight into room for the whole file: growing the string as it
  // comes would leave every smaller copy behind in the heap, and a read a
  // page at a time costs a call each.
  bytes.resize(std::min(reader.size(), most_bytes));
  size_t have = 0, got = 0;
  bool read = reader.Read(std::as_writable_bytes(std::span(bytes)), have);
  // The file may be growing while it is read: while the room given fills,
  // what comes beyond the size it had is taken too, up to the limit, a
  // page at a time.
  while (read && have == bytes.size() && (whole || have < most_bytes)) {
    bytes.resize(have + (whole ? 4096 : std::min<size_t>(4096, most_bytes - have)));
    read = reader.Read(std::as_writable_bytes(std::span(bytes)).subspan(have), got);
    have += got;
  }
  bytes.resize(have);
  return reader.status();
}

}  // namespace

FileRead ReadRegularFile(const std::filesystem::path& file, size_t most_bytes, std::string& bytes) {
  return Read(file, most_bytes, true, bytes);
}

FileRead ReadRegularFileStart(const std::filesystem::path& file, size_t count, std::string& bytes) {
  return Read(file, count, false, bytes);
}

}  // namespace kobi
