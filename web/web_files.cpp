// The page's files in the module's own memory: the system calls that the C
// library's open, read, write, rename, unlink, mkdir, stat and readdir make,
// answered with POSIX's meaning from a small store of directories and
// files, so that the game's file code runs here as on the desktop and the
// page needs no file system of its own in its script (nor an environment). The shipped files are
// read where they lie in the module until written. The page's scripts read
// and write the store through the functions at the end (web_files.js).
#include "web/web_files.h"

#include <dirent.h>
#include <emscripten.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <wasi/api.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
// web_files.js
void kobi_web_print(int stream, const char* line);
}

namespace kobi {

namespace {

// Far beyond any file of the game's (a replay is at most 16 MB): a file
// that would grow past it is refused, as a full disk refuses it.
constexpr size_t kLargestFile = 64u << 20;
constexpr size_t kLongestName = 255;
constexpr size_t kLongestPath = 4096;
// Text for the console is passed on by the line, or by this much.
constexpr size_t kLongestLine = 4096;
constexpr int kFirstFile = 3;  // after stdin, stdout and stderr

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// A file or a directory. A file's bytes are the shipped ones until it is
// written, then its own.
struct Node {
  explicit Node(bool is_directory, mode_t mode) : directory(is_directory), permissions(mode & 07777) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() { std::free(owned); }

  const unsigned char* bytes() const { return shipped != nullptr ? shipped : owned; }

  // Room for `wanted` bytes of the file's own; false when memory cannot
  // give it. What the file held stays.
  bool Reserve(size_t wanted) {
    if (shipped == nullptr && wanted <= capacity) return true;
    // A file written in pieces grows without a copy for each.
    const size_t room = wanted <= kLargestFile / 2 ? wanted + wanted / 2 + 16 : wanted;
    auto* grown = static_cast<unsigned char*>(std::malloc(room));
    if (grown == nullptr) return false;
    if (size != 0) std::memcpy(grown, bytes(), size);
    std::free(owned);
    owned = grown;
    shipped = nullptr;
    capacity = room;
    return true;
  }

  bool directory;
  mode_t permissions;
  timespec modified = Now();
  const unsigned char* shipped = nullptr;
  unsigned char* owned = nullptr;
  size_t size = 0;
  size_t capacity = 0;
};

// A name and every open file hold their node, so that a file open when its
// name goes or is replaced stays readable until closed, as POSIX keeps it.
using NodeHold = std::shared_ptr<Node>;

NodeHold NewNode(bool directory, mode_t mode) { return std::make_shared<Node>(directory, mode); }

struct Entry {
  std::string path;  // absolute and normal: "/", "/kobi", "/kobi/kobi4.dat"
  NodeHold node;
};

// An open file keeps its node. A directory is read from the names it held
// when its reading began (at offset 0), so that removing some of them on
// the way skips none of the others.
struct OpenFile {
  NodeHold node;
  std::string path;
  int flags = 0;
  size_t offset = 0;
  std::vector<std::string> names;
};

std::string_view ParentOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

bool Within(std::string_view path, std::string_view directory) {
  if (directory == "/") return path.size() > 1;
  return path.size() > directory.size() && path.substr(0, directory.size()) == directory &&
         path[directory.size()] == '/';
}

// The page's one store of files, reached through Files(): the C library
// calls in with nothing but each call's own arguments, as into a kernel, so
// the store cannot be handed down from the entry as the game's state is.
class Store {
 public:
  Store() {
    entries_.push_back({"/", NewNode(true, 0755)});
    entries_.push_back({"/tmp", NewNode(true, 01777)});
    for (const ShippedFile* file = kShippedFiles; file->path != nullptr; ++file) {
      const std::string path = file->path;
      if (Find(ParentOf(path)) == nullptr)
        entries_.push_back({std::string(ParentOf(path)), NewNode(true, 0755)});
      auto node = NewNode(false, 0644);
      node->shipped = file->bytes;
      node->size = file->size;
      entries_.push_back({path, std::move(node)});
    }
  }

  Entry* Find(std::string_view path) {
    for (Entry& entry : entries_)
      if (entry.path == path) return &entry;
    return nullptr;
  }

  OpenFile* Opened(int fd) {
    const int slot = fd - kFirstFile;
    if (slot < 0 || slot >= static_cast<int>(open_.size())) return nullptr;
    return open_[static_cast<size_t>(slot)].get();
  }

  // `path` seen from the directory `at` (AT_FDCWD: the root, the page's
  // working directory), made absolute and normal in `full`; `directory`
  // tells that it ended in a slash. The page has no links, so ".." takes
  // the name before it away.
  long Resolve(int at, const char* path, std::string& full, bool* directory = nullptr) {
    if (path == nullptr) return -EFAULT;
    const size_t length = strnlen(path, kLongestPath + 1);
    if (length == 0) return -ENOENT;
    if (length > kLongestPath) return -ENAMETOOLONG;
    full.clear();
    if (path[0] != '/' && at != AT_FDCWD) {
      OpenFile* base = Opened(at);
      if (base == nullptr) return -EBADF;
      if (!base->node->directory) return -ENOTDIR;
      if (base->path != "/") full = base->path;
    }
    for (std::string_view rest(path, length); !rest.empty();) {
      const size_t slash = rest.find('/');
      const std::string_view name = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (name.size() > kLongestName) return -ENAMETOOLONG;
      if (name.empty() || name == ".") continue;
      if (name == "..") {
        full.resize(full.empty() ? 0 : full.rfind('/'));
        continue;
      }
      full += '/';
      full += name;
    }
    if (full.empty()) full = "/";
    if (directory != nullptr) *directory = path[length - 1] == '/';
    return 0;
  }

  // Whether a new entry can go at `path`: its directory must be there.
  long CheckParent(std::string_view path) {
    const Entry* parent = Find(ParentOf(path));
    if (parent == nullptr) return -ENOENT;
    return parent->node->directory ? 0 : -ENOTDIR;
  }

  std::vector<std::string> NamesIn(std::string_view directory) {
    std::vector<std::string> names;
    for (const Entry& entry : entries_) {
      if (!Within(entry.path, directory)) continue;
      const std::string_view name =
          std::string_view(entry.path).substr(directory == "/" ? 1 : directory.size() + 1);
      if (name.find('/') == std::string_view::npos) names.emplace_back(name);
    }
    return names;
  }

  long OpenAt(int at, const char* path, int flags, mode_t mode) {
    std::string full;
    bool directory_only = false;
    if (long failed = Resolve(at, path, full, &directory_only)) return failed;
    const int access = flags & O_ACCMODE;
    NodeHold node;
    if (Entry* entry = Find(full)) {
      if ((flags & O_CREAT) && (flags & O_EXCL)) return -EEXIST;
      node = entry->node;
      if (node->directory && (access != O_RDONLY || (flags & O_TRUNC))) return -EISDIR;
      if (!node->directory && ((flags & O_DIRECTORY) || directory_only)) return -ENOTDIR;
      if (!node->directory && (flags & O_TRUNC) && access != O_RDONLY) {
        node->shipped = nullptr;
        node->size = 0;
        node->modified = Now();
      }
    } else {
      if (!(flags & O_CREAT)) return -ENOENT;
      if (directory_only) return -EISDIR;
      if (long failed = CheckParent(full)) return failed;
      node = NewNode(false, mode);
      entries_.push_back({full, node});
    }
    auto file = std::make_unique<OpenFile>();
    file->node = node;
    file->path = full;
    file->flags = flags;
    size_t slot = 0;
    while (slot < open_.size() && open_[slot] != nullptr) ++slot;
    if (slot == open_.size()) open_.emplace_back();
    open_[slot] = std::move(file);
    return static_cast<long>(slot) + kFirstFile;
  }

  long Close(int fd) {
    if (fd >= 0 && fd < kFirstFile) return 0;
    if (Opened(fd) == nullptr) return -EBADF;
    open_[static_cast<size_t>(fd - kFirstFile)].reset();
    return 0;
  }

  // Text written to stdout or stderr goes to the page's console by the line.
  void Print(int stream, std::string_view text) {
    std::string& line = lines_[stream == STDOUT_FILENO ? 0 : 1];
    for (char c : text) {
      if (c != '\n') line += c;
      if (c == '\n' || line.size() >= kLongestLine) {
        kobi_web_print(stream, line.c_str());
        line.clear();
      }
    }
  }

  __wasi_errno_t Write(int fd, const __wasi_ciovec_t* pieces, size_t count, __wasi_size_t* written) {
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) total += pieces[i].buf_len;
    *written = 0;
    if (fd == STDOUT_FILENO || fd == STDERR_FILENO) {
      for (size_t i = 0; i < count; ++i)
        Print(fd, std::string_view(reinterpret_cast<const char*>(pieces[i].buf), pieces[i].buf_len));
      *written = static_cast<__wasi_size_t>(total);
      return __WASI_ERRNO_SUCCESS;
    }
    OpenFile* file = Opened(fd);
    if (file == nullptr || (file->flags & O_ACCMODE) == O_RDONLY) return __WASI_ERRNO_BADF;
    Node& node = *file->node;
    if (file->flags & O_APPEND) file->offset = node.size;
    if (file->offset > kLargestFile || total > kLargestFile - file->offset) return __WASI_ERRNO_FBIG;
    const size_t end = file->offset + total;
    if (!node.Reserve(end > node.size ? end : node.size)) return __WASI_ERRNO_NOSPC;
    // A write beyond the end leaves a hole of zeros, as on a disk.
    if (file->offset > node.size) std::memset(node.owned + node.size, 0, file->offset - node.size);
    for (size_t i = 0; i < count; ++i) {
      std::memcpy(node.owned + file->offset, pieces[i].buf, pieces[i].buf_len);
      file->offset += pieces[i].buf_len;
    }
    if (end > node.size) node.size = end;
    node.modified = Now();
    *written = static_cast<__wasi_size_t>(total);
    return __WASI_ERRNO_SUCCESS;
  }

  __wasi_errno_t Read(int fd, const __wasi_iovec_t* pieces, size_t count, __wasi_size_t* read) {
    *read = 0;
    if (fd == STDIN_FILENO) return __WASI_ERRNO_SUCCESS;  // nothing is ever typed there
    OpenFile* file = Opened(fd);
    if (file == nullptr || (file->flags & O_ACCMODE) == O_WRONLY) return __WASI_ERRNO_BADF;
    const Node& node = *file->node;
    if (node.directory) return __WASI_ERRNO_ISDIR;
    size_t total = 0;
    for (size_t i = 0; i < count && file->offset < node.size; ++i) {
      const size_t left = node.size - file->offset;
      const size_t take = pieces[i].buf_len < left ? pieces[i].buf_len : left;
      std::memcpy(pieces[i].buf, node.bytes() + file->offset, take);
      file->offset += take;
      total += take;
    }
    *read = static_cast<__wasi_size_t>(total);
    return __WASI_ERRNO_SUCCESS;
  }

  __wasi_errno_t Seek(int fd, int64_t offset, int whence, __wasi_filesize_t* at) {
    OpenFile* file = Opened(fd);
    if (file == nullptr) return fd >= 0 && fd < kFirstFile ? __WASI_ERRNO_SPIPE : __WASI_ERRNO_BADF;
    int64_t base = 0;
    if (whence == SEEK_CUR)
      base = static_cast<int64_t>(file->offset);
    else if (whence == SEEK_END)
      base = static_cast<int64_t>(file->node->size);
    else if (whence != SEEK_SET)
      return __WASI_ERRNO_INVAL;
    const int64_t wanted = base + offset;
    if (wanted < 0 || wanted > static_cast<int64_t>(kLargestFile)) return __WASI_ERRNO_INVAL;
    file->offset = static_cast<size_t>(wanted);
    *at = static_cast<__wasi_filesize_t>(wanted);
    return __WASI_ERRNO_SUCCESS;
  }

  static void Describe(const Node& node, struct stat* info) {
    *info = {};
    info->st_dev = 1;
    info->st_ino = static_cast<ino_t>(reinterpret_cast<uintptr_t>(&node));
    info->st_mode = (node.directory ? S_IFDIR : S_IFREG) | node.permissions;
    info->st_nlink = 1;
    info->st_size = static_cast<off_t>(node.size);
    info->st_blksize = 4096;
    info->st_blocks = static_cast<blkcnt_t>((node.size + 511) / 512);
    info->st_atim = info->st_mtim = info->st_ctim = node.modified;
  }

  long StatAt(int at, const char* path, struct stat* info, int flags) {
    if ((flags & AT_EMPTY_PATH) && path != nullptr && path[0] == '\0') {
      OpenFile* file = Opened(at);
      if (file == nullptr) return -EBADF;
      Describe(*file->node, info);
      return 0;
    }
    std::string full;
    bool directory_only = false;
    if (long failed = Resolve(at, path, full, &directory_only)) return failed;
    const Entry* entry = Find(full);
    if (entry == nullptr) return -ENOENT;
    if (directory_only && !entry->node->directory) return -ENOTDIR;
    Describe(*entry->node, info);
    return 0;
  }

  long Stat(int fd, struct stat* info) {
    if (fd >= 0 && fd < kFirstFile) {
      *info = {};
      info->st_mode = S_IFCHR | 0620;
      return 0;
    }
    OpenFile* file = Opened(fd);
    if (file == nullptr) return -EBADF;
    Describe(*file->node, info);
    return 0;
  }

  long ReadDirectory(int fd, dirent* out, size_t room) {
    OpenFile* file = Opened(fd);
    if (file == nullptr) return -EBADF;
    if (!file->node->directory) return -ENOTDIR;
    // POSIX leaves it open whether "." and ".." are listed: they are not.
    if (file->offset == 0) file->names = NamesIn(file->path);
    const std::vector<std::string>& names = file->names;
    size_t used = 0;
    for (; file->offset < names.size(); ++file->offset) {
      if (room - used < sizeof(dirent)) {
        if (used == 0) return -EINVAL;
        break;
      }
      dirent* record = reinterpret_cast<dirent*>(reinterpret_cast<char*>(out) + used);
      const std::string& name = names[file->offset];
      *record = {};
      record->d_ino = static_cast<ino_t>(file->offset + 1);
      record->d_off = static_cast<off_t>(file->offset + 1);
      record->d_reclen = sizeof(dirent);
      const Entry* entry = Find(file->path + (file->path == "/" ? "" : "/") + name);
      record->d_type = entry == nullptr ? DT_UNKNOWN : entry->node->directory ? DT_DIR : DT_REG;
      std::memcpy(record->d_name, name.c_str(), name.size() + 1);
      used += sizeof(dirent);
    }
    return static_cast<long>(used);
  }

  long MakeDirectory(int at, const char* path, mode_t mode) {
    std::string full;
    if (long failed = Resolve(at, path, full)) return failed;
    if (Find(full) != nullptr) return -EEXIST;
    if (long failed = CheckParent(full)) return failed;
    entries_.push_back({full, NewNode(true, mode)});
    return 0;
  }

  long Remove(int at, const char* path, bool directory) {
    std::string full;
    bool directory_only = false;
    if (long failed = Resolve(at, path, full, &directory_only)) return failed;
    Entry* entry = Find(full);
    if (entry == nullptr) return -ENOENT;
    if (directory) {
      if (!entry->node->directory) return -ENOTDIR;
      if (full == "/") return -EBUSY;
      if (!NamesIn(full).empty()) return -ENOTEMPTY;
    } else if (entry->node->directory) {
      return -EISDIR;
    } else if (directory_only) {
      return -ENOTDIR;
    }
    entries_.erase(entries_.begin() + (entry - entries_.data()));
    return 0;
  }

  // Puts `from` at `to` in one step, replacing a file there whole; a
  // directory takes everything in it along.
  long Rename(int from_at, const char* from_path, int to_at, const char* to_path) {
    std::string from, to;
    if (long failed = Resolve(from_at, from_path, from)) return failed;
    if (long failed = Resolve(to_at, to_path, to)) return failed;
    Entry* source = Find(from);
    if (source == nullptr) return -ENOENT;
    if (from == to) return 0;
    if (from == "/" || Within(to, from)) return -EINVAL;
    if (long failed = CheckParent(to)) return failed;
    const bool moving_directory = source->node->directory;
    if (Entry* target = Find(to)) {
      if (target->node->directory != moving_directory) return moving_directory ? -ENOTDIR : -EISDIR;
      if (moving_directory && !NamesIn(to).empty()) return -ENOTEMPTY;
      target->node = source->node;
      entries_.erase(entries_.begin() + (source - entries_.data()));
    } else {
      source->path = to;
    }
    if (moving_directory) {
      for (Entry& entry : entries_)
        if (Within(entry.path, from)) entry.path = to + entry.path.substr(from.size());
    }
    return 0;
  }

  long ChangeMode(Node& node, mode_t mode) {
    node.permissions = mode & 07777;
    return 0;
  }

  long ChangeMode(const char* path, mode_t mode) {
    std::string full;
    if (long failed = Resolve(AT_FDCWD, path, full)) return failed;
    Entry* entry = Find(full);
    return entry == nullptr ? -ENOENT : ChangeMode(*entry->node, mode);
  }

  // The regular file at `path`, or null.
  const Node* FileAt(const char* path) {
    std::string full;
    if (Resolve(AT_FDCWD, path, full) != 0) return nullptr;
    const Entry* entry = Find(full);
    return entry == nullptr || entry->node->directory ? nullptr : entry->node.get();
  }

  // Puts the file `node` at `path`, replacing a file there whole.
  long Place(const char* path, NodeHold node) {
    std::string full;
    bool directory_only = false;
    if (long failed = Resolve(AT_FDCWD, path, full, &directory_only)) return failed;
    if (directory_only) return -EISDIR;
    if (Entry* entry = Find(full)) {
      if (entry->node->directory) return -EISDIR;
      entry->node = std::move(node);
      return 0;
    }
    if (long failed = CheckParent(full)) return failed;
    entries_.push_back({full, std::move(node)});
    return 0;
  }

  // The names of the regular files in `directory`, each followed by "/",
  // for the page's scripts; null when it is no directory.
  const char* FileNames(const char* directory) {
    std::string full;
    if (Resolve(AT_FDCWD, directory, full) != 0) return nullptr;
    const Entry* entry = Find(full);
    if (entry == nullptr || !entry->node->directory) return nullptr;
    listed_.clear();
    for (const std::string& name : NamesIn(full)) {
      if (Find(full + (full == "/" ? "" : "/") + name)->node->directory) continue;
      listed_ += name;
      listed_ += '/';
    }
    return listed_.c_str();
  }

  void CopyMissing(const char* from, const char* to) {
    std::string source, target;
    if (Resolve(AT_FDCWD, from, source) != 0 || Resolve(AT_FDCWD, to, target) != 0) return;
    for (const std::string& name : NamesIn(source)) {
      const std::string copy = target + "/" + name;
      const NodeHold original = Find(source + "/" + name)->node;
      if (original->directory || Find(copy) != nullptr || CheckParent(copy) != 0) continue;
      auto node = NewNode(false, 0644);
      if (original->shipped != nullptr) {
        node->shipped = original->shipped;
        node->size = original->size;
      } else if (node->Reserve(original->size)) {
        std::memcpy(node->owned, original->owned, original->size);
        node->size = original->size;
      } else {
        continue;  // no memory for it: the game says the file is missing, as it would of a lost one
      }
      entries_.push_back({copy, std::move(node)});
    }
  }

 private:
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<OpenFile>> open_;  // by descriptor from kFirstFile; null when closed
  std::string lines_[2];                         // stdout's and stderr's text not yet passed on
  std::string listed_;
};

Store& Files() {
  static Store store;
  return store;
}

}  // namespace

void CopyMissingFiles(const char* from, const char* to) { Files().CopyMissing(from, to); }

}  // namespace kobi

// The system calls, as the C library declares them; each gives 0 or a
// result, or minus the error's number.
extern "C" {

using kobi::Files;

long __syscall_openat(long at, long path, long flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  return Files().OpenAt(static_cast<int>(at), reinterpret_cast<const char*>(path), static_cast<int>(flags),
                        mode);
}

long __syscall_open(long path, long flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  return Files().OpenAt(AT_FDCWD, reinterpret_cast<const char*>(path), static_cast<int>(flags), mode);
}

__wasi_errno_t __wasi_fd_close(__wasi_fd_t fd) {
  return static_cast<__wasi_errno_t>(-Files().Close(static_cast<int>(fd)));
}

__wasi_errno_t __wasi_fd_write(__wasi_fd_t fd, const __wasi_ciovec_t* pieces, size_t count,
                               __wasi_size_t* written) {
  return Files().Write(static_cast<int>(fd), pieces, count, written);
}

__wasi_errno_t __wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t* pieces, size_t count,
                              __wasi_size_t* read) {
  return Files().Read(static_cast<int>(fd), pieces, count, read);
}

__wasi_errno_t __wasi_fd_seek(__wasi_fd_t fd, __wasi_filedelta_t offset, __wasi_whence_t whence,
                              __wasi_filesize_t* at) {
  return Files().Seek(static_cast<int>(fd), offset, whence, at);
}

// The files are in memory already; the browser's storage is written at the
// game's save points (web_storage.js), never from inside a write.
__wasi_errno_t __wasi_fd_sync(__wasi_fd_t fd) {
  return fd < kobi::kFirstFile || Files().Opened(static_cast<int>(fd)) != nullptr ? __WASI_ERRNO_SUCCESS
                                                                                  : __WASI_ERRNO_BADF;
}

__wasi_errno_t __wasi_fd_fdstat_get(__wasi_fd_t fd, __wasi_fdstat_t* state) {
  *state = {};
  if (fd < kobi::kFirstFile) {
    state->fs_filetype = __WASI_FILETYPE_CHARACTER_DEVICE;
    return __WASI_ERRNO_SUCCESS;
  }
  const kobi::OpenFile* file = Files().Opened(static_cast<int>(fd));
  if (file == nullptr) return __WASI_ERRNO_BADF;
  state->fs_filetype = file->node->directory ? __WASI_FILETYPE_DIRECTORY : __WASI_FILETYPE_REGULAR_FILE;
  if (file->flags & O_APPEND) state->fs_flags = __WASI_FDFLAGS_APPEND;
  return __WASI_ERRNO_SUCCESS;
}

long __syscall_fstat64(long fd, long info) {
  return Files().Stat(static_cast<int>(fd), reinterpret_cast<struct stat*>(info));
}

long __syscall_stat64(long path, long info) {
  return Files().StatAt(AT_FDCWD, reinterpret_cast<const char*>(path), reinterpret_cast<struct stat*>(info),
                        0);
}

long __syscall_lstat64(long path, long info) { return __syscall_stat64(path, info); }

long __syscall_fstatat64(long at, long path, long info, long flags) {
  return Files().StatAt(static_cast<int>(at), reinterpret_cast<const char*>(path),
                        reinterpret_cast<struct stat*>(info), static_cast<int>(flags));
}

long __syscall_getdents64(long fd, long entries, long room) {
  return Files().ReadDirectory(static_cast<int>(fd), reinterpret_cast<dirent*>(entries),
                               static_cast<size_t>(room));
}

long __syscall_mkdir(long path, long mode) {
  return Files().MakeDirectory(AT_FDCWD, reinterpret_cast<const char*>(path), static_cast<mode_t>(mode));
}

long __syscall_mkdirat(long at, long path, long mode) {
  return Files().MakeDirectory(static_cast<int>(at), reinterpret_cast<const char*>(path),
                               static_cast<mode_t>(mode));
}

long __syscall_rmdir(long path) {
  return Files().Remove(AT_FDCWD, reinterpret_cast<const char*>(path), true);
}

long __syscall_unlink(long path) {
  return Files().Remove(AT_FDCWD, reinterpret_cast<const char*>(path), false);
}

long __syscall_unlinkat(long at, long path, long flags) {
  return Files().Remove(static_cast<int>(at), reinterpret_cast<const char*>(path),
                        (flags & AT_REMOVEDIR) != 0);
}

long __syscall_rename(long from, long to) {
  return Files().Rename(AT_FDCWD, reinterpret_cast<const char*>(from), AT_FDCWD,
                        reinterpret_cast<const char*>(to));
}

long __syscall_renameat(long from_at, long from, long to_at, long to) {
  return Files().Rename(static_cast<int>(from_at), reinterpret_cast<const char*>(from),
                        static_cast<int>(to_at), reinterpret_cast<const char*>(to));
}

// Nothing on the page is a link.
long __syscall_readlink(long path, long, long) {
  struct stat info;
  const long found = __syscall_stat64(path, reinterpret_cast<long>(&info));
  return found != 0 ? found : -EINVAL;
}

long __syscall_chmod(long path, long mode) {
  return Files().ChangeMode(reinterpret_cast<const char*>(path), static_cast<mode_t>(mode));
}

long __syscall_fchmod(long fd, long mode) {
  kobi::OpenFile* file = Files().Opened(static_cast<int>(fd));
  return file == nullptr ? -EBADF : Files().ChangeMode(*file->node, static_cast<mode_t>(mode));
}

// The page's program has no environment: nothing sets one for it, and the
// one the script would make up (USER=web_user, HOME=/home/web_user, ...)
// has no reader here and would bring its share of the script.
__wasi_errno_t __wasi_environ_sizes_get(__wasi_size_t* count, __wasi_size_t* size) {
  *count = 0;
  *size = 0;
  return __WASI_ERRNO_SUCCESS;
}

__wasi_errno_t __wasi_environ_get(uint8_t**, uint8_t*) { return __WASI_ERRNO_SUCCESS; }

// The page's working directory is the root.
long __syscall_getcwd(long buffer, long size) {
  if (size < 2) return -ERANGE;
  std::memcpy(reinterpret_cast<char*>(buffer), "/", 2);
  return 2;
}

// For the page's scripts (web_files.js): a file's bytes where they lie,
// its size, time of change (ms since 1970) and mode.
struct FileView {
  const unsigned char* bytes;
  size_t size;
  double modified;
  unsigned mode;
};

EMSCRIPTEN_KEEPALIVE int kobi_web_file_view(const char* path, FileView* view) {
  const kobi::Node* node = Files().FileAt(path);
  if (node == nullptr) return 0;
  *view = {node->bytes(), node->size, node->modified.tv_sec * 1000.0 + node->modified.tv_nsec / 1e6,
           S_IFREG | node->permissions};
  return 1;
}

// Makes `path` a file of `size` bytes changed at `modified`, which replaces
// a file there whole, and gives where the page puts its bytes; or gives the
// reason it cannot, and whatever was there stays.
EMSCRIPTEN_KEEPALIVE const char* kobi_web_file_make(const char* path, size_t size, double modified,
                                                    unsigned char** bytes) {
  if (size > kobi::kLargestFile) return std::strerror(EFBIG);
  auto node = kobi::NewNode(false, 0666);
  if (!node->Reserve(size)) return std::strerror(ENOSPC);
  node->size = size;
  const double seconds = std::floor(modified / 1000);
  node->modified.tv_sec = static_cast<time_t>(seconds);
  node->modified.tv_nsec = static_cast<long>((modified - seconds * 1000) * 1e6);
  *bytes = node->owned;
  const long placed = Files().Place(path, std::move(node));
  return placed == 0 ? nullptr : std::strerror(static_cast<int>(-placed));
}

EMSCRIPTEN_KEEPALIVE const char* kobi_web_file_names(const char* directory) {
  return Files().FileNames(directory);
}

}  // extern "C"
