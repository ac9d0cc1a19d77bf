// The player's own data directory of an installed KOBI, made and given the
// shipped files it lacks.
#include "sdl/data_directory.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "files/printable_text.h"
#include "files/regular_file.h"
#include "files/whole_file_writer.h"
#include "settings/settings.h"

namespace kobi {

namespace {

// The shipped files are the settings and the title's pictures, a few
// kilobytes each: anything far larger is not one of them.
constexpr size_t kLargestShippedFile = 1u << 20;

// The names of a path's directories, without empty and "." steps, each
// ".." taking away the name before it (the root's parent is the root).
std::vector<std::string_view> Steps(std::string_view path) {
  const bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string_view> steps;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (step.empty() || step == ".") continue;
    if (step != "..") steps.push_back(step);
    else if (!steps.empty() && steps.back() != "..") steps.pop_back();
    else if (!rooted) steps.push_back(step);
  }
  return steps;
}

}  // namespace

std::optional<std::filesystem::path> ShippedFilesOf(const std::filesystem::path& program,
                                                    const InstallLayout& layout) {
  // The prefix lies as many levels above the program as BINDIR is deep, and
  // the levels passed on the way must be BINDIR's own: a build directory
  // that happens to hold the game is no installed tree.
  const std::string& whole = program.native();
  std::vector<std::string_view> prefix = Steps(std::string_view(whole).substr(0, whole.rfind('/') + 1));
  const std::vector<std::string_view> bindir = Steps(layout.bindir);
  if (bindir.size() > prefix.size() || !std::equal(bindir.begin(), bindir.end(), prefix.end() - bindir.size()))
    return std::nullopt;
  prefix.resize(prefix.size() - bindir.size());
  // An absolute BINDIR leaves the root as the prefix.
  auto absolute = [](const std::string& path) { return !path.empty() && path[0] == '/'; };
  if (absolute(layout.bindir) && !prefix.empty()) return std::nullopt;
  std::string shipped;
  if (!absolute(layout.shipped)) {
    if (absolute(whole)) shipped = "/";
    for (const std::string_view step : prefix) (shipped += step) += '/';
  }
  shipped += layout.shipped;
  if (KindOf(std::filesystem::path(shipped) / kSettingsFileName) != FileKind::Regular) return std::nullopt;
  return shipped;
}

PreparedDataDirectory PrepareDataDirectory(const std::filesystem::path& shipped,
                                           const std::optional<std::string>& given, const char* xdg_data_home,
                                           const char* home) {
  PreparedDataDirectory prepared;
  if (given) {
    prepared.directory = *given;
  } else if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    prepared.directory = std::filesystem::path(xdg_data_home) / "kobi";
  } else if (home != nullptr && home[0] != '\0') {
    prepared.directory = std::filesystem::path(home) / ".local" / "share" / "kobi";
  } else {
    prepared.failure = "neither XDG_DATA_HOME nor HOME says where your data goes";
    return prepared;
  }
  const std::string shown = Printable(prepared.directory.string());
  MakeDirectories(prepared.directory);
  if (KindOf(prepared.directory) != FileKind::Directory || ::access(prepared.directory.c_str(), W_OK | X_OK) != 0) {
    prepared.failure = "cannot create or write the data directory " + shown;
    return prepared;
  }
  std::vector<std::string> names;
  if (const int error = RegularFilesIn(shipped, names); error != 0) {
    prepared.failure = "cannot read the shipped files in " + Printable(shipped.string()) + ": " + std::strerror(error);
    return prepared;
  }
  for (const std::string& name : names) {
    const std::filesystem::path source = shipped / name;
    const std::filesystem::path target = prepared.directory / name;
    // A file the player has, or a link put there in its place, stays.
    if (NameTaken(target)) continue;
    std::string bytes;
    const FileRead read = ReadRegularFile(source, kLargestShippedFile, bytes);
    // Written under another name first and then put in place, so that an
    // interrupted copy never leaves half a file where the game looks.
    FileWriteOptions options;
    options.replace = false;
    if (read.status != FileReadStatus::Ok ||
        WriteWholeFile(target, bytes, options).status == FileWriteStatus::Failed) {
      prepared.failure = "cannot copy " + Printable(source.string()) + " to " + shown;
      return prepared;
    }
  }
  return prepared;
}

}  // namespace kobi
