// Small files written through a fresh temporary file renamed into place.
#include "files/whole_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/regular_file.h"

namespace kobi {

namespace {

namespace fs = std::filesystem;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    // A write that takes nothing would be asked again for ever: the disk is full.
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

void SyncDirectory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The new file is in place already; a file system that cannot sync a
  // directory still has it, so a failure here is not a failed write.
  ::fsync(fd);
  ::close(fd);
}

// Puts the finished temporary file at `file` unless something is there.
int PlaceWithoutReplacing(const fs::path& temporary, const fs::path& file) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A file system that cannot rename that way: a second name, then the
  // temporary one goes.
  if (::link(temporary.c_str(), file.c_str()) != 0) return -1;
  ::unlink(temporary.c_str());
  return 0;
}

}  // namespace

FileWrite WriteWholeFile(const fs::path& file, std::string_view bytes, const FileWriteOptions& options) {
  const fs::path shown = ShownPath(file);
  auto failure = [&](const char* what, int error) {
    return FileWrite{error == EEXIST && !options.replace ? FileWriteStatus::Exists : FileWriteStatus::Failed,
                     std::string(what) + " " + shown.string() + ": " + std::strerror(error)};
  };

  // mkostemp opens with O_CREAT | O_EXCL, which follows no link, under a
  // name of its own choosing, readable and writable by the player alone.
  const fs::path directory = file.parent_path();
  // Appended piece by piece: GCC warns of overlaps (-Wrestrict) that a text
  // put in front of a string does not have.
  std::string temporary_name = ".";
  temporary_name += file.filename().string();
  temporary_name += ".XXXXXX";
  const std::string pattern = (directory / temporary_name).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return failure("cannot write", errno);
  const fs::path temporary(name.data());
  auto give_up = [&](const char* what, int error, bool still_open) {
    if (still_open) ::close(fd);
    ::unlink(temporary.c_str());
    return failure(what, error);
  };

  struct stat old_file {};
  if (options.keep_permissions && ::stat(file.c_str(), &old_file) == 0) ::fchmod(fd, old_file.st_mode & 07777);

  if (!WriteAll(fd, bytes)) return give_up("cannot write", errno, true);
  if (::fsync(fd) != 0) return give_up("cannot write", errno, true);
  if (::close(fd) != 0) return give_up("cannot write", errno, false);
  const int placed = options.replace ? ::rename(temporary.c_str(), file.c_str())
                                     : PlaceWithoutReplacing(temporary, file);
  if (placed != 0) return give_up(options.replace ? "cannot replace" : "cannot write", errno, false);

  SyncDirectory(directory.empty() ? fs::path(".") : directory);
  return {};
}

}  // namespace kobi
