// Where -o writes.  A regular file (or a name that is free) appears only
// when it is complete: the bytes go to a temporary file in its directory,
// which is synced and renamed over the name at the end, keeping the mode
// (and, for root, the owner and group) of the file it replaces.  A
// symbolic link is followed, and the file it points to replaced that way;
// the link stays.  A device or a FIFO is written to directly; a socket or a
// directory is refused.
//
// The temporary file has no name while it is written where the file system
// allows it (O_TMPFILE): a killed run leaves nothing.  It is linked under a
// temporary name and renamed over the target only at the very end, with
// signals held.  Elsewhere it is a named file, removed on SIGINT, SIGTERM
// and SIGHUP (RemoveTemporaryFiles) and by the destructor.
//
// On Windows the temporary file is always named, and moved over the name
// with MoveFileExW at the end; a device name (NUL, CON, \\.\...) is
// written to directly.  Links are not followed there.
//
// This is what each platform gives the writers: atomic_file_posix.cpp and
// atomic_file_windows.cpp each define what is declared here but for
// RefuseUnwritable and RefuseToOverwrite, which atomic_file.cpp holds for
// both.
#ifndef DE4_WRITERS_ATOMIC_FILE_H
#define DE4_WRITERS_ATOMIC_FILE_H

#include <cstddef>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace de4writers {

// How a symbolic link at an output's name is taken: followed, and the file
// it leads to written (a name the user gave, -o); or replaced itself by the
// file (a name de4 makes).
enum class LinkAtName { kFollowed, kReplaced };

// What stands at an output path, its symbolic links followed or not.
struct TargetFile {
  // Link: a symbolic link that is replaced (LinkAtName::kReplaced).
  enum class Kind { Missing, Regular, Device, Fifo, Socket, Directory, Link };
  std::string path;  // the file written: the path, its last links followed
  Kind kind = Kind::Missing;
  std::string linkedTo;  // of a Link: what it points to (POSIX)
  // Of an existing file: its device and inode (on Windows its volume's
  // serial number and its file index).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // Of an existing file on POSIX systems, to be kept by the one that
  // replaces it.
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// Throws de4reader::Error (Failure) when the path cannot be looked at (a
// link loop, a directory that cannot be searched, an empty last name).
TargetFile ExamineTarget(const std::string &path, LinkAtName links = LinkAtName::kFollowed);

// Which file a path names, whatever path leads there: its device and inode
// (on Windows its volume's serial number and its file index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
  friend auto operator<=>(const FileIdentity &, const FileIdentity &) = default;
};
// Of the file at `path`, its last links followed or the link itself; none
// when nothing is there or it cannot be looked at.
std::optional<FileIdentity> IdentityOf(const std::string &path, LinkAtName links);

// Throws de4reader::Error (Failure), saying which, when the target is a
// socket or a directory: nothing can be written to either.
void RefuseUnwritable(const TargetFile &target, const std::string &given);

// Throws de4reader::Error (Failure) when `input` is the file `target`
// would write over (the same device and inode).
void RefuseToOverwrite(const TargetFile &target, const std::string &given,
                       const std::string &input);
// The refusal itself: the output `given` would replace `input`.
[[noreturn]] void FailOverwriting(const std::string &given, const std::string &input);
// Whether `input` is the existing file `target` would write over.
bool IsTargetFile(const TargetFile &target, const std::string &input);

class AtomicFile {
 public:
  // Opens the output; throws de4reader::Error (Failure) when it cannot.
  explicit AtomicFile(const std::string &path, LinkAtName links = LinkAtName::kFollowed);
  // Removes the temporary file unless Commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;

  int fd() const { return fd_; }
  const std::string &path() const { return path_; }
  const TargetFile &target() const { return target_; }

  // Syncs the file and puts it in place of the target, then syncs the
  // directory.  A device or a FIFO is only closed.
  void Commit();
  // The sync alone, ahead of Commit, which then does not sync again; on
  // any thread, once the file is written.  Files written at once sync at
  // once this way, though they are put in place one by one.
  void Sync();

 private:
  void OpenTemporary(const std::string &directory);
  void LinkAndRename();
  // Closes the file and removes a named temporary one unless committed.
  void Discard();
  // Frees the slot that names the temporary file for a signal handler.
  void Unnote();

  std::string path_;
  TargetFile target_;
  std::string temporaryTemplate_;  // the name pattern, ending in XXXXXX
  std::string temporary_;          // a named temporary file, else empty
  bool direct_ = false;            // a device or a FIFO
  bool unnamed_ = false;           // O_TMPFILE
  int fd_ = -1;
  bool committed_ = false;
  bool synced_ = false;
  std::size_t slot_ = 0;        // of the named temporary file
  std::wstring temporaryWide_;  // temporary_, for the wide API of Windows
};

// Removes the named temporary files being written, if any, once the
// threads that are putting one in place have done so; from then on none
// is.  For a signal handler that ends the program, and safe in one (on
// Windows, in a console control handler).
void RemoveTemporaryFiles();

// A temporary folder, for another library's temporary files (which it
// unlinks as soon as it has made them) and one file of ours, `fileName`
// in it.  Both are removed with this object; by the handler that ends the
// run on a signal; and, when the process is killed, by a small process of
// its own that waits for this one to end (it inherits nothing else, and
// outlasts the signals that end the run), which empties the folder of
// whatever is in it: a kill may come between the other library's making
// of a file and its unlinking.  POSIX systems only.
class TemporaryFolder {
 public:
  // Makes a folder of a new name, `prefix` and a unique tail, in the
  // system's temporary directory (TMPDIR); throws de4reader::Error
  // (Failure) when it cannot.
  TemporaryFolder(const char *prefix, const char *fileName);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder &) = delete;
  TemporaryFolder &operator=(const TemporaryFolder &) = delete;

  const std::string &path() const { return path_; }
  const std::string &file() const { return file_; }

 private:
  // Starts the process that removes the folder when this one ends.
  void Watch(const char *fileName);

  std::string path_;
  std::string file_;
  std::size_t slot_ = 0;
  int watcher_ = -1;  // the pipe whose end the watcher waits for
  int watcherPid_ = -1;
};

// Windows: a file of a new name in the system's temporary folder, made
// empty for another library to write by name, noted for the handler that
// ends the run on Ctrl-C, and removed with this object.  The library's own
// temporary files need no folder there: it opens them to be deleted on
// close, which the system does on every way out.
class LibraryFile {
 public:
  // Throws de4reader::Error (Failure) when it cannot.
  LibraryFile(const char *prefix, const char *extension);
  ~LibraryFile();
  LibraryFile(const LibraryFile &) = delete;
  LibraryFile &operator=(const LibraryFile &) = delete;

  const std::string &path() const { return path_; }
  const std::wstring &widePath() const { return wide_; }

 private:
  std::string path_;
  std::wstring wide_;
  std::size_t slot_ = 0;
};

// Windows: while it lives, the library may hold its file open, which the
// handler cannot remove then: the handler waits for it to end, and none
// begins once the handler has begun.
class LibraryStep {
 public:
  LibraryStep();
  ~LibraryStep();
  LibraryStep(const LibraryStep &) = delete;
  LibraryStep &operator=(const LibraryStep &) = delete;
};

// A file that another library writes in place (SQLite's database): the
// system is asked to start writing out what it holds so far, without
// waiting for it, where it has such a call (Linux); elsewhere nothing.
class Writeback {
 public:
  explicit Writeback(std::string path) : path_(std::move(path)) {}
  // The file is opened again the first time.
  void Start();
  // Closes the file opened for Start: only once the library holds no lock
  // on it, since closing any descriptor of a file gives up the locks this
  // process holds on it.  Without Close the descriptor stays open.
  void Close();

 private:
  std::string path_;
  int fd_ = -1;
  bool opened_ = false;
};

}  // namespace de4writers

#endif
