// The host's file objects.  The filter sees each one as its HostFile; what
// lies behind it comes from a FileProvider: real files by default
// (SystemFiles), or anything else a front end serves (MemoryFiles).
//
// The filter opens its data file through the definition file's Open
// routine, which gets no file to tell the host apart.  HostFiles makes
// itself the current host of its thread while the reader calls into the
// filter (HostFiles::Scope), so two documents can be read on two threads.
#ifndef DE4_READER_HOST_FILES_H
#define DE4_READER_HOST_FILES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "de4filter.h"

namespace de4reader {

// One open file, read-only.
class FileSource {
 public:
  virtual ~FileSource() = default;
  // Reads up to `size` bytes at the current position; false on a failure.
  // Fewer bytes than asked only at the end of the file.
  virtual bool Read(void *buffer, std::size_t size, std::size_t &count) = 0;
  virtual bool Seek(uint64_t offset) = 0;
  virtual bool Tell(uint64_t &position) = 0;
  // The file's size, -1 when it cannot be told.
  virtual int64_t Size() = 0;
};

class FileProvider {
 public:
  virtual ~FileProvider() = default;
  // Null when `path` cannot be opened for reading; `why` then tells why,
  // and `error` is the errno behind it (0 when there is none: a file that
  // is there but is not one that can be read, such as a FIFO).
  virtual std::unique_ptr<FileSource> Open(const std::string &path, std::string &why,
                                           int &error) = 0;
  // Where a file called `baseName` next to `path` is.
  virtual std::string Sibling(const std::string &path, const std::string &baseName) const;
  // The files in the directory of `path` whose names are its name but for
  // ASCII case, in the order of their names; none when the provider cannot
  // list a directory.  A directory that is there but cannot be listed
  // leaves why in `unlisted` ("cannot list the directory D: ...").
  virtual std::vector<std::string> NamesLike(const std::string &path, std::string &unlisted) const;
};

class HostFiles {
 public:
  // `provider` must outlive this object.
  explicit HostFiles(FileProvider &provider);
  ~HostFiles();  // closes whatever is still open
  HostFiles(const HostFiles &) = delete;
  HostFiles &operator=(const HostFiles &) = delete;

  // Opens `path` as the host does for the definition file; null when it
  // cannot be opened, with the reason in `why` and the errno in `error`.
  HostFile *OpenFile(const std::string &path, std::string &why, int &error);
  void CloseFile(HostFile *file);

  // From now on every Open the filter makes is answered with `path`: the
  // data file named outright.
  void NameDataFile(const std::string &path) { namedDataFile_ = path; }
  // From now on every Open the filter makes is answered with an empty
  // file: a definition opened without its data file.
  void ServeNoDataFile() { noDataFile_ = true; }
  // From now on every file the filter opens reads with the record slots of
  // `recordLength` bytes that say deleted as live (deleted_records.h).
  void ServeDeletedAsLive(int64_t recordLength);

  FileProvider &provider() const { return provider_; }

  // Every name the filter asked Open for, each once, in order.
  std::vector<std::string> TriedNames() const;
  // A name the filter asked Open for that is there but could not be opened
  // (any reason but ENOENT), with why; empty when there is none.
  struct OpenRefusal {
    std::string path;
    std::string why;
    int error = 0;
  };
  OpenRefusal Refusal() const;
  // How many of the filter's opens failed so far, and the last of them.
  std::size_t FailedOpens() const { return failedOpens_; }
  const OpenRefusal &LastFailedOpen() const { return lastFailedOpen_; }
  // The last file the filter opened (its data file); empty when none.
  std::string LastOpenedByFilter() const { return lastOpened_; }
  // The name the filter asked for when it got another file (one matched
  // but for case, or the one named outright); empty otherwise.
  std::string LastAskedByFilter() const { return lastAsked_; }
  // The files that matched a name the filter asked for but for case, when
  // there were several and none was taken.
  const std::vector<std::string> &AmbiguousNames() const { return ambiguous_; }
  // Why the directory of a name the filter asked for could not be listed
  // to look for it in another case; empty when it could.
  const std::string &UnlistedDirectory() const { return unlisted_; }

  // Makes `host` the one the filter's Open calls reach on this thread, for
  // the life of the scope.
  class Scope {
   public:
    explicit Scope(HostFiles &host);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

   private:
    HostFiles *previous_;
  };

 private:
  struct Entry;
  static int32_t DE4_CALL Close(HostFile *file);
  static int32_t DE4_CALL Read(HostFile *file, void *buffer, uint32_t size, uint32_t *count);
  static int32_t DE4_CALL Seek(HostFile *file, int32_t origin, uint32_t offset);
  static int32_t DE4_CALL Tell(HostFile *file, uint32_t *position);
  static int32_t DE4_CALL Open(HostFile **fileOut, int32_t specType, const void *spec,
                               int32_t mode);

  HostFile *Add(std::unique_ptr<FileSource> source, const std::string &path,
                const std::string &answer);
  // `keep`: the file stays open as closed_.
  void Remove(HostFile *file, bool keep);
  Entry *Find(const HostFile *file) const;
  void NoteAttempt(const std::string &path, const std::string &answer, bool opened,
                   const std::string &why, int error);
  std::string Answer(const std::string &path);

  // A name the filter asked Open for, the file that answered it, whether
  // it opened, and why not.
  struct OpenAttempt {
    std::string path;
    std::string answer;
    bool opened;
    std::string why;
    int error;
  };

  FileProvider &provider_;
  std::vector<std::unique_ptr<Entry>> files_;
  // The filter opens its data file afresh for every 2048 bytes it reads
  // and closes it again: the last file it closed stays open, with what its
  // source read ahead (read_ahead.h), and answers the next open of the same
  // name, so that reading on costs no open and mostly no system call.
  std::unique_ptr<Entry> closed_;
  std::vector<OpenAttempt> attempts_;
  std::string lastOpened_;
  std::size_t failedOpens_ = 0;
  OpenRefusal lastFailedOpen_;
  std::string lastAsked_;
  std::optional<std::string> namedDataFile_;
  bool noDataFile_ = false;
  int64_t deletedAsLive_ = 0;
  // What each name asked for turned out to be, once looked up by case.
  std::map<std::string, std::string> answers_;
  std::vector<std::string> ambiguous_;
  std::string unlisted_;
};

}  // namespace de4reader

#endif
