// AtomicFile and what it stands on, on POSIX systems.
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

#include "temporary_names.h"
#include "reader/reader_error.h"

namespace de4writers {

namespace {

TemporaryNames<char> pending;

// How many links a path may pass through before it counts as a loop, as
// the kernel counts them.
constexpr int kMaxLinks = 40;

[[noreturn]] void Fail(const std::string &what, const std::string &path, int error) {
  throw de4reader::Error(de4reader::Cause::Failure, what + " " + path + ": " + std::strerror(error),
                         path);
}

std::string DirectoryOf(const std::string &path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory part with its slash ("" for a bare name), to put a
// sibling's name after.
std::string PrefixOf(const std::string &path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// SIGINT, SIGTERM and SIGHUP held while the block runs, so that a handler
// never sees a half-made state: on this thread they wait, and a handler on
// another thread waits for the block to end.  Once a handler has begun,
// the block never runs: the run is ending.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
    if (!pending.Enter())
      for (;;) ::pause();
  }
  ~HeldSignals() {
    pending.Leave();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  HeldSignals(const HeldSignals &) = delete;
  HeldSignals &operator=(const HeldSignals &) = delete;

 private:
  sigset_t previous_;
};

// The process's file mode mask as Linux shows it in /proc/self/status,
// which reading leaves as it is; -1 where it is not shown.
int ShownFileModeMask() {
  int fd;
  do {
    fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  char text[4096];
  std::size_t length = 0;
  for (ssize_t n = 1; n != 0 && length < sizeof text - 1;) {
    n = ::read(fd, text + length, sizeof text - 1 - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text[length] = '\0';
  const char *line = std::strstr(text, "\nUmask:");
  if (line == nullptr) return -1;
  char *end = nullptr;
  const long mask = std::strtol(line + 7, &end, 8);
  return end == line + 7 || mask < 0 || mask > 0777 ? -1 : static_cast<int>(mask);
}

// Where /proc does not show it, the mask can only be read by setting it
// and setting it back, and a file that another thread makes in between
// gets the mask 0: so it is read once, while the program starts, before it
// has a thread of its own.
const mode_t maskAtStart = [] {
  const int shown = ShownFileModeMask();
  if (shown >= 0) return static_cast<mode_t>(shown);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}();

// The mask now, where it can be read safely on any thread; else as it was
// at the start.
mode_t FileModeMask() {
  const int shown = ShownFileModeMask();
  return shown >= 0 ? static_cast<mode_t>(shown) : maskAtStart;
}

// `pattern` with its trailing XXXXXX made random.
std::string RandomName(const std::string &pattern) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::string name = pattern;
  for (std::size_t i = name.size() - 6; i < name.size(); ++i)
    name[i] = kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

void RemoveTemporaryFiles() {
  // A folder (TemporaryFolder) is not unlinked but removed.
  pending.RemoveAll([] {},
                    [](const char *name) {
                      if (::unlink(name) != 0) ::rmdir(name);
                    });
}

TargetFile ExamineTarget(const std::string &path, LinkAtName links) {
  TargetFile target;
  target.path = path;
  if (BaseOf(path).empty()) Fail("cannot write to", path, EISDIR);
  struct stat info {};
  for (int count = 0;; ++count) {
    if (::lstat(target.path.c_str(), &info) != 0) {
      if (errno == ENOENT) return target;  // written as a new file
      Fail("cannot write to", path, errno);
    }
    if (!S_ISLNK(info.st_mode)) break;
    if (count == kMaxLinks) Fail("cannot write to", path, ELOOP);
    std::string pointed(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
    ssize_t n = ::readlink(target.path.c_str(), pointed.data(), pointed.size());
    if (n < 0) Fail("cannot follow the link", path, errno);
    pointed.resize(static_cast<std::size_t>(n));
    if (links == LinkAtName::kReplaced) {
      target.kind = TargetFile::Kind::Link;
      target.linkedTo = pointed;
      target.device = info.st_dev;
      target.inode = info.st_ino;
      return target;
    }
    target.path = !pointed.empty() && pointed[0] == '/' ? pointed : PrefixOf(target.path) + pointed;
    if (BaseOf(target.path).empty()) Fail("cannot write to", path, EISDIR);
  }
  target.device = info.st_dev;
  target.inode = info.st_ino;
  target.mode = info.st_mode & 07777;
  target.owner = info.st_uid;
  target.group = info.st_gid;
  if (S_ISREG(info.st_mode))
    target.kind = TargetFile::Kind::Regular;
  else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
    target.kind = TargetFile::Kind::Device;
  else if (S_ISFIFO(info.st_mode))
    target.kind = TargetFile::Kind::Fifo;
  else if (S_ISSOCK(info.st_mode))
    target.kind = TargetFile::Kind::Socket;
  else
    target.kind = TargetFile::Kind::Directory;
  return target;
}

std::optional<FileIdentity> IdentityOf(const std::string &path, LinkAtName links) {
  struct stat info {};
  const int looked = links == LinkAtName::kFollowed ? ::stat(path.c_str(), &info)
                                                    : ::lstat(path.c_str(), &info);
  if (looked != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

bool IsTargetFile(const TargetFile &target, const std::string &input) {
  if (target.kind == TargetFile::Kind::Missing) return false;
  const std::optional<FileIdentity> identity = IdentityOf(input, LinkAtName::kFollowed);
  return identity && identity->device == target.device && identity->inode == target.inode;
}

AtomicFile::AtomicFile(const std::string &path, LinkAtName links)
    : path_(path), target_(ExamineTarget(path, links)) {
  RefuseUnwritable(target_, path);
  if (target_.kind == TargetFile::Kind::Device || target_.kind == TargetFile::Kind::Fifo) {
    // Never replaced: a device stays the device, and a FIFO's reader gets
    // the bytes as they come.
    direct_ = true;
    do {
      fd_ = ::open(target_.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail("cannot write to", path, errno);
    return;
  }
  const std::string directory = DirectoryOf(target_.path);
  // A hidden name beside the target; where that name would be too long for
  // the file system, a shorter one.
  const std::string base = BaseOf(target_.path);
  long nameMax = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  std::string name = "." + base + ".de4-XXXXXX";
  if (name.size() > static_cast<std::size_t>(nameMax)) name = ".de4-XXXXXX";
  temporaryTemplate_ = PrefixOf(target_.path) + name;
  if (temporaryTemplate_.size() > PATH_MAX) Fail("cannot create", path, ENAMETOOLONG);
  OpenTemporary(directory);

  // The mode a new file would get, or the one the file already has; as
  // root, also its owner and group (before the mode, as a change of owner
  // clears the set-user-ID bit).  A new file's mode is given outright too:
  // the kernel applies the umask to a file made without a name only on
  // some file systems and versions.
  mode_t mode = 0666 & ~FileModeMask();
  int error = 0;
  if (target_.kind == TargetFile::Kind::Regular) {
    mode = target_.mode;
    if (::geteuid() == 0 && ::fchown(fd_, target_.owner, target_.group) != 0) error = errno;
  }
  if (error == 0 && ::fchmod(fd_, mode) != 0) error = errno;
  if (error != 0) {
    Discard();
    Fail("cannot write", path, error);
  }
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!committed_ && !temporary_.empty()) {
    HeldSignals held;
    ::unlink(temporary_.c_str());
    Unnote();
  }
}

void AtomicFile::OpenTemporary(const std::string &directory) {
#ifdef O_TMPFILE
  do {
    fd_ = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ >= 0) {
    unnamed_ = true;
    return;
  }
#endif
  // Signals wait while the name is noted, so that the handler never sees
  // half of it.
  HeldSignals held;
  const std::size_t slot = pending.Claim();
  if (slot == kMostFilesAtOnce) Fail("cannot create a file next to", path_, EMFILE);
  temporary_ = temporaryTemplate_;
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    pending.Free(slot);
    Fail("cannot create a file next to", path_, error);
  }
  pending.Name(slot, temporary_.c_str());
  slot_ = slot;
}

void AtomicFile::Unnote() {
  pending.Free(slot_);
  temporary_.clear();
}

AtomicFile::~AtomicFile() { Discard(); }

TemporaryFolder::TemporaryFolder(const char *prefix, const char *fileName) {
  const char *tmp = std::getenv("TMPDIR");
  const std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" +
                              prefix + "XXXXXX";
  // The watcher is told each name before the folder is made under it: a
  // kill at any moment leaves it nothing it does not know of.
  Watch(fileName);
  HeldSignals held;
  slot_ = pending.Claim();
  if (slot_ == kMostFilesAtOnce) Fail("cannot make a temporary folder in", pattern, EMFILE);
  for (int attempt = 0;; ++attempt) {
    path_ = RandomName(pattern);
    if (watcher_ >= 0) {
      const std::string said = path_ + '\0';
      if (::write(watcher_, said.data(), said.size()) != static_cast<ssize_t>(said.size())) {
        ::close(watcher_);
        watcher_ = -1;
      }
    }
    if (::mkdir(path_.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt == 100) {
      const int error = errno;
      pending.Free(slot_);
      Fail("cannot make a temporary folder", pattern, error);
    }
  }
  pending.Name(slot_, path_.c_str());
  file_ = path_ + "/" + fileName;
}

namespace {

// Removes every file in `folder`, with the system calls alone (the caller
// is a child of a process with threads, where nothing may allocate): the
// other library's files too, which it unlinks as soon as it has made them,
// yet a kill can come between the two.  A directory of names deleted while
// it is read may skip some: it is read again until nothing is left.
void EmptyFolder(const char *folder) {
#if defined(__linux__) && defined(SYS_getdents64)
  const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  // struct linux_dirent64: inode, offset, record length, type, name.
  constexpr std::size_t kLengthAt = 16;
  constexpr std::size_t kNameAt = 19;
  alignas(8) char entries[4096];
  for (int pass = 0; pass < 16; ++pass) {
    bool removed = false;
    if (::lseek(dir, 0, SEEK_SET) != 0) break;
    for (;;) {
      const long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
      if (n <= 0) break;
      for (long at = 0; at + static_cast<long>(kNameAt) < n;) {
        unsigned short length = 0;
        std::memcpy(&length, entries + at + kLengthAt, sizeof length);
        if (length == 0) break;
        const char *name = entries + at + kNameAt;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
            ::unlinkat(dir, name, 0) == 0)
          removed = true;
        at += length;
      }
    }
    if (!removed) break;
  }
  ::close(dir);
#else
  (void)folder;
#endif
}

}  // namespace

void TemporaryFolder::Watch(const char *fileName) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;  // the handler and the destructor remain
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only what is safe after a fork: the pipe kept as descriptor 0,
    // everything else closed, so that no output stays open for this
    // process's sake; the signals that end the run are ignored.  The
    // folder is the last name read whole (each ends in a zero byte).
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    if (::dup2(ends[0], 0) != 0) ::_exit(1);
    ::close_range(1, ~0U, 0);
    char said[2 * PATH_MAX];
    char folder[PATH_MAX + 1] = {};
    std::size_t used = 0;
    for (;;) {
      const ssize_t n = ::read(0, said + used, sizeof said - used);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      used += static_cast<std::size_t>(n);
      std::size_t begin = 0;
      for (std::size_t i = 0; i < used; ++i) {
        if (said[i] != '\0') continue;
        if (i - begin <= PATH_MAX) std::memcpy(folder, said + begin, i - begin + 1);
        begin = i + 1;
      }
      std::memmove(said, said + begin, used - begin);
      used -= begin;
      if (used == sizeof said) used = 0;  // no name is that long
    }
    if (folder[0] != '\0') {
      char file[2 * PATH_MAX + 2];
      const std::size_t length = std::strlen(folder);
      const std::size_t nameLength = std::strlen(fileName);
      if (length + 1 + nameLength < sizeof file) {
        std::memcpy(file, folder, length);
        file[length] = '/';
        std::memcpy(file + length + 1, fileName, nameLength + 1);
        ::unlink(file);
      }
      EmptyFolder(folder);
      ::rmdir(folder);
    }
    ::_exit(0);
  }
  ::close(ends[0]);
  if (pid < 0) {
    ::close(ends[1]);
    return;
  }
  watcher_ = ends[1];
  watcherPid_ = pid;
}

TemporaryFolder::~TemporaryFolder() {
  ::unlink(file_.c_str());
  ::rmdir(path_.c_str());
  {
    HeldSignals held;
    pending.Free(slot_);
  }
  if (watcher_ >= 0) {
    ::close(watcher_);
    int status = 0;
    while (::waitpid(watcherPid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void AtomicFile::LinkAndRename() {
  // linkat cannot replace a name, so the file gets a free temporary name
  // first and is renamed over the target at once; signals wait, so only a
  // SIGKILL between the two calls leaves the temporary name.
  HeldSignals held;
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = RandomName(temporaryTemplate_);
    int linked = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT)  // no /proc: the descriptor itself
      linked = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (linked != 0 && errno == EEXIST) continue;
    if (linked != 0) Fail("cannot replace", path_, errno);
    if (::rename(name.c_str(), target_.path.c_str()) != 0) {
      int error = errno;
      ::unlink(name.c_str());
      Fail("cannot replace", path_, error);
    }
    return;
  }
  Fail("cannot replace", path_, EEXIST);
}

void AtomicFile::Sync() {
  if (direct_ || synced_) return;
  if (::fsync(fd_) != 0) Fail("cannot write", path_, errno);
  synced_ = true;
}

void AtomicFile::Commit() {
  if (direct_) {
    // A device may not sync (EINVAL); what it was given is all it gets.
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail("cannot write to", path_, errno);
    committed_ = true;
    return;
  }
  Sync();
  if (unnamed_) {
    LinkAndRename();
    committed_ = true;
  }
  int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) Fail("cannot write", path_, errno);
  if (!unnamed_) {
    HeldSignals held;
    if (::rename(temporary_.c_str(), target_.path.c_str()) != 0)
      Fail("cannot replace", path_, errno);
    committed_ = true;
    Unnote();
  }
  int directory = ::open(DirectoryOf(target_.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
}

void Writeback::Start() {
#if defined(__linux__)
  if (!opened_) {
    opened_ = true;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  // Only starts the writing of what is there; a sync is what makes the
  // file durable.
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void Writeback::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace de4writers
