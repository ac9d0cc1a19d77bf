// The player's own data directory of an installed KOBI, made and given the
// shipped files it lacks.
#include "sdl/data_directory.h"

#include <unistd.h>

#include <system_error>
#include <vector>

#include "files/printable_text.h"
#include "files/regular_file.h"
#include "files/whole_file_writer.h"
#include "settings/settings.h"

namespace kobi {

namespace {

// The shipped files are the settings and the title's pictures, a few
// kilobytes each: anything far larger is not one of them.
constexpr size_t kLargestShippedFile = 1u << 20;

std::vector<std::filesystem::path> Steps(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> steps;
  for (const auto& step : path.lexically_normal().relative_path())
    if (!step.empty()) steps.push_back(step);
  return steps;
}

}  // namespace

std::optional<std::filesystem::path> ShippedFilesOf(const std::filesystem::path& program,
                                                    const InstallLayout& layout) {
  // The prefix lies as many levels above the program as BINDIR is deep, and
  // the levels passed on the way must be BINDIR's own: a build directory
  // that happens to hold the game is no installed tree.
  std::filesystem::path prefix = program.parent_path().lexically_normal();
  const std::filesystem::path bindir(layout.bindir);
  const std::vector<std::filesystem::path> steps = Steps(bindir);
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (prefix.filename() != *step) return std::nullopt;
    prefix = prefix.parent_path();
  }
  if (bindir.is_absolute() && prefix != prefix.root_path()) return std::nullopt;
  const std::filesystem::path shipped = prefix / layout.shipped;
  std::error_code error;
  if (!std::filesystem::is_regular_file(shipped / kSettingsFileName, error)) return std::nullopt;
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
  std::error_code error;
  std::filesystem::create_directories(prepared.directory, error);
  if (!std::filesystem::is_directory(prepared.directory, error) ||
      ::access(prepared.directory.c_str(), W_OK | X_OK) != 0) {
    prepared.failure = "cannot create or write the data directory " + shown;
    return prepared;
  }
  std::filesystem::directory_iterator files(shipped, error), end;
  if (error) {
    prepared.failure = "cannot read the shipped files in " + Printable(shipped.string()) + ": " + error.message();
    return prepared;
  }
  for (; files != end; files.increment(error)) {
    if (!files->is_regular_file(error)) continue;
    const std::filesystem::path target = prepared.directory / files->path().filename();
    // A file the player has, or a link put there in its place, stays.
    if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found) continue;
    std::string bytes;
    const FileRead read = ReadRegularFile(files->path(), kLargestShippedFile, bytes);
    // Written under another name first and then put in place, so that an
    // interrupted copy never leaves half a file where the game looks.
    FileWriteOptions options;
    options.replace = false;
    if (read.status != FileReadStatus::Ok ||
        WriteWholeFile(target, bytes, options).status == FileWriteStatus::Failed) {
      prepared.failure = "cannot copy " + Printable(files->path().string()) + " to " + shown;
      return prepared;
    }
  }
  if (error) prepared.failure = "cannot read the shipped files in " + Printable(shipped.string()) + ": " + error.message();
  return prepared;
}

}  // namespace kobi
