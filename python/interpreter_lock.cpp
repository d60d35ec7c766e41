#include "interpreter_lock.h"

#include <Python.h>
#include <pybind11/pybind11.h>
#include <unistd.h>

#include <exception>

namespace de4py {

namespace {

void TakeBack(PyThreadState *state) {
  try {
    PyEval_RestoreThread(state);
  } catch (...) {
    // C code throws nothing else than the forced unwinding of pthread_exit
    // (caught as such, abi::__forced_unwind binds a reference to no
    // object): the interpreter is exiting and ends this thread.  Nothing of
    // it may run on: it waits, without the lock, for the process to end.
    for (;;) ::pause();
  }
}

}  // namespace

void RunUnlocked(const std::function<void()> &work) {
  PyThreadState *state = PyEval_SaveThread();
  std::exception_ptr failure;
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  TakeBack(state);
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
