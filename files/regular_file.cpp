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

FileRead TooLarge(size_t most_bytes) {
  return {FileReadStatus::Refused, "it is larger than " + SizeText(most_bytes) + ", far more than it can hold"};
}

}  // namespace

RegularFileReader::RegularFileReader(const std::filesystem::path& file, size_t most_bytes) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
  fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) opened_ = {FileReadStatus::NotFound, ""};
    else opened_ = {FileReadStatus::Refused, std::strerror(error)};
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) opened_ = {FileReadStatus::Refused, std::strerror(errno)};
  else if (S_ISDIR(info.st_mode)) opened_ = {FileReadStatus::Refused, "it is a directory"};
  else if (!S_ISREG(info.st_mode)) opened_ = {FileReadStatus::Refused, "it is not a regular file"};
  else if (static_cast<unsigned long long>(info.st_size) > most_bytes) opened_ = TooLarge(most_bytes);
  else size_ = static_cast<size_t>(info.st_size);
}

RegularFileReader::~RegularFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

FileRead RegularFileReader::Read(std::span<std::byte> room, size_t& got) {
  got = 0;
  if (opened_.status != FileReadStatus::Ok) return opened_;
  // A regular file never blocks; the flag only mattered for the opening.
  while (got < room.size()) {
    const ssize_t part = ::read(fd_, room.data() + got, room.size() - got);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) return {FileReadStatus::Refused, std::strerror(errno)};
    if (part == 0) break;
    got += static_cast<size_t>(part);
  }
  return {};
}

namespace {

// The whole file, refused when larger than `most_bytes`; or, not `whole`,
// its first `most_bytes` bytes whatever its size.
FileRead Read(const std::filesystem::path& file, size_t most_bytes, bool whole, std::string& bytes) {
  bytes.clear();
  RegularFileReader reader(file, whole ? most_bytes : SIZE_MAX);
  if (reader.opened().status != FileReadStatus::Ok) return reader.opened();
  // Read straight into room for the whole file: growing the string as it
  // comes would leave every smaller copy behind in the heap, and a read a
  // page at a time costs a call each.
  bytes.resize(std::min(reader.size(), most_bytes));
  size_t have = 0;
  FileRead read = reader.Read(std::as_writable_bytes(std::span(bytes)), have);
  if (read.status != FileReadStatus::Ok || have < bytes.size()) {
    bytes.resize(have);
    return read;
  }
  // The file may be growing while it is read: what comes beyond the size
  // it had is taken too, up to the limit.
  while (whole || have < most_bytes) {
    std::byte more[4096];
    const size_t wanted = whole ? sizeof more : std::min(sizeof more, most_bytes - have);
    size_t got = 0;
    read = reader.Read(std::span(more, wanted), got);
    if (read.status != FileReadStatus::Ok) return read;
    bytes.append(reinterpret_cast<const char*>(more), got);
    have += got;
    if (have > most_bytes) return TooLarge(most_bytes);
    if (got < wanted) break;
  }
  return {};
}

}  // namespace

FileRead ReadRegularFile(const std::filesystem::path& file, size_t most_bytes, std::string& bytes) {
  return Read(file, most_bytes, true, bytes);
}

FileRead ReadRegularFileStart(const std::filesystem::path& file, size_t count, std::string& bytes) {
  return Read(file, count, false, bytes);
}

}  // namespace kobi
