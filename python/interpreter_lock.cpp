#include "interpreter_lock.h"

#include <Python.h>
#include <pybind11/pybind11.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace de4py {

namespace {

// The calls running in the module's frames with the lock, or waiting to
// take it back: one for each thread, however deep its calls nest.  Each
// call from Python counts itself in and out (once per record of an
// iteration), so both are atomic; the mutex only wakes the exit's wait.
// A call counts itself in before it looks at `exiting`, and the exit sets
// `exiting` before it looks at `running`: either the call sees the exit
// and stops, or the exit sees the call and waits for it.
struct RunningCalls {
  std::atomic<int> running{0};
  std::atomic<bool> exiting{false};
  std::mutex mutex;
  std::condition_variable changed;
};

RunningCalls &Calls() {
  // Never destroyed: threads that stop for good still refer to it.
  static RunningCalls *calls = new RunningCalls;
  return *calls;
}

thread_local int callDepth = 0;

// The thread waits, without the lock and touching nothing, for the
// process to end.
[[noreturn]] void StopForGood() {
  for (;;) ::pause();
}

// The thread, holding the lock, gives it up for good.
[[noreturn]] void StopForGoodUnlocking() {
  PyEval_SaveThread();
  StopForGood();
}

bool Exiting() { return Calls().exiting.load(); }

// This thread's calls leave the module's frames, or wait without the lock.
void Pause() {
  RunningCalls &calls = Calls();
  if (calls.running.fetch_sub(1) == 1 && calls.exiting.load()) {
    std::lock_guard<std::mutex> lock(calls.mutex);
    calls.changed.notify_all();
  }
}

// This thread's calls start running again (the lock is held); false when
// the exit has begun, and they must stop instead.
bool Resume() {
  Calls().running.fetch_add(1);
  if (!Exiting()) return true;
  Pause();
  return false;
}

void TakeBack(PyThreadState *state) {
  try {
    PyEval_RestoreThread(state);
  } catch (...) {
    // C code throws nothing else than the forced unwinding of pthread_exit
    // (caught as such, abi::__forced_unwind binds a reference to no
    // object): the interpreter is exiting and ends this thread.  Nothing of
    // it may run on.
    StopForGood();
  }
}

}  // namespace

ModuleCall::ModuleCall() {
  if (callDepth++ == 0 && !Resume()) StopForGoodUnlocking();
}

ModuleCall::~ModuleCall() {
  if (--callDepth != 0) return;
  Pause();
  // Back in Python the thread would only meet the teardown: it ends here.
  if (Exiting()) StopForGoodUnlocking();
}

void StopModuleCallsForExit() {
  RunningCalls &calls = Calls();
  calls.exiting.store(true);
  PyThreadState *state = PyEval_SaveThread();
  {
    std::unique_lock<std::mutex> lock(calls.mutex);
    calls.changed.wait_for(lock, kExitWaitAtMost, [&] { return calls.running.load() == 0; });
  }
  PyEval_RestoreThread(state);
}

void RunUnlocked(const std::function<void()> &work) {
  const bool inCall = callDepth > 0;
  if (inCall) Pause();
  PyThreadState *state = PyEval_SaveThread();
  std::exception_ptr failure;
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  if (inCall && Exiting()) StopForGood();
  TakeBack(state);
  if (inCall && !Resume()) StopForGoodUnlocking();
  if (failure) std::rethrow_exception(failure);
}

void WaitInterruptibly(const std::function<bool()> &waitAWhile,
                       const std::function<void()> &callOff) {
  for (;;) {
    bool done = false;
    RunUnlocked([&] { done = waitAWhile(); });
    if (done) return;
    if (PyErr_CheckSignals() != 0) {
      RunUnlocked(callOff);
      throw pybind11::error_already_set();
    }
  }
}

}  // namespace de4py
