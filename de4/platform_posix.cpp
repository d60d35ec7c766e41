// de4 on POSIX systems: the arguments and standard streams as they come,
// the cores of the process's affinity (on Linux), the install's library
// directory and iconv's code pages.
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#endif

#include "platform.h"

namespace de4cli {

std::vector<std::string> ProgramArguments(int argc, char **argv) {
  // argv[0], the program's own name, is left out. The test also covers an argc of 0, where argv +
  // 1 would lie past argv + argc and the range would be invalid.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<int> RunFromExplorer(const std::vector<std::string> &, const char *) {
  return std::nullopt;
}

std::optional<unsigned> AllowedCores() {
#ifdef __linux__
  cpu_set_t set;
  // Pid 0 means the calling thread. The call fails when the kernel's mask is larger than cpu_set_t
  // holds, and the function then falls through to nullopt.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::nullopt;
}

std::vector<std::string> InstallLibraryDirectories(const std::string &here) {
  std::vector<std::string> directories;
  // With `here` empty the joined path would begin at the root ("/../"), so only the directory
  // fixed at build time is listed; otherwise the relative one comes first.
  if (!here.empty()) directories.push_back(here + "/../" + DE4_INSTALL_RELATIVE_LIBDIR);
  directories.push_back(DE4_INSTALL_LIBDIR);
  return directories;
}

const char *SeparatorAfter(const std::string &directory) {
  // "forms/" gives "" and "forms" gives "/"; an empty directory also gives "/".
  return !directory.empty() && directory.back() == '/' ? "" : "/";
}

const char *const kEncodingHelp =
    "code page of the stored texts: auto (the default) for each\nform's own, as de4 "
    "encodings ranks them; any iconv\nname for every form, or raw to pass the bytes "
    "through\n(not for json, sqlite, sql)";
const char *const kFilterHelp =
    "the filter module (default: libde4filter.so.0 next to de4,\nthen in the install's library "
    "directory)";

}  // namespace de4cli
