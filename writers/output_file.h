// A file that appears under its name only when it is complete: the bytes go
// to a temporary file next to it, which is synced and renamed over the name
// at the end.  A failed or interrupted run leaves the name as it was.
#ifndef DE4_WRITERS_OUTPUT_FILE_H
#define DE4_WRITERS_OUTPUT_FILE_H

#include <string>

namespace de4writers {

class OutputFile {
 public:
  // Creates the temporary file; throws de4reader::Error (Failure) when it
  // cannot.
  explicit OutputFile(const std::string &path);
  // Removes the temporary file unless Commit() succeeded.
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  int fd() const { return fd_; }
  const std::string &path() const { return path_; }
  const std::string &temporaryPath() const { return temporary_; }

  // Syncs the file, puts it in place of `path` and syncs the directory.
  void Commit();

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary file of the
// OutputFile being written, then end the program as the signal would.
void RemoveOutputOnSignals();

}  // namespace de4writers

#endif
