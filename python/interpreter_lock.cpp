#include "interpreter_lock.h"

#include <Python.h>
#include <pybind11/pybind11.h>
#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace de4py {

namespace {

// The calls running in the module's frames with the lock, or waiting to
// take it back: one for each thread, however deep its calls nest.
struct RunningCalls {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;       // guarded by mutex
  bool exiting = false;  // guarded by mutex; set with the interpreter's lock held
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

// This thread's calls start running again (the lock is held); false when
// the exit has begun, and they must stop instead.
bool Resume() {
  RunningCalls &calls = Calls();
  std::lock_guard<std::mutex> lock(calls.mutex);
  if (calls.exiting) return false;
  ++calls.running;
  return true;
}

// This thread's calls leave the module's frames, or wait without the lock.
void Pause() {
  RunningCalls &calls = Calls();
  std::lock_guard<std::mutex> lock(calls.mutex);
  if (--calls.running == 0 && calls.exiting) calls.changed.notify_all();
}

bool Exiting() {
  RunningCalls &calls = Calls();
  std::lock_guard<std::mutex> lock(calls.mutex);
  return calls.exiting;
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
  {
    std::lock_guard<std::mutex> lock(calls.mutex);
    calls.exiting = true;
  }
  PyThreadState *state = PyEval_SaveThread();
  {
    std::unique_lock<std::mutex> lock(calls.mutex);
    calls.changed.wait_for(lock, kExitWaitAtMost, [&] { return calls.running == 0; });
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
