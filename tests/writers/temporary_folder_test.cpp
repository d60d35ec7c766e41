// A temporary folder outlives no run: a killed one's is emptied and removed
// by the process that waits for it, whatever files another library had
// made there and not yet unlinked.
#include <gtest/gtest.h>

#ifdef _WIN32
TEST(TemporaryFolder, IsPosixOnly) { GTEST_SKIP() << "the folder is made on POSIX systems only"; }
#else

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/scratch_dir.h"
#include "writers/atomic_file.h"

namespace fs = std::filesystem;

namespace {

TEST(TemporaryFolder, AKilledRunsFolderIsEmptiedAndRemovedWhateverItHolds) {
  de4test::ScratchDir scratch("de4-folder");
  const de4test::TemporaryDirectoryIs temporary(scratch.path());
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ends[0]);
    de4writers::TemporaryFolder folder("de4-test-", "book.xlsx");
    // Ours, and the other library's files it had no time to unlink.
    for (const char *name : {"book.xlsx", "tmp.a1b2c3", "tmp.d4e5f6"})
      std::ofstream(folder.path() + "/" + name) << "x";
    const std::string said = folder.path() + "\n";
    if (::write(ends[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) ::_exit(2);
    ::raise(SIGKILL);
    ::_exit(3);
  }
  ::close(ends[1]);
  std::string path;
  char c;
  while (::read(ends[0], &c, 1) == 1 && c != '\n') path += c;
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(fs::path(path).parent_path(), scratch.path());
  // The waiting process may run late on a busy machine.
  bool gone = false;
  for (int i = 0; i < 3000 && !gone; ++i) {
    gone = !fs::exists(path);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << path << " is still there";
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

}  // namespace

#endif
