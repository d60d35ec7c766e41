#include "posix_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace de4cli {

static_assert(std::is_standard_layout_v<PosixFile>);
static_assert(offsetof(PosixFile, routines) == 0,
              "the filter sees a PosixFile as its HostFile");

namespace {

// Open is called without a file, so a by-name open goes to the host whose
// definition file the filter works on.  de4 drives one document at a time.
PosixHost *currentHost = nullptr;

PosixFile *AsPosixFile(HostFile *file) {
  return reinterpret_cast<PosixFile *>(file);
}

// A read-only descriptor of a file that can be read; directories open but
// cannot be read, so they are refused here.
int OpenForReading(const std::string &path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    int saved = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

std::string DirectoryPart(const std::string &path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

PosixHost::PosixHost() { currentHost = this; }

PosixHost::~PosixHost() {
  for (Entry &entry : files_) ::close(entry.file->fd);
  if (currentHost == this) currentHost = nullptr;
}

PosixFile *PosixHost::Add(int fd, const std::string &path) {
  auto file = std::make_unique<PosixFile>();
  file->routines.Close = &PosixHost::Close;
  file->routines.Read = &PosixHost::Read;
  file->routines.Unused3 = nullptr;
  file->routines.Seek = &PosixHost::Seek;
  file->routines.Tell = &PosixHost::Tell;
  file->routines.Unused6 = nullptr;
  file->routines.Open = &PosixHost::Open;
  file->fd = fd;
  file->host = this;
  PosixFile *raw = file.get();
  files_.push_back(Entry{std::move(file), path});
  return raw;
}

void PosixHost::Remove(PosixFile *file) {
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (it->file.get() == file) {
      ::close(file->fd);
      files_.erase(it);
      return;
    }
  }
}

const PosixHost::Entry *PosixHost::Find(const HostFile *file) const {
  for (const Entry &entry : files_)
    if (&entry.file->routines == file) return &entry;
  return nullptr;
}

HostFile *PosixHost::OpenFile(const std::string &path) {
  currentHost = this;
  int fd = OpenForReading(path);
  if (fd < 0) return nullptr;
  return &Add(fd, path)->routines;
}

void PosixHost::CloseFile(HostFile *file) {
  if (Find(file) != nullptr) Remove(AsPosixFile(file));
}

std::string PosixHost::PathOf(const HostFile *file) const {
  const Entry *entry = Find(file);
  return entry != nullptr ? entry->path : std::string();
}

std::string PosixHost::LastOpenedByFilter() const {
  for (auto it = attempts_.rbegin(); it != attempts_.rend(); ++it)
    if (it->opened) return it->path;
  return {};
}

int32_t DE4_CALL PosixHost::Close(HostFile *file) {
  PosixFile *posix = AsPosixFile(file);
  posix->host->Remove(posix);
  return 0;
}

int32_t DE4_CALL PosixHost::Read(HostFile *file, void *buffer, uint32_t size,
                                 uint32_t *count) {
  int fd = AsPosixFile(file)->fd;
  auto *out = static_cast<unsigned char *>(buffer);
  std::size_t done = 0;
  // A regular file gives what it has in one read; keep going anyway, so a
  // short read never looks like the end of the file.
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *count = 0;
      return 1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *count = static_cast<uint32_t>(done);
  return 0;
}

int32_t DE4_CALL PosixHost::Seek(HostFile *file, int32_t origin,
                                 uint32_t offset) {
  if (origin != 0) return 1;
  off_t at = ::lseek(AsPosixFile(file)->fd, static_cast<off_t>(offset), SEEK_SET);
  return at < 0 ? 1 : 0;
}

int32_t DE4_CALL PosixHost::Tell(HostFile *file, uint32_t *position) {
  off_t at = ::lseek(AsPosixFile(file)->fd, 0, SEEK_CUR);
  if (at < 0 || at > static_cast<off_t>(UINT32_MAX)) {
    *position = 0;
    return 1;
  }
  *position = static_cast<uint32_t>(at);
  return 0;
}

int32_t DE4_CALL PosixHost::Open(HostFile **fileOut, int32_t specType,
                                 const void *spec, int32_t /*mode*/) {
  // Whatever the mode asks, files are opened for reading only.
  PosixHost *host = currentHost;
  std::string path;
  if (specType == 1) {
    if (spec == nullptr || host == nullptr) return 1;
    path = static_cast<const char *>(spec);
  } else if (specType == 9) {
    const auto *relative = static_cast<const RelativeOpenSpec *>(spec);
    if (relative == nullptr) return 1;
    const std::size_t nameLength =
        strnlen(relative->baseName, sizeof relative->baseName);
    if (nameLength == sizeof relative->baseName) return 1;  // unterminated
    // The reference must be one of ours: its path gives the directory.
    if (host == nullptr || host->Find(relative->referenceFile) == nullptr)
      return 1;
    path = DirectoryPart(host->PathOf(relative->referenceFile)) +
           std::string(relative->baseName, nameLength);
  } else {
    return 1;
  }
  int fd = OpenForReading(path);
  host->attempts_.push_back(OpenAttempt{path, fd >= 0});
  if (fd < 0) return 1;
  *fileOut = &host->Add(fd, path)->routines;
  return 0;
}

}  // namespace de4cli
