// Writing the recording from a fatal signal's handler: nothing but
// open, write, fsync and close on what is already in memory.
#include "replay/crash_recording.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "files/regular_file.h"

namespace kobi {

namespace {

#ifndef __EMSCRIPTEN__  // a web page has no fatal signals: only the names are made there
// Turns a fatal signal into a replay file and a message on stderr. The constructor gathers what
// the handler will need in a CrashTarget, points the global crash_target at it and then installs
// OnCrash; the destructor undoes this in reverse. On a signal, OnCrash clears crash_target,
// creates a file named by CrashReplayName, has WriteRecording copy the recorder's head and event
// blocks into it, and raises the signal again with its default action. Directory and time zone are
// looked up beforehand because a handler may call only async-signal-safe functions.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS};

struct CrashTarget {
  const RecordingPlatform* recorder = nullptr;
  int directory_fd = -1;
  long utc_offset = 0;
  char directory[4096] = {};
};

// A signal handler can reach only what a global points to; set while a
// CrashRecording lives.
CrashTarget* crash_target = nullptr;
struct sigaction previous_actions[4];
char alternate_stack[64 * 1024];

// False, with errno set, when not every byte went out.
bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    bytes += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

bool WriteText(int fd, const char* text) { return WriteAll(fd, text, std::strlen(text)); }

// Why a write failed, in words a handler may use (strerror may not be).
const char* WriteFailure(int error) {
  switch (error) {
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is used up";
    case EFBIG:
      return "the file size limit is reached";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "the file system is read-only";
    case EIO:
      return "an input/output error";
    default:
      return "the system refused the write";
  }
}

#endif

// Decimal digits of `value` into `out` (room for 24), NUL-terminated.
void Decimal(unsigned long long value, char* out) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = '\0';
}

#ifndef __EMSCRIPTEN__
// Calls `each` with every piece of the event lines from offset `from` on,
// until it gives false; false then.
template <typename Each>
bool ForEachPiece(const EventText& events, size_t from, Each each) {
  const size_t size = events.size();
  size_t offset = events.FirstOffset();
  for (const EventText::Block* block = events.First(); block != nullptr && offset < size;
       block = block->next.load(std::memory_order_acquire), offset += EventText::kBlockBytes) {
    const size_t end = std::min(offset + EventText::kBlockBytes, size);
    if (end <= from) continue;
    const size_t begin = std::max(offset, from);
    if (!each(block->bytes + (begin - offset), end - begin)) return false;
  }
  return true;
}

// False, with errno set, when the replay is not whole on disk.
bool WriteRecording(const CrashTarget& target, int fd) {
  const RecordingPlatform& recorder = *target.recorder;
  const EventText& events = recorder.Events();
  const RecordingPlatform::Head& head = recorder.CrashHead();
  const RecordingPlatform::PendingLine& pending = recorder.Pending();
  // The run under way counts only if the lines have not grown past it.
  const bool with_pending = !pending.text.empty() && pending.events_size == events.size();
  unsigned long long lines = with_pending ? 1 : 0;
  ForEachPiece(events, head.from, [&lines](const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) lines += bytes[i] == '\n';
    return true;
  });
  char count[24];
  Decimal(lines, count);
  if (!WriteAll(fd, head.text.data(), head.text.size()) || !WriteText(fd, "lines ") || !WriteText(fd, count) ||
      !WriteText(fd, "\n"))
    return false;
  if (!ForEachPiece(events, head.from, [fd](const char* bytes, size_t size) { return WriteAll(fd, bytes, size); }))
    return false;
  if (with_pending && !WriteAll(fd, pending.text.data(), pending.text.size())) return false;
  return WriteAll(fd, kReplayLastLine.data(), kReplayLastLine.size()) && ::fsync(fd) == 0;
}

void OnCrash(int signal_number) {
  if (CrashTarget* target = crash_target) {
    crash_target = nullptr;  // a crash while writing writes nothing more
    char name[64];
    int fd = -1;
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
      CrashReplayName(static_cast<long long>(std::time(nullptr)), target->utc_offset, attempt, name);
      fd = ::openat(target->directory_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    int error = errno;
    bool written = false;
    if (fd >= 0) {
      written = WriteRecording(*target, fd);
      if (!written) error = errno;
      if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
      }
      // A replay cut short would only mislead whoever reads the report.
      if (!written) ::unlinkat(target->directory_fd, name, 0);
    }
    char number[24];
    Decimal(static_cast<unsigned>(signal_number), number);
    WriteText(2, "KOBI: the game crashed (signal ");
    WriteText(2, number);
    if (written) {
      WriteText(2, "); the replay of the session so far is in ");
      WriteText(2, target->directory);
      WriteText(2, "/");
      WriteText(2, name);
      WriteText(2, " - please attach it to a bug report\n");
    } else {
      WriteText(2, "); its replay could not be written in ");
      WriteText(2, target->directory);
      WriteText(2, ": ");
      WriteText(2, WriteFailure(error));
      WriteText(2, "\n");
    }
  }
  // Dies of the signal, as it would have.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

#endif

}  // namespace

void CrashReplayName(long long seconds, long utc_offset, int attempt, char* name) {
  const long long local = seconds + utc_offset;
  long long days = local / 86400, second_of_day = local % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    --days;
  }
  // The civil date of a day count since 1970-01-01.
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2);
  const long long fields[] = {year % 10000,      month, day, second_of_day / 3600, second_of_day / 60 % 60,
                              second_of_day % 60};
  const int widths[] = {4, 2, 2, 2, 2, 2};
  char* out = name;
  for (const char* c = "kobi-crash-"; *c; ++c) *out++ = *c;
  for (int i = 0; i < 6; ++i) {
    if (i == 3) *out++ = '-';
    long long value = fields[i];
    for (int w = widths[i] - 1; w >= 0; --w) {
      out[w] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    out += widths[i];
  }
  if (attempt > 0) {
    char number[24];
    Decimal(static_cast<unsigned long long>(attempt) + 1, number);
    *out++ = '-';
    for (const char* c = number; *c; ++c) *out++ = *c;
  }
  for (const char* c = ".kobirec"; *c; ++c) *out++ = *c;
  *out = '\0';
}

CrashRecording::CrashRecording([[maybe_unused]] const RecordingPlatform& recorder,
                               [[maybe_unused]] const std::filesystem::path& directory) {
#ifndef __EMSCRIPTEN__  // a web page has no fatal signals to catch, and leaves the handler out
  auto* target = new CrashTarget;
  target->recorder = &recorder;
  target->directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string shown = ShownPath(directory).string();
  std::strncpy(target->directory, shown.c_str(), sizeof target->directory - 1);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  target->utc_offset = local.tm_gmtoff;
  // A stack of its own, so that a stack overflow still leaves its replay.
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  ::sigaltstack(&stack, nullptr);
  crash_target = target;
  struct sigaction action {};
  action.sa_handler = OnCrash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK | SA_NODEFER;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i)
    sigaction(kCrashSignals[i], &action, &previous_actions[i]);
#endif
}

CrashRecording::~CrashRecording() {
#ifndef __EMSCRIPTEN__
  for (size_t i = 0; i < std::size(kCrashSignals); ++i)
    sigaction(kCrashSignals[i], &previous_actions[i], nullptr);
  CrashTarget* target = crash_target;
  crash_target = nullptr;
  if (target) {
    if (target->directory_fd >= 0) ::close(target->directory_fd);
    delete target;
  }
#endif
}

}  // namespace kobi
