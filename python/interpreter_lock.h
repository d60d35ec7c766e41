// Giving the interpreter's lock up while C++ works, and taking it back;
// and keeping the interpreter's exit away from the module's own frames.
//
// At the interpreter's exit, Python 3.11 ends each other thread that asks
// for its lock again by pthread_exit, which unwinds the thread's stack and
// runs the destructors of every C++ frame on it.  A frame of this module
// that holds Python objects (a DataFrame being built, the arguments of a
// call) would then drop them without the lock while the interpreter is
// torn down, and the process crashes.  Any call into Python may ask for
// the lock again (Python code gives it up every few milliseconds), so the
// unwinding cannot be caught where it starts.  Instead, no thread may be
// in the module's frames when the teardown starts:
//
// - every call from Python into the module is a ModuleCall;
// - at exit (atexit, before the teardown), the module waits until no call
//   is running; each one stops for good, without the lock, at its next
//   step (when it gives the lock up or takes it back, or when it ends);
//   a call that starts afterwards stops at once.  Those are daemon
//   threads, which the exit ends anyway.
// - a thread that gives the lock up while the module waits for a block
//   (RunUnlocked) holds nothing of Python: if the teardown has begun when
//   it takes the lock back, the unwinding stops in the frame that takes
//   it, and the thread waits there for the process to end, as later
//   Pythons do themselves.
#ifndef DE4_PYTHON_INTERPRETER_LOCK_H
#define DE4_PYTHON_INTERPRETER_LOCK_H

#include <chrono>
#include <functional>

namespace de4py {

// Held for as long as a call from Python into the module runs (the call
// guard of every binding); made and ended with the interpreter's lock.
class ModuleCall {
 public:
  ModuleCall();
  ~ModuleCall();
  ModuleCall(const ModuleCall &) = delete;
  ModuleCall &operator=(const ModuleCall &) = delete;
};

// Registered with atexit at import: waits, with the lock given up, until
// no ModuleCall runs (at most kExitWaitAtMost), and makes every later one
// stop at once.
void StopModuleCallsForExit();
inline constexpr std::chrono::seconds kExitWaitAtMost{10};

// Runs `work` without the interpreter's lock and returns with it held;
// whatever `work` throws is thrown again once the lock is back.  `work`
// must not touch Python.
void RunUnlocked(const std::function<void()> &work);

// How long a wait lasts before a look for Ctrl-C.
inline constexpr std::chrono::milliseconds kSignalCheckEvery{20};

// Calls `waitAWhile` without the lock (it waits at most kSignalCheckEvery
// and says whether what it waits for has come) until it says so.  Between
// two waits a signal handler may raise (Ctrl-C: KeyboardInterrupt): then
// `callOff` runs without the lock (it ends the work waited for and waits
// for its end) and the handler's exception is thrown.
void WaitInterruptibly(const std::function<bool()> &waitAWhile,
                       const std::function<void()> &callOff);

}  // namespace de4py

#endif
