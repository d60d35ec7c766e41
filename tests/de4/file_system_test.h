// The fixture of the tests of de4 and the file system (de4_file_system_test
// and de4_signals_test): a scratch directory with an output directory in
// it, and what the tests look at there.
#ifndef DE4_TESTS_DE4_FILE_SYSTEM_TEST_H
#define DE4_TESTS_DE4_FILE_SYSTEM_TEST_H

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "de4/de4_databases.h"
#include "support/child_process.h"
#include "support/de4_runner.h"

namespace de4test {

inline const std::string kSample = std::string(DE4_SOURCE_ROOT) + "/samples/CUSTOMER.DBS";

inline bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

inline std::vector<std::string> Names(const std::filesystem::path &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::filesystem::file_type TypeOf(const std::filesystem::path &path) {
  return std::filesystem::symlink_status(path).type();
}

class De4FileSystem : public De4Test {
 protected:
  De4FileSystem() : De4Test("de4-fs") {}

  void SetUp() override {
    De4Test::SetUp();
    out_ = dir_ / "out";
    std::filesystem::create_directory(out_);
  }

  // What `de4 COMMAND sample` writes to standard output.
  std::string Expected(const std::string &command) {
    ChildRun run = De4({command, kSample, "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  }

  // Waits until `pid` has a file open in the output directory (its
  // temporary file, named or not), or has ended; true in the first case.
  bool WaitForOutputOpen(pid_t pid, std::size_t files = 1) {
    const std::string prefix = out_.string() + "/";
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return false;
      std::error_code error;
      std::size_t open = 0;
      for (const auto &entry : std::filesystem::directory_iterator(fds, error)) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored).string().rfind(prefix, 0) == 0)
          ++open;
      }
      if (open >= files) return true;
      usleep(200);
    }
  }

  std::filesystem::path out_;
};

}  // namespace de4test

#endif
