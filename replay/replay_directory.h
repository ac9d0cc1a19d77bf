// A replay's own directory, made under $TMPDIR and removed however the
// replay ends: returned, thrown through, the display lost (the process
// then ends at once), or killed by a fatal signal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kobi {

class ReplayDirectory {
 public:
  // Makes the directory; gives the reason, for the player, when it cannot.
  std::optional<std::string> Make();
  // Removes it and all it holds (the replay's files are all in it).
  void Remove();
  ~ReplayDirectory();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  [[maybe_unused]] bool watching_ = false;  // its fatal signals' handlers are set (none on the web)
};

}  // namespace kobi
