// A fresh directory for one test's files, gone with the object.
#ifndef DE4_TESTS_SUPPORT_SCRATCH_DIR_H
#define DE4_TESTS_SUPPORT_SCRATCH_DIR_H

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace de4test {

class ScratchDir {
 public:
  // Under the temporary directory, named `prefix` and a unique tail; path()
  // is empty when it could not be made.
  explicit ScratchDir(const std::string &prefix = "de4-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // DE4_KEEP_SCRATCH=1 keeps it, to look at what a test wrote.
  ~ScratchDir() {
    if (path_.empty() || std::getenv("DE4_KEEP_SCRATCH") != nullptr) return;
    std::error_code ignored;
    // Give back what a test took away, so that the files can go; never
    // through a link, which may lead out of the directory (/dev/zero).
    for (const auto &entry : std::filesystem::recursive_directory_iterator(path_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add |
                                       std::filesystem::perm_options::nofollow,
                                   ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::filesystem::path &path() const { return path_; }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// TMPDIR set to `path` while this lives, then put back as it was: the
// temporary files of the programs a test runs go there.
class TemporaryDirectoryIs {
 public:
  explicit TemporaryDirectoryIs(const std::filesystem::path &path) {
    if (const char *was = std::getenv("TMPDIR")) was_ = was;
    had_ = std::getenv("TMPDIR") != nullptr;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~TemporaryDirectoryIs() {
    if (had_)
      setenv("TMPDIR", was_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TemporaryDirectoryIs(const TemporaryDirectoryIs &) = delete;
  TemporaryDirectoryIs &operator=(const TemporaryDirectoryIs &) = delete;

 private:
  std::string was_;
  bool had_ = false;
};

}  // namespace de4test

#endif
