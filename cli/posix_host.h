// The host's file objects over real files, read-only.  The filter opens
// its data file through them: by name (specType 1) or next to the
// definition file (specType 9).  Nothing here creates or writes a file.
#ifndef DE4_CLI_POSIX_HOST_H
#define DE4_CLI_POSIX_HOST_H

#include <memory>
#include <string>
#include <vector>

#include "de4filter.h"

namespace de4cli {

class PosixHost;

// The filter reads only the leading HostFile; the rest is de4's own.
struct PosixFile {
  HostFile routines;
  int fd;
  PosixHost *host;
};

class PosixHost {
 public:
  PosixHost();
  ~PosixHost();  // closes whatever is still open
  PosixHost(const PosixHost &) = delete;
  PosixHost &operator=(const PosixHost &) = delete;

  // Opens `path` as the host does for the definition file; null with errno
  // set when it cannot be opened.
  HostFile *OpenFile(const std::string &path);
  // Closes a file that OpenFile gave.
  void CloseFile(HostFile *file);

  // The path of a file of this host (empty for a foreign one).
  std::string PathOf(const HostFile *file) const;

  // Every name the filter asked Open for, in order, and whether it opened.
  struct OpenAttempt {
    std::string path;
    bool opened;
  };
  const std::vector<OpenAttempt> &OpenAttempts() const { return attempts_; }
  // The last file the filter opened successfully (its data file).
  std::string LastOpenedByFilter() const;

 private:
  struct Entry {
    std::unique_ptr<PosixFile> file;
    std::string path;
  };
  static int32_t DE4_CALL Close(HostFile *file);
  static int32_t DE4_CALL Read(HostFile *file, void *buffer, uint32_t size,
                               uint32_t *count);
  static int32_t DE4_CALL Seek(HostFile *file, int32_t origin,
                               uint32_t offset);
  static int32_t DE4_CALL Tell(HostFile *file, uint32_t *position);
  static int32_t DE4_CALL Open(HostFile **fileOut, int32_t specType,
                               const void *spec, int32_t mode);

  PosixFile *Add(int fd, const std::string &path);
  void Remove(PosixFile *file);
  const Entry *Find(const HostFile *file) const;

  std::vector<Entry> files_;
  std::vector<OpenAttempt> attempts_;
};

}  // namespace de4cli

#endif
