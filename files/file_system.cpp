// The file system's questions and chores as plain system calls: the
// library's own (create_directories, weakly_canonical, the directory
// iterator) would bring some 40 KB of code into the game for these few uses.
#include "files/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kobi {

namespace {

// Where a name leads: the deepest part of it that exists, known by its
// device and inode, and the steps below that, which do not exist yet,
// without their "." steps and with each ".." taking away the step before.
struct Destination {
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<std::string_view> below;
};

Destination DestinationOf(const std::string& whole) {
  Destination destination;
  std::string_view existing = whole;
  std::vector<std::string_view> missing;  // the steps taken off, last first
  struct stat info {};
  for (;;) {
    // The kernel resolves what exists, links and ".." steps with it.
    const std::string part = existing.empty() ? "." : std::string(existing);
    if (::stat(part.c_str(), &info) == 0) break;
    while (!existing.empty() && existing.back() == '/') existing.remove_suffix(1);
    const size_t slash = existing.rfind('/');
    const std::string_view step = slash == std::string_view::npos ? existing : existing.substr(slash + 1);
    if (existing.empty()) {
      // Not even the root or the working directory: nothing to compare.
      destination.below.push_back(whole);
      return destination;
    }
    missing.push_back(step);
    existing = slash == std::string_view::npos ? std::string_view() : existing.substr(0, slash + 1);
  }
  destination.device = info.st_dev;
  destination.inode = info.st_ino;
  for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
    if (step->empty() || *step == ".") continue;
    if (*step == ".." && !destination.below.empty() && destination.below.back() != "..") {
      destination.below.pop_back();
      continue;
    }
    destination.below.push_back(*step);
  }
  return destination;
}

}  // namespace

int MakeDirectories(const std::filesystem::path& directory) {
  const std::string& whole = directory.native();
  if (whole.empty()) return ENOENT;
  for (size_t end = 1; end <= whole.size(); ++end) {
    // Each step's directory, the last one whether or not a slash ends it.
    if (end < whole.size() && (whole[end] != '/' || whole[end - 1] == '/')) continue;
    const std::string step = whole.substr(0, end);
    if (::mkdir(step.c_str(), 0777) == 0) continue;
    const int error = errno;
    // One there already (or one above that the player may not write in).
    if (KindOf(step) == FileKind::Directory) continue;
    return error == EEXIST ? ENOTDIR : error;
  }
  return 0;
}

int RegularFilesIn(const std::filesystem::path& directory, std::vector<std::string>& names) {
  names.clear();
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return errno;
  std::string path = directory.native();
  if (!path.empty() && path.back() != '/') path += '/';
  const size_t base = path.size();
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    path.resize(base);
    path += name;
    if (KindOf(path) == FileKind::Regular) names.emplace_back(name);
  }
  ::closedir(listing);
  return error;
}

FileKind KindOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FileKind::Missing;
  if (S_ISDIR(info.st_mode)) return FileKind::Directory;
  if (S_ISREG(info.st_mode)) return FileKind::Regular;
  return FileKind::Other;
}

bool NameTaken(const std::filesystem::path& path) {
  struct stat info {};
  // A name that cannot be looked at is not taken to be free.
  return ::lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::optional<std::filesystem::path> LinkTarget(const std::filesystem::path& link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    // A target that fills the room may have been cut short.
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  const Destination first = DestinationOf(a.native());
  const Destination second = DestinationOf(b.native());
  return first.device == second.device && first.inode == second.inode && first.below == second.below;
}

}  // namespace kobi
