// Starts a program as a child process, as a user's shell does, and tells
// how it ended.  For the tests that run the built de4 on hostile files and
// kill it part way; POSIX only.
#ifndef DE4_TESTS_SUPPORT_CHILD_PROCESS_H
#define DE4_TESTS_SUPPORT_CHILD_PROCESS_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace de4test {

// How a child ended.
struct ChildEnd {
  bool exited = false;  // by exit(): exitCode holds its code
  int exitCode = -1;
  int signal = 0;       // killed by this signal
  bool timedOut = false;  // still running at the limit, then killed

  std::string Describe() const {
    if (timedOut) return "still running at the time limit";
    if (exited) return "exit " + std::to_string(exitCode);
    return "killed by signal " + std::to_string(signal);
  }
};

// Starts argv[0] with argv, standard input from /dev/null and standard
// output and error on the given descriptors (the child gets copies).
// -1 when it could not be started.
inline pid_t SpawnChild(const std::vector<std::string> &argv, int stdoutFd,
                        int stderrFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
  std::vector<std::string> copies = argv;
  std::vector<char *> pointers;
  for (std::string &argument : copies) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(),
                       environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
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

inline std::string ReadWholeFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ChildRun {
  ChildEnd end;
  std::string out;
  std::string err;
};

// Runs argv to its end (or the limit), collecting both outputs through
// files in `scratch`, so that neither can fill up and block the child.
inline ChildRun RunChild(const std::vector<std::string> &argv,
                         const std::filesystem::path &scratch,
                         std::chrono::milliseconds limit) {
  const std::filesystem::path outFile = scratch / "child.stdout";
  const std::filesystem::path errFile = scratch / "child.stderr";
  ChildRun run;
  int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t pid = out >= 0 && err >= 0 ? SpawnChild(argv, out, err) : -1;
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  if (pid < 0) {
    run.err = "could not start " + argv[0];
    return run;
  }
  run.end = WaitForChild(pid, limit);
  run.out = ReadWholeFile(outFile);
  run.err = ReadWholeFile(errFile);
  return run;
}

}  // namespace de4test

#endif
