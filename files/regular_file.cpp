// Small files read whole, refusing what is not a plain file of sane size.
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

namespace kobi {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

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

// The whole file, refused when larger than `most_bytes`; or, not `whole`,
// its first `most_bytes` bytes whatever its size.
FileRead Read(const std::filesystem::path& file, size_t most_bytes, bool whole, std::string& bytes) {
  bytes.clear();
  // Without O_NONBLOCK, opening a named pipe waits for a writer for ever.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return {FileReadStatus::NotFound, ""};
    return {FileReadStatus::Refused, std::strerror(error)};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return {FileReadStatus::Refused, std::strerror(errno)};
  if (S_ISDIR(info.st_mode)) return {FileReadStatus::Refused, "it is a directory"};
  if (!S_ISREG(info.st_mode)) return {FileReadStatus::Refused, "it is not a regular file"};
  auto too_large = [&] {
    return FileRead{FileReadStatus::Refused,
                    "it is larger than " + SizeText(most_bytes) + ", far more than it can hold"};
  };
  const bool larger = static_cast<unsigned long long>(info.st_size) > most_bytes;
  if (larger && whole) return too_large();

  // Read straight into room for the whole file: growing the string as it
  // comes would leave every smaller copy behind in the heap (the title's
  // picture is 55 KB), and a read a page at a time costs a call each.
  // A regular file never blocks; the flag only mattered for the opening.
  bytes.resize(larger ? most_bytes : static_cast<size_t>(info.st_size));
  size_t have = 0;
  while (whole || have < most_bytes) {
    // The file may be growing while it is read: what comes beyond the size
    // it had is taken too, up to the limit.
    char more[4096];
    const bool room = have < bytes.size();
    const size_t wanted = room ? bytes.size() - have : std::min(sizeof more, whole ? sizeof more : most_bytes - have);
    const ssize_t got = ::read(fd.get(), room ? bytes.data() + have : more, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {FileReadStatus::Refused, std::strerror(errno)};
    if (got == 0) break;
    if (!room) bytes.append(more, static_cast<size_t>(got));
    have += static_cast<size_t>(got);
    if (have > most_bytes) return too_large();
  }
  bytes.resize(have);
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
