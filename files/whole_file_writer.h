// Writing a small file whole and safely: a reader finds the old file or the
// new one, never a part, and no link planted beside it can redirect the write.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kobi {

enum class FileWriteStatus { Ok, Exists, Failed };

struct FileWrite {
  FileWriteStatus status = FileWriteStatus::Ok;
  std::string reason;  // for the player: "cannot write /the/file: why"
};

struct FileWriteOptions {
  // Give the new file the permissions of the one it replaces (the player
  // may have set them); otherwise, and when there is none, it is the
  // player's alone (0600).
  bool keep_permissions = false;
  // Replace a file already there; when false, one there is left alone and
  // the write gives Exists.
  bool replace = true;
};

// Writes `bytes` into a temporary file beside `file` that is created anew
// under a name no one can guess (never through a link, never one that is
// there already), flushes it to disk, and only then puts it in place of
// `file`. On failure nothing is left behind and `file` is as it was.
// A symbolic link at `file` itself is replaced by the new file; a caller
// that means to keep the link writes to the file it names.
FileWrite WriteWholeFile(const std::filesystem::path& file, std::string_view bytes,
                         const FileWriteOptions& options = {});

}  // namespace kobi
