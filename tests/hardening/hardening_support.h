// Small helpers shared by the soak and the fault tests: scratch directories
// holding the game's files, whole-file reads and writes, knobs from the
// environment.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "settings/settings.h"

namespace kobi::hardening {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The inode number, or 0 when the file is not there: a save puts a new
// file in place, so a changed number shows that a save happened.
inline ino_t FileIdentity(const fs::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

inline long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *end == '\0' ? value : fallback;
}

// A fresh directory under the system's temporary one, removed afterwards
// whatever was done to its permissions.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& label) {
    std::string pattern = (fs::temp_directory_path() / (label + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

#ifdef KOBI_DATA_DIR
// The shipped settings file and the title pictures, as the game finds them
// in its directory.
inline void CopyGameFiles(const fs::path& dir) {
  const auto overwrite = fs::copy_options::overwrite_existing;
  fs::copy_file(fs::path(KOBI_DATA_DIR) / kSettingsFileName, dir / kSettingsFileName, overwrite);
  for (const char* picture : {"cat7.kbi", "tail11.kbi", "tail22.kbi"})
    fs::copy_file(fs::path(KOBI_PICTURE_DIR) / picture, dir / picture, overwrite);
}

inline std::string ShippedSettingsBytes() { return ReadBytes(fs::path(KOBI_DATA_DIR) / kSettingsFileName); }
#endif

}  // namespace kobi::hardening
