// What the process needs from its surroundings before and while the window
// is open: standard file descriptors and quit signals.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sdl_backend.h"

namespace kobi::sdl {

namespace {

// Signal handlers may touch nothing but a flag of this type; set by SIGINT,
// SIGTERM and SIGHUP, read by QuitSignals::Received.
volatile sig_atomic_t quit_signal_received = 0;

void OnQuitSignal(int) { quit_signal_received = 1; }

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // open() gives the lowest free descriptor: this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
  // A message written to a closed pipe then fails quietly instead of
  // killing the game before it can save.
  ::signal(SIGPIPE, SIG_IGN);
}

QuitSignals::QuitSignals() {
  quit_signal_received = 0;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &action, &previous_[i]);
}

QuitSignals::~QuitSignals() {
  for (size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &previous_[i], nullptr);
}

bool QuitSignals::Received() { return quit_signal_received != 0; }

}  // namespace kobi::sdl
