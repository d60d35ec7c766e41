// The built de4, run as a user runs it, for the tests of the program: the
// fixture every such test derives from.  A run gets the arguments after the
// program's path, the one time limit of these tests, and its standard output
// and error caught in files of a scratch directory of the test's own.
// POSIX only; the fixture exists where the build names de4 (DE4_CLI).
#ifndef DE4_TESTS_SUPPORT_DE4_RUNNER_H
#define DE4_TESTS_SUPPORT_DE4_RUNNER_H

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"
#include "support/scratch_dir.h"

namespace de4test {

// Long enough for the largest export in an ASan build on a busy machine; a
// run that hangs still fails, only later.
inline constexpr std::chrono::minutes kDe4RunLimit{5};

// `program` followed by `arguments`.
inline std::vector<std::string> ProgramArgv(const std::string &program,
                                            const std::vector<std::string> &arguments) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

#ifdef DE4_CLI
class De4Test : public ::testing::Test {
 protected:
  // The scratch directory is named after `scratchName`.  Runs start in
  // `workingDir_` and leave their outputs in `captureDir_`; both are the
  // scratch directory unless the fixture says otherwise.
  explicit De4Test(const std::string &scratchName)
      : scratch_(scratchName), dir_(scratch_.path()), workingDir_(dir_), captureDir_(dir_) {}

  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  // `program` (de4 itself, or a copy of it) with `arguments`, to its end or
  // the time limit; a working directory in `options` overrides workingDir_.
  ChildRun RunDe4(const std::string &program, const std::vector<std::string> &arguments,
                  ChildOptions options = {}) const {
    if (options.workingDir.empty()) options.workingDir = workingDir_;
    return RunChild(ProgramArgv(program, arguments), captureDir_, kDe4RunLimit, options);
  }

  ChildRun De4(const std::vector<std::string> &arguments, ChildOptions options = {}) const {
    return RunDe4(DE4_CLI, arguments, std::move(options));
  }

  // Starts de4 and leaves it running; its outputs go to captureDir_.
  pid_t Start(const std::vector<std::string> &arguments, ChildOptions options = {}) const {
    if (options.workingDir.empty()) options.workingDir = workingDir_;
    return StartChild(ProgramArgv(DE4_CLI, arguments), captureDir_, options);
  }

  // Writes NAME.DBS and NAME.dbm into the scratch directory; the path of
  // the definition file.
  std::string Install(const DatabaseBuilder &db, const std::string &name) const {
    return InstallDatabase(dir_, db, name);
  }

  ScratchDir scratch_;
  std::filesystem::path dir_;
  std::filesystem::path workingDir_;
  std::filesystem::path captureDir_;
};
#endif

}  // namespace de4test

#endif
