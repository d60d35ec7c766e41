// de4 stopped by signals and seen on a terminal: what a signal leaves in
// the output file's directory, signals it finds ignored, forms written at
// once and stopped part way, and the progress line on a terminal.
#include <gtest/gtest.h>

#ifndef DE4_CLI
TEST(De4FileSystem, NeedsTheProgram) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "de4/file_system_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/de4_runner.h"
#include "support/files.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

// Killed at any signal, and by SIGKILL, a run leaves the directory as it
// was: the old file, and nothing beside it.  A signal the caller ignores
// stays ignored: the run goes on to its end.
TEST_F(De4FileSystem, SignalsLeaveTheDirectoryAsItWasAndIgnoredOnesStayIgnored) {
  const std::string dbs = Install(BigDatabase(), "BIG");
  const fs::path x = out_ / "BIG.csv";
  WriteFile(x, Text("old"));
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(signal);
    pid_t child = Start({"csv", dbs, "-o", x.string()});
    ASSERT_TRUE(WaitForOutputOpen(child)) << "de4 ended before it could be stopped";
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(ReadText(x), "old");
    EXPECT_EQ(Names(out_), (std::vector<std::string>{"BIG.csv"}));
  }
  for (int signal : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    pid_t child = Start({"csv", dbs, "-o", x.string(), "-q"}, {.ignoredSignals = {signal}});
    ASSERT_TRUE(WaitForOutputOpen(child)) << "de4 ended before the signal";
    kill(child, signal);
    ChildEnd end = WaitForChild(child, kDe4RunLimit);
    EXPECT_TRUE(end.exited && end.exitCode == 0) << end.Describe();
    EXPECT_EQ(fs::file_size(x), 6 + 400000 * 39u);
    WriteFile(x, Text("old"));
  }
}

// Forms written at once are stopped together: each output is as it was or
// complete, and nothing lies beside them.
TEST_F(De4FileSystem, SignalsStopFormsWrittenAtOnceAndLeaveEachFileAsItWasOrWhole) {
  const fs::path forms = dir_ / "forms";
  fs::create_directory(forms);
  const DatabaseBuilder big = BigDatabase();
  std::vector<std::string> names;
  for (const char *name : {"A", "B", "C", "D"}) {
    InstallDatabase(forms, big, name);
    names.push_back(std::string(name) + ".csv");
  }
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    for (const std::string &name : names) WriteFile(out_ / name, Text("old"));
    pid_t child = Start({"csv", forms.string(), "--output-dir", out_.string(), "-j", "4"});
    ASSERT_TRUE(WaitForOutputOpen(child, 2)) << "de4 ended before it could be stopped";
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(Names(out_), names);
    for (const std::string &name : names) {
      const std::string text = ReadText(out_ / name);
      EXPECT_TRUE(text == "old" || text.size() == 6 + 400000 * 39u) << name << ": " << text.size();
    }
  }
}

// A pseudo-terminal: de4 gets `side` as its stderr, and what it shows
// there is read from `terminal`.
void OpenTerminal(int *terminal, int *side) {
  *terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(*terminal, 0);
  ASSERT_EQ(grantpt(*terminal), 0);
  ASSERT_EQ(unlockpt(*terminal), 0);
  *side = open(ptsname(*terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(*side, 0);
}

// On a terminal, forms at once show how many of them are done, not the
// progress of each read, and clear that line before each form's messages.
TEST_F(De4FileSystem, FormsAtOnceShowTheFormsDoneOnATerminal) {
  const fs::path forms = dir_ / "forms";
  fs::create_directory(forms);
  const DatabaseBuilder big = BigDatabase();
  for (const char *name : {"A", "B", "C"}) InstallDatabase(forms, big, name);
  int terminal = -1;
  int side = -1;
  ASSERT_NO_FATAL_FAILURE(OpenTerminal(&terminal, &side));
  const int out = open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = SpawnChild(
      {DE4_CLI, "csv", forms.string(), "--output-dir", out_.string(), "-j", "2"}, out, side);
  close(side);
  close(out);
  ASSERT_GT(child, 0);
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(n));
  close(terminal);
  ChildEnd end = WaitForChild(child, kDe4RunLimit);
  EXPECT_TRUE(end.exited && end.exitCode == 0) << end.Describe();
  // The line shows once the run has lasted half a second, which a fast
  // build may not reach.
  if (std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) {
    EXPECT_NE(shown.find("of 3 forms done"), std::string::npos) << shown;
  }
  EXPECT_EQ(shown.find("records/s"), std::string::npos) << shown;
  // Each form's line whole, at the start of a line, in the order of the
  // forms.
  std::size_t previous = 0;
  for (const char *name : {"A", "B", "C"}) {
    const std::string line = "de4: " + (forms / name).string() + ".DBS: 400000 records delivered";
    const std::size_t at = shown.find(line);
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_GE(at, previous);
    EXPECT_TRUE(at == 0 || shown[at - 1] == '\r' || shown[at - 1] == '\n') << shown;
    // Up to its line feed, which the terminal makes CR LF.
    EXPECT_EQ(shown.find_first_of("\r\n", at) + 1, shown.find('\n', at)) << shown;
    previous = at + 1;
  }
  EXPECT_EQ(shown.back(), '\n') << shown;
}

// On a terminal, SIGINT ends the progress line with a line break, so that
// the shell's prompt starts on a line of its own.
TEST_F(De4FileSystem, AnInterruptEndsTheProgressLineOnATerminal) {
  const std::string dbs = Install(BigDatabase(), "BIG");
  int terminal = -1;
  int side = -1;
  ASSERT_NO_FATAL_FAILURE(OpenTerminal(&terminal, &side));
  // de4 writes into a FIFO that is read slowly, so that the run lasts
  // until it is interrupted, whatever the machine's speed.
  const fs::path fifo = out_ / "slow";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int out = open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = SpawnChild({DE4_CLI, "csv", dbs, "-o", fifo.string()}, out, side);
  close(side);
  close(out);
  ASSERT_GT(child, 0);
  std::thread reader([&] {
    int in = open(fifo.c_str(), O_RDONLY);
    char bytes[4096];
    while (in >= 0 && read(in, bytes, sizeof bytes) > 0) usleep(1000);
    if (in >= 0) close(in);
  });
  std::string shown;
  char buffer[4096];
  while (shown.find("records/s") == std::string::npos) {
    ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  kill(child, SIGINT);
  ChildEnd end = WaitForChild(child, kDe4RunLimit);
  reader.join();
  EXPECT_EQ(end.signal, SIGINT) << end.Describe();
  ASSERT_NE(shown.find("records/s"), std::string::npos) << "no progress shown: " << shown;
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(n));
  close(terminal);
  // The terminal turns the line feed into CR LF.
  EXPECT_EQ(shown.back(), '\n') << shown;
}

}  // namespace

#endif
