// Giving the interpreter's lock up while C++ works, and taking it back.
//
// At the interpreter's exit, Python 3.11 ends each other thread that asks
// for its lock again by pthread_exit, which unwinds the thread's stack.
// Taken back in a destructor (gil_scoped_release), that unwinding meets a
// frame that may not throw and the process aborts; taken back elsewhere it
// would run the destructors of Python objects without the lock while the
// interpreter is torn down.  So the lock is taken back here only, in a
// frame that stops that unwinding and leaves the thread waiting for the
// process to end, as later Pythons do themselves.
#ifndef DE4_PYTHON_INTERPRETER_LOCK_H
#define DE4_PYTHON_INTERPRETER_LOCK_H

#include <chrono>
#include <functional>

namespace de4py {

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
