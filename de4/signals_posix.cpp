// How de4 ends on a signal on POSIX systems (platform.h): SIGINT, SIGTERM
// and SIGHUP remove the named temporary output file and end the progress
// line, then end the program as the signal would; SIGXFSZ is ignored.
#include "platform.h"

#include <unistd.h>

#include <csignal>

#include "writers/atomic_file.h"

namespace de4cli {

namespace {

volatile sig_atomic_t progressLineOpen = 0;

void OnSignal(int signal) {
  de4writers::RemoveTemporaryFiles();
  if (signal == SIGINT && progressLineOpen != 0) {
    ssize_t ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void NoteProgressLineOpen(bool open) { progressLineOpen = open ? 1 : 0; }

void HandleSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0) continue;
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace de4cli
