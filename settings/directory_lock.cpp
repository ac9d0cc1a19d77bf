// One copy of the game per data directory: an advisory lock.
#include "settings/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "files/regular_file.h"

namespace kobi {

std::optional<std::string> DirectoryLock::Take(const std::filesystem::path& directory, DirectoryLock& lock) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;  // the settings file's own messages will say what is wrong
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    if (lock.fd_ >= 0) ::close(lock.fd_);
    lock.fd_ = fd;
    return std::nullopt;
  }
  const int error = errno;
  ::close(fd);
  if (error != EWOULDBLOCK) return std::nullopt;
  return "KOBI is already running in " + ShownPath(directory).string() +
         ". Only one copy at a time can keep its scores and settings there; this one ends without "
         "touching them.";
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kobi
