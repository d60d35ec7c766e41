// Starts a program as a child process, as a user's shell does, and tells
// how it ended: standard input from a file, standard output and error
// caught, in a working directory of the caller's choice, within a time
// limit.  POSIX only.
#ifndef DE4_TESTS_SUPPORT_CHILD_PROCESS_H
#define DE4_TESTS_SUPPORT_CHILD_PROCESS_H

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace de4test {

// How a child ended.
struct ChildEnd {
  bool exited = false;  // by exit(): exitCode holds its code
  int exitCode = -1;
  int signal = 0;         // killed by this signal
  bool timedOut = false;  // still running at the limit, then killed

  std::string Describe() const {
    if (timedOut) return "still running at the time limit";
    if (exited) return "exit " + std::to_string(exitCode);
    return "killed by signal " + std::to_string(signal);
  }
};

// How to start it.
struct ChildOptions {
  std::filesystem::path workingDir;           // empty: this process's
  std::filesystem::path input = "/dev/null";  // its standard input
  bool searchPath = false;                    // argv[0] is looked up in PATH, as psql is
  // Above 0, writing past this many bytes fails with EFBIG (the signal
  // that would end the program is ignored, unless keepFileSizeSignal).
  rlim_t fileSizeLimit = 0;
  bool keepFileSizeSignal = false;
  // Above 0, the most descriptors the child may have open.
  rlim_t openFilesLimit = 0;
  // Signals the child starts with ignored, as under nohup or in a
  // background job of a script.
  std::vector<int> ignoredSignals;
  // The child's umask; -1: this process's.
  int fileModeMask = -1;
};

// Starts argv[0] with argv, standard output and error on the given
// descriptors (the child gets copies).  -1 when it could not be started:
// no such program, or the input or the working directory is not there.
inline pid_t SpawnChild(const std::vector<std::string> &argv, int stdoutFd, int stderrFd,
                        const ChildOptions &options = {}) {
  if (argv.empty()) return -1;
  // Everything the child needs is made before the fork: after it, the
  // child only calls what is safe there.
  std::vector<std::string> copies = argv;
  std::vector<char *> pointers;
  for (std::string &argument : copies) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const std::string input = options.input.string();
  const std::string workingDir = options.workingDir.string();
  // The child writes errno here when it cannot go on; the write end closes
  // unseen with a successful exec.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    int in = open(input.c_str(), O_RDONLY);
    bool ready = in >= 0 && dup2(in, 0) == 0 && dup2(stdoutFd, 1) == 1 && dup2(stderrFd, 2) == 2 &&
                 (workingDir.empty() || chdir(workingDir.c_str()) == 0);
    for (int ignored : options.ignoredSignals) signal(ignored, SIG_IGN);
    if (options.fileModeMask >= 0) umask(static_cast<mode_t>(options.fileModeMask));
    if (ready && options.openFilesLimit > 0) {
      struct rlimit limit {
        options.openFilesLimit, options.openFilesLimit
      };
      ready = setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    if (ready && options.fileSizeLimit > 0) {
      if (!options.keepFileSizeSignal) signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {
        options.fileSizeLimit, options.fileSizeLimit
      };
      ready = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    if (ready) {
      if (options.searchPath)
        execvp(pointers[0], pointers.data());
      else
        execv(pointers[0], pointers.data());
    }
    const int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    return -1;
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got != 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    return -1;
  }
  return pid;
}

inline ChildEnd EndOf(int status) {
  ChildEnd end;
  if (WIFEXITED(status)) {
    end.exited = true;
    end.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

// Waits for the child; past `limit` it is killed and reported as timed out.
inline ChildEnd WaitForChild(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return EndOf(status);
    if (done < 0 && errno != EINTR) return ChildEnd{};
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ChildEnd end;
      end.timedOut = true;
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct ChildRun {
  ChildEnd end;
  int exitCode = -1;  // end.exitCode when it exited, otherwise -1
  std::string out;
  std::string err;
};

// Where StartChild leaves the child's standard output and error.
inline std::filesystem::path ChildStdout(const std::filesystem::path &scratch) {
  return scratch / "child.stdout";
}
inline std::filesystem::path ChildStderr(const std::filesystem::path &scratch) {
  return scratch / "child.stderr";
}

// Starts argv with both outputs going to files in `scratch`, so that
// neither can fill up and block the child; -1 when it could not start.
inline pid_t StartChild(const std::vector<std::string> &argv, const std::filesystem::path &scratch,
                        const ChildOptions &options = {}) {
  int out = open(ChildStdout(scratch).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = open(ChildStderr(scratch).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t pid = out >= 0 && err >= 0 ? SpawnChild(argv, out, err, options) : -1;
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  return pid;
}

// Runs argv to its end (or the limit), collecting both outputs through
// files in `scratch`.
inline ChildRun RunChild(const std::vector<std::string> &argv, const std::filesystem::path &scratch,
                         std::chrono::milliseconds limit, const ChildOptions &options = {}) {
  ChildRun run;
  pid_t pid = StartChild(argv, scratch, options);
  if (pid < 0) {
    run.err = "could not start " + (argv.empty() ? std::string("nothing") : argv[0]);
    return run;
  }
  run.end = WaitForChild(pid, limit);
  if (run.end.exited) run.exitCode = run.end.exitCode;
  run.out = ReadText(ChildStdout(scratch));
  run.err = ReadText(ChildStderr(scratch));
  return run;
}

}  // namespace de4test

#endif
