// One copy of the game at a time in a data directory: each keeps the
// settings in memory and writes them at its end, so a second copy would
// silently undo the first one's new best time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kobi {

// An advisory lock on the directory itself, held for the life of the
// object. The system drops it when the process ends, however it ends, so a
// crash leaves nothing stale behind, and no file is created for it.
class DirectoryLock {
 public:
  // Takes the lock; gives the message for the player when another copy of
  // the game holds it. A directory that cannot be locked at all (a file
  // system without locks) is no reason to refuse to play.
  static std::optional<std::string> Take(const std::filesystem::path& directory, DirectoryLock& lock);

  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace kobi
