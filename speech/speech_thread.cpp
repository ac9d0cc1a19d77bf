// Speech's own threads.
#include "speech/speech_thread.h"

#include <signal.h>

#include <thread>

namespace kobi {

void StartSpeechThread(std::function<void()> work) {
  // The new thread inherits the mask in force when it is made. The faults
  // of the thread itself (SIGSEGV, SIGABRT) stay its own.
  sigset_t quit, before;
  sigemptyset(&quit);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&quit, signal_number);
  pthread_sigmask(SIG_BLOCK, &quit, &before);
  std::thread(std::move(work)).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace kobi
