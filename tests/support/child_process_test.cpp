// The helper that every test starting a program goes through: what it
// reports is what the callers' assertions rest on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/scratch_dir.h"

using namespace de4test;
using namespace std::chrono_literals;

namespace {

class ChildProcess : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }
  ScratchDir scratch_{"de4-child"};
};

TEST_F(ChildProcess, OutputsExitCodeInputAndWorkingDirectoryReachTheCaller) {
  ASSERT_TRUE(WriteFile(scratch_ / "in.txt", std::string("typed in\n")));
  ChildRun run = RunChild({"/bin/sh", "-c", "cat; pwd; echo oops >&2; exit 3"}, scratch_.path(),
                          30s, {.workingDir = "/", .input = scratch_ / "in.txt"});
  EXPECT_TRUE(run.end.exited) << run.end.Describe();
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, "typed in\n/\n");
  EXPECT_EQ(run.err, "oops\n");

  // Without an input the child reads an empty one, not the test's own.
  EXPECT_EQ(RunChild({"/bin/sh", "-c", "wc -c"}, scratch_.path(), 30s).out, "0\n");
}

TEST_F(ChildProcess, AProgramThatCannotStartIsToldApartFromOneThatFails) {
  struct Case {
    const char *what;
    std::vector<std::string> argv;
    ChildOptions options;
  };
  const Case cases[] = {
      {"a bare name without PATH lookup", {"sh", "-c", "exit 0"}, {}},
      {"no such program in PATH", {"de4-no-such-program"}, {.searchPath = true}},
      {"no such working directory", {"/bin/true"}, {.workingDir = scratch_ / "gone"}},
      {"no such input", {"/bin/true"}, {.input = scratch_ / "gone"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ChildRun run = RunChild(c.argv, scratch_.path(), 30s, c.options);
    EXPECT_FALSE(run.end.exited);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.err, "could not start " + c.argv[0]);
  }
  // Looked up in PATH, the same bare name runs.
  EXPECT_EQ(RunChild({"sh", "-c", "exit 0"}, scratch_.path(), 30s, {.searchPath = true}).exitCode,
            0);
}

TEST_F(ChildProcess, TimeLimitAndFileSizeLimitEndTheChildAsTheySay) {
  ChildRun slow = RunChild({"/bin/sleep", "30"}, scratch_.path(), 100ms);
  EXPECT_TRUE(slow.end.timedOut) << slow.end.Describe();
  EXPECT_EQ(slow.exitCode, -1);

  // Past the limit the write fails (EFBIG) and the program goes on to say so.
  ChildRun big = RunChild({"/bin/sh", "-c", "head -c 5000 /dev/zero > big || echo refused"},
                          scratch_.path(), 30s,
                          {.workingDir = scratch_.path(), .fileSizeLimit = 1000});
  EXPECT_TRUE(big.end.exited) << big.end.Describe();
  EXPECT_EQ(big.out, "refused\n");
  EXPECT_EQ(ReadText(scratch_ / "big").size(), 1000u);
}

}  // namespace
