// A replay's directory, removed again even by a fatal signal's handler,
// which may use nothing but system calls on what is ready in memory.
#include "replay/replay_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kobi {

namespace {

#ifndef __EMSCRIPTEN__  // a web page has no signals
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGQUIT};

// What the handler removes. A handler reaches only what a global holds; set
// while one replay's directory exists (a run plays one at a time).
struct FatalTarget {
  int directory_fd = -1;
  char path[4096] = {};
};
FatalTarget fatal_target;
volatile sig_atomic_t fatal_target_set = 0;
struct sigaction previous_actions[std::size(kFatalSignals)];

// Unlinks everything in the directory, then the directory.
void RemoveInHandler() {
  const int fd = fatal_target.directory_fd;
  alignas(8) char entries[4096];
  // Unlinking while reading the list may skip names: read it again until
  // a whole pass finds nothing left (a few passes at most).
  for (int pass = 0; pass < 8; ++pass) {
    bool removed_any = false;
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t size; (size = ::getdents64(fd, entries, sizeof entries)) > 0;) {
      for (ssize_t at = 0; at < size;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        at += entry->d_reclen;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        removed_any |= ::unlinkat(fd, entry->d_name, 0) == 0;
      }
    }
    if (!removed_any) break;
  }
  ::rmdir(fatal_target.path);
}

void OnFatalSignal(int signal_number) {
  if (fatal_target_set) {
    fatal_target_set = 0;
    RemoveInHandler();
  }
  // Then the signal does what it would have done; a crash recording's
  // handler, if one was set before, runs too.
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (kFatalSignals[i] == signal_number) ::sigaction(signal_number, &previous_actions[i], nullptr);
  ::raise(signal_number);
}
#endif

// Where temporary files go: the first of the variables that name it, as
// the C++ library's temp_directory_path reads them, or /tmp.
std::string TemporaryDirectory() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

// Removes `path` and, if it is a directory, everything in it.
void RemoveTree(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    if (DIR* directory = ::opendir(path.c_str())) {
      std::vector<std::string> names;
      while (const dirent* entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
          names.emplace_back(entry->d_name);
      }
      ::closedir(directory);
      for (const std::string& name : names) RemoveTree(path + "/" + name);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

}  // namespace

std::optional<std::string> ReplayDirectory::Make() {
  std::string pattern = TemporaryDirectory();
  if (pattern.back() != '/') pattern += '/';
  pattern += "kobi-replay-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    return "The replay needs a directory of its own: cannot create " + pattern + ": " + std::strerror(errno);
  path_ = name.data();
#ifndef __EMSCRIPTEN__
  if (path_.string().size() < sizeof fatal_target.path && !fatal_target_set) {
    fatal_target.directory_fd = ::open(name.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::memcpy(fatal_target.path, name.data(), name.size());
    if (fatal_target.directory_fd >= 0) {
      struct sigaction action {};
      action.sa_handler = OnFatalSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        ::sigaction(kFatalSignals[i], &action, &previous_actions[i]);
      fatal_target_set = 1;
      watching_ = true;
    }
  }
#endif
  return std::nullopt;
}

void ReplayDirectory::Remove() {
  if (path_.empty()) return;
#ifndef __EMSCRIPTEN__
  if (watching_) {
    fatal_target_set = 0;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
      ::sigaction(kFatalSignals[i], &previous_actions[i], nullptr);
    ::close(fatal_target.directory_fd);
    fatal_target.directory_fd = -1;
    watching_ = false;
  }
#endif
  RemoveTree(path_.string());
  path_.clear();
}

ReplayDirectory::~ReplayDirectory() { Remove(); }

}  // namespace kobi
