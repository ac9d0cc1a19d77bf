// A whole file written through a temporary beside it.
#include "replay/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kobi {

// Replaces a file in one step: the bytes go into a hidden temporary, are flushed to the disk, and
// a rename then puts them under the real name. Until that rename the old file is untouched, so a
// failure on the way costs the player nothing.
std::optional<std::string> WriteFileWhole(const std::filesystem::path& file, std::string_view bytes) {
  const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
  // The temporary sits in the same directory because rename cannot cross file systems.
  std::string name = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
  std::vector<char> temporary(name.begin(), name.end());
  temporary.push_back('\0');
  // mkstemp creates the file with O_EXCL and mode 0600.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
  auto failed = [&](const char* what, int error) -> std::optional<std::string> {
    ::unlink(temporary.data());
    return std::string(what) + " " + file.string() + ": " + std::strerror(error);
  };
  if (fd < 0) return std::string("cannot write ") + file.string() + ": " + std::strerror(errno);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write of nothing sets no errno, so it is reported as a full disk; a real error is saved
      // before close can change errno.
      const int error = wrote < 0 ? errno : ENOSPC;
      ::close(fd);
      return failed("cannot write", error);
    }
    done += static_cast<size_t>(wrote);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return failed("cannot write", error);
  }
  if (::close(fd) != 0) return failed("cannot write", errno);
  if (::rename(temporary.data(), file.c_str()) != 0) return failed("cannot replace", errno);
  return std::nullopt;
}

}  // namespace kobi
