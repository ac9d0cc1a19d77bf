// What the process needs from its surroundings before and while the window
// is open: standard file descriptors, signals that would kill it unsaved,
// and quit signals.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "sdl/sdl_backend.h"

namespace kobi::sdl {

namespace {

// Signal handlers may touch nothing but a flag of this type and a file
// descriptor; set by SIGINT, SIGTERM and SIGHUP, read by
// QuitSignals::Received. The byte written to the pipe wakes a wait.
volatile sig_atomic_t quit_signal_received = 0;
volatile sig_atomic_t wake_pipe_write_end = -1;

void OnQuitSignal(int) {
  const int saved_errno = errno;
  quit_signal_received = 1;
  if (wake_pipe_write_end >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_pipe_write_end, &byte, 1);
  }
  errno = saved_errno;
}

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

}  // namespace kobi::sdl

namespace kobi {

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // open() gives the lowest free descriptor: this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
  // A message written to a closed pipe then fails quietly instead of
  // killing the game before it can save; a write beyond the file size
  // limit (ulimit -f) fails with EFBIG, which the save reports, instead of
  // killing the game with its session unsaved.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace kobi

namespace kobi::sdl {

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
  if (null >= 0) ::close(null);
}

QuietStderr::~QuietStderr() {
  std::fflush(stderr);
  if (saved_ < 0) return;
  ::dup2(saved_, 2);
  ::close(saved_);
}

QuitSignals::QuitSignals() {
  quit_signal_received = 0;
  if (::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_pipe_write_end = wake_pipe_[1];
  } else {
    wake_pipe_[0] = wake_pipe_[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &action, &previous_[i]);
}

QuitSignals::~QuitSignals() {
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &previous_[i], nullptr);
  wake_pipe_write_end = -1;
  for (int fd : wake_pipe_)
    if (fd >= 0) ::close(fd);
}

void QuitSignals::Drain() const {
  char bytes[64];
  while (wake_pipe_[0] >= 0 && ::read(wake_pipe_[0], bytes, sizeof bytes) > 0) {
  }
}

bool QuitSignals::Received() { return quit_signal_received != 0; }

}  // namespace kobi::sdl
