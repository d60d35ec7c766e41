/*
 * Puts a new file in place in one rename, with cleanup on every ordinary way out. The constructor
 * creates the temporary file and notes its name in pendingPath, callers write through fd(), and
 * Commit() makes the result final; without it the destructor unlinks the temporary. The pending
 * flag links these to the signal handler: the constructor sets it once the name is complete, and
 * Commit() or the destructor clears it. There is one slot for the whole process, so the handler
 * knows only the latest file.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "reader/reader_error.h"

namespace de4writers {

namespace {

// The temporary file being written, for the signal handler: a fixed buffer,
// since a handler may not allocate.
char pendingPath[4096];
volatile sig_atomic_t pending = 0;

void OnSignal(int signal) {
  if (pending != 0) ::unlink(pendingPath);
  // The signal is blocked while its handler runs, so the raise takes effect on return, and by then
  // the default action is back and ends the process.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

[[noreturn]] void Fail(const std::string &what, const std::string &path, int error) {
  throw de4reader::Error(de4reader::Cause::Failure,
                         what + " " + path + ": " + std::strerror(error), path);
}

std::string DirectoryOf(const std::string &path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void RemoveOutputOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

OutputFile::OutputFile(const std::string &path) : path_(path) {
  std::size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (base.empty()) Fail("cannot write", path, EISDIR);
  // "out/a.csv" gives "out/.a.csv.de4-XXXXXX": the same directory, since rename cannot cross file
  // systems. mkstemp replaces the X's in place.
  temporary_ = directory + "." + base + ".de4-XXXXXX";
  if (temporary_.size() >= sizeof pendingPath) Fail("cannot create", path, ENAMETOOLONG);

  // Signals wait while the name is noted, so that the handler never sees
  // half of it.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGHUP);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  fd_ = ::mkstemp(temporary_.data());
  // Kept at once, as the calls before Fail may change errno.
  int saved = errno;
  if (fd_ >= 0) {
    std::memcpy(pendingPath, temporary_.c_str(), temporary_.size() + 1);
    pending = 1;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (fd_ < 0) Fail("cannot create a file next to", path, saved);

  // The mode a new file would get, or the one the file already has.
  struct stat existing {};
  mode_t mode;
  if (::stat(path.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    // umask can be read only by setting it. A mask of 022 gives 0644 here; mkstemp alone would
    // leave 0600.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd_, mode);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) {
    ::unlink(temporary_.c_str());
    pending = 0;
  }
}

void OutputFile::Commit() {
  if (::fsync(fd_) != 0) Fail("cannot write", path_, errno);
  int closed = ::close(fd_);
  // Cleared before the check, so that the destructor does not close the descriptor again after a
  // failed close.
  fd_ = -1;
  if (closed != 0) Fail("cannot write", path_, errno);
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) Fail("cannot replace", path_, errno);
  committed_ = true;
  pending = 0;
  // The new file is already in place, so a failure from here on is not reported.
  int directory = ::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
}

}  // namespace de4writers
