// The input devices' directory watched for a joystick, with inotify.
#include "sdl/joystick_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <memory>
#include <vector>

namespace kobi::sdl {

namespace {

// BTN_JOYSTICK (0x120, the trigger) up to BTN_THUMBR (0x13e): the buttons
// of joysticks and gamepads, which keyboards and mice never have.
constexpr int kFirstJoystickButton = 0x120;
constexpr int kLastJoystickButton = 0x13e;

bool StartsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  return true;
}

// The first line of a small file of the kernel's; empty when it cannot be read.
std::string FirstLine(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::array<char, 1024> buffer;
  const ssize_t got = read(fd, buffer.data(), buffer.size());
  close(fd);
  const std::string_view text(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
  return std::string(text.substr(0, text.find('\n')));
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool LooksLikeJoystick(std::string_view key_capabilities) {
  // The words are as long as the kernel's, 64 bits here; the last one
  // holds bits 0 to 63.
  std::vector<unsigned long long> words;
  while (!key_capabilities.empty()) {
    const size_t blank = key_capabilities.find(' ');
    const std::string_view word = key_capabilities.substr(0, blank);
    key_capabilities.remove_prefix(blank == std::string_view::npos ? key_capabilities.size() : blank + 1);
    if (word.empty()) continue;
    if (word.size() > 16 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return false;
    unsigned long long value = 0;
    for (char c : word) value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
    words.push_back(value);
  }
  for (int bit = kFirstJoystickButton; bit <= kLastJoystickButton; ++bit) {
    const size_t from_end = static_cast<size_t>(bit / 64);
    if (from_end >= words.size()) return false;
    if ((words[words.size() - 1 - from_end] >> (bit % 64) & 1) != 0) return true;
  }
  return false;
}

JoystickWatch::JoystickWatch(std::string devices, std::string classes)
    : devices_(std::move(devices)), classes_(std::move(classes)) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  WatchDevices();
  // Without the directory yet (no input device at all), its parent says
  // when it comes.
  if (devices_watch_ < 0 && inotify_add_watch(fd_, ParentOf(devices_).c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

JoystickWatch::~JoystickWatch() {
  if (fd_ >= 0) close(fd_);
}

void JoystickWatch::WatchDevices() {
  // A device node appears, or its permissions are set for the player a
  // moment after it appeared.
  devices_watch_ = inotify_add_watch(fd_, devices_.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR);
}

bool JoystickWatch::Changed() {
  if (fd_ < 0) return false;
  alignas(inotify_event) std::array<char, 4096> buffer;
  bool changed = false;
  while (read(fd_, buffer.data(), buffer.size()) > 0) changed = true;
  if (changed && devices_watch_ < 0) WatchDevices();
  return changed;
}

bool JoystickWatch::JoystickThere() const {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(devices_.c_str()), closedir);
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (StartsWith(name, "js") && AllDigits(name.substr(2))) return true;
    if (!StartsWith(name, "event") || !AllDigits(name.substr(5))) continue;
    if (LooksLikeJoystick(FirstLine(classes_ + "/" + std::string(name) + "/device/capabilities/key"))) return true;
  }
  return false;
}

}  // namespace kobi::sdl
