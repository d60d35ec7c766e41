// How de4.exe ends on Ctrl-C, Ctrl-Break or a closed console: the console
// calls the handler on a thread of its own, which removes the temporary
// output file, ends the progress line and ends the program with the exit
// code of an interrupted one.  A file-size limit does not exist there.
#include <windows.h>

#include <atomic>

#include "platform.h"
#include "writers/atomic_file.h"

namespace de4cli {

namespace {

std::atomic<bool> progressLineOpen{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  de4writers::RemoveTemporaryFiles();
  if (event == CTRL_C_EVENT && progressLineOpen.load()) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "\n", 1, &written, nullptr);
  }
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

void NoteProgressLineOpen(bool open) { progressLineOpen.store(open); }

void HandleSignals() { SetConsoleCtrlHandler(&OnConsoleEvent, TRUE); }

}  // namespace de4cli
